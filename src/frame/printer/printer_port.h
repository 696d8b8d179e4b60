// The printer of the real machine, as SUITE_PRINTER names it: a file or device the bytes are
// appended to, "|command", a command run by /bin/sh that the bytes are piped into, or
// "pdf:PATH" or "pdf:|command", the pages drawn as a PDF by the unitprof-pdf filter
// (pdf_printer.h).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "frame/printer/printer_child.h"

namespace unitprof {

// The printer when SUITE_PRINTER is unset or empty: a file in the current directory.
inline constexpr char kDefaultPrinter[] = "LPT1.PRN";

// How long a device or a command may take no bytes before the output fails as a device
// timeout, and how long the end of a print run waits for the command to finish.
inline constexpr std::chrono::milliseconds kPrinterDeviceWait = std::chrono::seconds(20);
inline constexpr std::chrono::milliseconds kPrinterCommandFinish = std::chrono::seconds(10);

// What EndJob gives back when the user gave the wait for the command up.
inline constexpr int kPrinterEndGivenUp = -1;
// What EndJob gives back when its wait was paused for a key (PrinterWait::kPause): the run is
// not over; the next EndJob goes on where it stood.
inline constexpr int kPrinterPortPaused = -3;
// What Send gives back when a device or command takes no more bytes just now: nothing has
// failed; the same output sent again waits for the printer (and adds only what it did not
// take), so that the caller can show its screen before the wait.
inline constexpr int kPrinterPortWouldWait = -2;

// SUITE_PRINTER, or the default.
std::string PrinterFromEnvironment();

// The printer's error number for an errno from opening, or from writing, its destination.
int PrinterOpenError(int errno_value);
int PrinterWriteError(int errno_value);

// Writes `bytes` from `done` on to the non-blocking `fd`, counting in `done` what went out,
// and waits up to `wait` whenever it takes nothing: 0, or the printer's error number (24 when
// a wait runs out, 25 for a write that takes nothing without failing). `check` is asked every
// kPrinterWaitStep while the printer is slow (waited for, or taking a little at a time):
// kPrinterEndGivenUp when it gives the run up, kPrinterPortPaused when it pauses.
int WriteToPrinter(int fd, std::string_view bytes, size_t& done, std::chrono::milliseconds wait,
                   const PrinterWaitCheck& check = {});

class PdfPrinter;

// A print run opens the destination (or starts the command) with its first output and
// ends with EndJob. Failures are run-time error numbers: a destination that cannot be
// opened is 68 (device unavailable), a full device 27 (out of paper), a command that has
// exited or failed, or a failing device, 25 (device fault), a device or command that takes
// no bytes for `device_wait` 24 (device timeout), so that a printer that hangs shows the
// printer prompt instead of freezing the program.
//
// A command is given the whole run again whenever it has to be started again: the run's
// bytes are kept until the run ends well or is abandoned. So Enter at the printer prompt
// after a command that failed at the end of the run (a non-zero exit status, a signal, or
// still running after `command_finish`, when it is stopped) runs the command again with the
// whole run.
//
// The bytes are held and written in large pieces (64 KB) while the printer takes them at
// once: a file, a device or command that keeps up (it starts with pieces of 4 KB, twice as
// large each time one is taken at once). A device or command that is found full
// (slow) is written each output as it comes, only as fast as it takes bytes, so that the
// program does not run far ahead of the paper; its waits ask `check`, so that the keys are
// read meanwhile. An output is taken when Send returns 0; the output whose write fails is
// the one that gets the error, and whatever the outputs before it left unwritten stays held
// for the next write. Every byte of the run goes out once: a retry of the failed output adds
// only what the printer did not take of it.
class PrinterPort {
 public:
  explicit PrinterPort(std::string destination,
                       std::chrono::milliseconds device_wait = kPrinterDeviceWait,
                       std::chrono::milliseconds command_finish = kPrinterCommandFinish);
  ~PrinterPort();
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  // Takes all of `bytes`, or fails, or gives kPrinterPortWouldWait (once for an output: the
  // same bytes again then wait, asking `check`; a pause ends the wait with the output taken
  // and its rest held). After a failure part-way through a file, the file is cut back to
  // where the failed write began, so that a retry writes those bytes again; a device or
  // command cannot take bytes back (nor a file that cannot be cut back), so what it took is
  // remembered, and a retry with the same bytes adds only the rest. A command that has exited
  // or failed is ended; the next output starts it again with the run so far. Once the end of
  // the run has closed the command's input, nothing more can go to it: bytes are let go.
  int Send(std::string_view bytes, const PrinterWaitCheck& check = {});
  // Writes what is held to a device or command as far as it takes it now, without waiting:
  // before the program waits for a key (the spacebar's question), so that the printer is not
  // left behind the screen. A failure is left for the next output to meet.
  void Push();
  // Whether a device or command still holds bytes that Push would give it.
  bool HoldsBytes() const {
    return !pdf_ && !regular_ && fd_ >= 0 && !input_closed_ && !held_.empty();
  }
  // The run is stopped (N at the spacebar's question): what is held and not yet written is
  // let go, so that the printer gets no more than its device or pipe already holds, and what
  // comes next.
  void DropHeld();
  // Ends the print run: what is held is written (a failure is the run's, as for an output:
  // the next EndJob writes what is still held), a file is closed; a command's pipe is waited
  // for until the command has taken all of it (no progress for `device_wait` is 24), then its
  // input is closed and the command waited for, up to `command_finish`. 0, or the error
  // number of a command that failed (its run is kept: the next EndJob runs the command again
  // with it) or of a PDF that could not be written (its run is kept for the next EndJob to
  // try again). `check` is asked while it waits: kGiveUp stops the command at once, lets the
  // run go, and gives kPrinterEndGivenUp; kPause gives kPrinterPortPaused, the end to be
  // taken up again by the next EndJob.
  int EndJob(const PrinterWaitCheck& check = {});
  // Ends the print run without waiting for a printer that has stopped taking bytes: what is
  // held is written as far as the printer takes it at once, the kept run is let go, a command
  // that has stopped taking bytes is stopped at once, and one that takes them is given up to
  // `command_finish` to end, or until `check` gives it up (Esc).
  void Abandon(const PrinterWaitCheck& check = {});

