// The tones and message lines several screens share.
#include "frame/messages.h"

#include "frame/keys.h"
#include "frame/line_numbers.h"
#include "screen/tones.h"

namespace unitprof {

std::string NumberText(int number) {
  const std::string text = std::to_string(number) + " ";
  return number < 0 ? text : " " + text;
}

void ShortTone(Program& program) {
  LineScope line(program.console, lines::kShortTone);
  SoundShortTone(program.console);
}

void ErrorTone(Program& program) {
  LineScope line(program.console, lines::kErrorTone);
  SoundErrorTone(program.console);
}

void EscHintLine(Program& program) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  LineScope line(console, lines::kEscHintLine);
  console.MoveCursor(23, 23);
  console.SetColor(context.ColorHeading, 0);
  console.Write("Press Esc for the " + context.UnitNoun + " Profile Menu.");
  console.SetColor(context.ColorText, 0);
}

void HelpLines(Program& program) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  LineScope line(console, lines::kHelpLines);
  console.SetColor(context.ColorHeading, 0);
  console.MoveCursor(22, 1);
  console.Write(std::string(80, '-'));
  console.MoveCursor(23, 1);
  console.Write("Press " + context.EnterKeyName + " for line entry.");
  console.MoveCursor(24, 1);
  console.Write(
      "F10 to accept changes - Esc to cancel changes - \x18 to go up. - \x19 to go down.");
  console.SetColor(context.ColorText, 0);
}

void StartDiskStyleMessage(Program& program) {
  program.console.MoveCursor(25, 10);
  program.console.SetColor(program.context.ColorItem, 0);
}

void EraseDiskStyleMessage(Program& program) {
  program.console.MoveCursor(25, 10);
  program.console.Write(std::string(69, ' '));
}

std::string OtherCopyWait::Text(const std::string& what) {
  return "Another terminal is saving " + what + ", please wait; Esc gives up.";
}

bool OtherCopyWait::KeepWaiting(int waited_ms) {
  Console& console = program_.console;
  const SuiteContext& context = program_.context;
  if (!shown_ && waited_ms >= kMessageAfterMs) {
    row_ = console.CursorRow();
    column_ = console.CursorColumn();
    StartDiskStyleMessage(program_);
    console.Write(Text(what_));
    console.SetColor(context.ColorText, 0);
    shown_ = true;
  }
  return console.ReadKeyWithin(kKeyLookMs) != std::string(1, kEscape);
}

void OtherCopyWait::Ended() {
  if (!shown_) return;
  EraseDiskStyleMessage(program_);
  program_.console.MoveCursor(row_, column_);
  shown_ = false;
}

void NotValidMessage(Program& program, const std::string& entered_number) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  EditParams& edit = program.edit;
  LineScope line(console, lines::kNotValidMessage);
  console.SetColor(context.ColorTitle, context.ColorErrorBack);
  edit.MessageText = " " + entered_number + " is not a valid " + context.UnitNoun + "!! ";
  edit.MessageRow = 12;
  edit.MessageColumn = static_cast<int16_t>(33 - context.UnitNoun.size());
  ErrorTone(program);
  console.MoveCursor(edit.MessageRow, edit.MessageColumn);
  console.Write(edit.MessageText);
  console.SetColor(context.ColorText, 0);
}

}  // namespace unitprof
