// The narrow interface to the outside world: a real terminal, or the headless test double.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/files.h"
#include "frame/save_source.h"
#include "frame/screen_buffer.h"

namespace unitprof {

// What PrinterEndJob gives back when the user pressed Esc while the end of the run was
// waited for: the run is given up as at the printer prompt.
inline constexpr int kPrinterJobGivenUp = -1;
// What PrinterSend gives back when the printer takes no more bytes just now: nothing has
// failed; the screen is shown, and the same output sent again waits for the printer.
inline constexpr int kPrinterWouldWait = -2;
// What PrinterEndJob gives back when a key came while the end of the run was waited for: the
// run is not over; the key is read, and the next PrinterEndJob goes on where it stood.
inline constexpr int kPrinterJobPaused = -3;

class Platform {
 public:
  virtual ~Platform() = default;

  // Makes the terminal show `screen` (cells, cursor place and shape).
  virtual void Present(const ScreenBuffer& screen) = 0;

  // The next key as the DOS key read gives it ("", one character, or code 0 and the scan
  // code): "" when none comes within `timeout_ms`; a negative timeout waits until one
  // comes, blocking in the kernel.
  virtual std::string ReadKey(int timeout_ms) = 0;
  // Whether a key is waiting, without reading it; cheap enough to ask between two printer
  // lines (the terminal looks at its keyboard at most once a frame, so a key is seen within
  // a frame of its coming).
  virtual bool KeyWaiting() = 0;

  // A steady clock in milliseconds, for pacing the screen.
  virtual int64_t ClockMs() = 0;
  // The time of day in milliseconds since 1970-01-01 00:00 UTC, and the user, terminal and
  // host the program runs for: the history of saves notes them with every save.
  virtual int64_t UtcClockMs() = 0;
  virtual SaveSource Source() = 0;

  // A tone of `frequency` Hz (32767: silence) lasting `ticks` clock ticks of 1/18.2 s.
  virtual void Tone(int frequency, int ticks) = 0;

  // Waits up to `seconds`; a key ends the wait early and is used up.
  virtual void Pause(int seconds) = 0;

  // Sends bytes to the printer; 0 or a run-time error number. The printer may hold bytes and
  // write them later: the output whose write fails gets the error. Nothing is half sent from
  // the program's point of view: a failed output is sent again whole on a retry, and the
  // printer adds of it only what it did not take the first time. kPrinterWouldWait at most
  // once for an output, before the printer is waited for. While a slow printer is waited
  // for, the keyboard is watched: a key that comes ends the wait with the output taken, so
  // that the program reads the key (the spacebar) at once.
  virtual int PrinterSend(std::string_view bytes) = 0;
  // The print run is stopped by the user: what the printer holds and has not yet written is
  // let go, so that it prints no more than its device or pipe already has.
  virtual void PrinterDropHeld() = 0;
  // The print run is over: what is held is written, a piped printer command is ended, a
  // file is flushed, a PDF is drawn and put in place. 0 or a run-time error number; after a
  // failure the run is kept, and the next PrinterEndJob tries to finish it again. While it
  // waits for the printer, Esc gives the run up (kPrinterJobGivenUp), and any other key
  // pauses the wait for the program to read it (kPrinterJobPaused).
  virtual int PrinterEndJob() = 0;
  // The print run is given up: it ends as PrinterEndJob ends it where it can (Esc gives up
  // the wait for a printer command), and what could not be finished is let go.
  virtual void PrinterAbandonJob() = 0;

  // Starts `program` (a file name in the current directory) in place of this program,
  // the environment unchanged. Returns only when that fails, with the error number; the
  // terminal is then taken back.
  virtual int HandOff(const std::string& program) = 0;

  virtual FileSystem& Files() = 0;
};

}  // namespace unitprof