  const std::string& destination() const { return destination_; }

 private:
  bool IsCommand() const { return !destination_.empty() && destination_[0] == '|'; }
  int Open();
  int StartCommand();
  // Writes what is held; the held bytes from `own_from` on are the failing output's own:
  // after a failure they are let go (what the printer took of them counted in `taken`),
  // and what the outputs before it left unwritten stays held.
  // `kept` tells whether the printer keeps what it took of the failing output (a device, a
  // command, a file that could not be cut back). kPrinterPortPaused when `check` paused the
  // wait: what is left stays held.
  int Flush(size_t own_from, size_t& taken, bool& kept, std::chrono::milliseconds wait,
            const PrinterWaitCheck& check = {});
  // Waits until the command has read what its pipe holds: 0, 24 when it reads nothing for
  // `device_wait`, or what `check` answered (kPrinterEndGivenUp, kPrinterPortPaused).
  int WaitDrained(const PrinterWaitCheck& check);
  // Closes the command's input and waits up to `wait` for it to exit: 0 when it exited with
  // status 0, else 25, a command still running being stopped and reaped; kPrinterEndGivenUp
  // when `check` gave it up (the command stopped), kPrinterPortPaused when it paused (the
  // command still running, the wait taken up again by the next call).
  int EndCommand(std::chrono::milliseconds wait, const PrinterWaitCheck& check = {});
  void ForgetTaken();

  std::string destination_;
  std::chrono::milliseconds device_wait_;
  std::chrono::milliseconds command_finish_;
  int fd_ = -1;
  bool regular_ = false;  // the destination is a regular file, which can be cut back
  pid_t command_ = -1;
  std::string held_;       // taken, not yet written
  bool write_now_ = true;  // the next output is written at once: a run's first, or a retry
  bool slow_ = false;      // the printer was found full this run: each output written as it comes
  size_t piece_ = 0;       // how much is held before it is written
  // The end of the run has closed the command's input; the wait for its end lasts until then.
  bool input_closed_ = false;
  std::chrono::steady_clock::time_point finish_by_{};
  std::chrono::steady_clock::time_point last_write_{};
  std::string run_;          // a command's run so far (taken), for a command started again
  bool end_failed_ = false;  // the command failed at the end of the run
  // The output that last failed on a device or command, and how much of it the printer took.
  bool has_taken_ = false;
  bool would_wait_told_ = false;  // ... and it was kPrinterPortWouldWait
  std::string taken_output_;
  size_t taken_ = 0;
  std::unique_ptr<PdfPrinter> pdf_;  // for "pdf:PATH"
};

}  // namespace unitprof
