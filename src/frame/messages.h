// The tones and message lines several screens share, and the screen form of a number.
#pragma once

#include <string>
#include <utility>

#include "frame/program.h"

namespace unitprof {

// A number as the screen shows it: a blank (or the minus sign) before the digits, a
// blank after them.
std::string NumberText(int number);

// Line 1145: one tick of 1000 Hz.
void ShortTone(Program& program);
// Line 1146: 1100 Hz, silence, 1000 Hz, one tick each.
void ErrorTone(Program& program);
// Line 1148: row 23, how to get back to the profile menu.
void EscHintLine(Program& program);
// Line 3710: the dash line and the key lines on rows 22 to 24 of the editing screens.
void HelpLines(Program& program);
// Row 25 from column 10 in the item colour: the place and colours of the disk messages, which
// the messages that wait on the user share. Moves the cursor there and sets the colour.
void StartDiskStyleMessage(Program& program);
// Blanks that place (row 25, columns 10 to 78) once the message is answered.
void EraseDiskStyleMessage(Program& program);

// The wait of a save for a record or the captions that another copy of the program is saving:
// keys are read while it lasts (Esc gives the wait up, any other key is dropped); after half
// a second row 25 says so, in the place and colours of the disk messages, until the wait
// ends. `what` names what is saved: "this Unit", "the captions".
class OtherCopyWait : public LockWait {
 public:
  static constexpr int kMessageAfterMs = 500;
  static constexpr int kKeyLookMs = 20;

  OtherCopyWait(Program& program, std::string what) : program_(program), what_(std::move(what)) {}
  bool KeepWaiting(int waited_ms) override;
  void Ended() override;
  // The message as row 25 shows it from column 10.
  static std::string Text(const std::string& what);

 private:
  Program& program_;
  std::string what_;
  bool shown_ = false;
  int row_ = 1;
  int column_ = 1;
};

// Line 7510: refuses `entered_number` on row 12 and leaves the message pending in the
// field editor's parameters, so that the next key erases it. The caller has set
// MessagePending first.
void NotValidMessage(Program& program, const std::string& entered_number);

}  // namespace unitprof
