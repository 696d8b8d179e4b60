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

namespace unitprof {

// The printer when SUITE_PRINTER is unset or empty: a file in the current directory.
inline constexpr char kDefaultPrinter[] = "LPT1.PRN";

// How long a device or a command may take no bytes before the output fails as a device
// timeout, and how long the end of a print run waits for the command to finish.
inline constexpr std::chrono::milliseconds kPrinterDeviceWait = std::chrono::seconds(20);
inline constexpr std::chrono::milliseconds kPrinterCommandFinish = std::chrono::seconds(10);

// What EndJob gives back when the user gave the wait for the command up.
inline constexpr int kPrinterEndGivenUp = -1;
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
// a wait runs out); kPrinterEndGivenUp when `give_up`, asked every few milliseconds while it
// waits, says so.
int WriteToPrinter(int fd, std::string_view bytes, size_t& done, std::chrono::milliseconds wait,
                   const std::function<bool()>& give_up = {});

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
// The bytes are held and written in large pieces: when enough have gathered, when a device
// or command has waited a while for them, and at the end of the run. An output is taken
// when Send returns 0; the output whose write fails is the one that gets the error, and
// whatever the outputs before it left unwritten stays held for the next write. Every byte
// of the run goes out once: a retry of the failed output adds only what the printer did
// not take of it.
class PrinterPort {
 public:
  explicit PrinterPort(std::string destination,
                       std::chrono::milliseconds device_wait = kPrinterDeviceWait,
                       std::chrono::milliseconds command_finish = kPrinterCommandFinish);
  ~PrinterPort();
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  // Takes all of `bytes`, or fails, or gives kPrinterPortWouldWait (once for an output: the
  // same bytes again then wait). After a failure part-way through a file, the file is cut
  // back to where the failed write began, so that a retry writes those bytes again; a device
  // or command cannot take bytes back, so what it took is remembered, and a retry with the
  // same bytes adds only the rest. A command that has exited or failed is ended; the next
  // output starts it again with the run so far.
  int Send(std::string_view bytes);
  // Writes what is held to a device or command as far as it takes it now, without waiting:
  // before the program waits for a key (the spacebar's question), so that the printer is not
  // left behind the screen. A failure is left for the next output to meet.
  void Push();
  // Ends the print run: what is held is written (a failure is the run's, as for an output:
  // the next EndJob writes what is still held), the file is closed; the command's input is
  // closed and the command waited for; the PDF is written. 0, or the error number of a
  // command that failed (its run is kept: the next EndJob runs the command again with it)
  // or of a PDF that could not be written (its run is kept for the next EndJob to try
  // again). `give_up` is asked every few milliseconds while the command is waited for: true
  // stops the command at once, lets the run go, and gives kPrinterEndGivenUp.
  int EndJob(const std::function<bool()>& give_up = {});
  // Ends the print run without waiting for the printer: what is held is written as far as
  // the printer takes it at once, the kept run is let go, a command that has stopped taking
  // bytes is stopped at once.
  void Abandon();

  const std::string& destination() const { return destination_; }

 private:
  bool IsCommand() const { return !destination_.empty() && destination_[0] == '|'; }
  int Open();
  int StartCommand();
  // Writes what is held; the held bytes from `own_from` on are the failing output's own:
  // after a failure they are let go (what the printer took of them counted in `taken`),
  // and what the outputs before it left unwritten stays held.
  int Flush(size_t own_from, size_t& taken, std::chrono::milliseconds wait);
  // Closes the command's input and waits up to `wait` for it to exit: 0 when it exited with
  // status 0, else 25, a command still running being stopped and reaped; kPrinterEndGivenUp
  // when `give_up` said so.
  int EndCommand(std::chrono::milliseconds wait, const std::function<bool()>& give_up = {});
  void ForgetTaken();

  std::string destination_;
  std::chrono::milliseconds device_wait_;
  std::chrono::milliseconds command_finish_;
  int fd_ = -1;
  bool regular_ = false;  // the destination is a regular file, which can be cut back
  pid_t command_ = -1;
  std::string held_;       // taken, not yet written
  bool write_now_ = true;  // the next output is written at once: a run's first, or a retry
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
