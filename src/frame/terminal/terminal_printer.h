// The printer of the real machine, as SUITE_PRINTER names it: a file or device the bytes are
// appended to, "|command", a command run by /bin/sh that the bytes are piped into, or
// "pdf:PATH", the pages drawn as a PDF (terminal_pdf_printer.h).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

namespace unitprof {

// The printer when SUITE_PRINTER is unset or empty: a file in the current directory.
inline constexpr char kDefaultPrinter[] = "LPT1.PRN";

// SUITE_PRINTER, or the default.
std::string PrinterFromEnvironment();

// The printer's error number for an errno from opening, or from writing, its destination.
int PrinterOpenError(int errno_value);
int PrinterWriteError(int errno_value);

class PdfPrinter;

// A print run opens the destination (or starts the command) with its first output and
// ends with EndJob. Failures are run-time error numbers: a destination that cannot be
// opened is 68 (device unavailable), a full device 27 (out of paper), a command that has
// exited or a failing device 25 (device fault), a device that does not take the bytes in
// time 24 (device timeout).
class PrinterPort {
 public:
  explicit PrinterPort(std::string destination);
  ~PrinterPort();
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  // Sends all of `bytes`, or nothing: after a failure part-way through a file, the file is
  // cut back, so that a retry sends the output again whole. A failed command is ended; the
  // next output starts it again.
  int Send(std::string_view bytes);
  // Ends the print run: the file is closed; the command's input is closed and the command
  // waited for (up to a limit); the PDF is written. 0, or the error number of a PDF that
  // could not be written, whose run is kept for the next EndJob to try again.
  int EndJob();
  // Ends the print run as EndJob does, letting go of a PDF that could not be written.
  void Abandon();

  const std::string& destination() const { return destination_; }

 private:
  bool IsCommand() const { return !destination_.empty() && destination_[0] == '|'; }
  int Open();
  void EndCommand();

  std::string destination_;
  int fd_ = -1;
  pid_t command_ = -1;
  std::unique_ptr<PdfPrinter> pdf_;  // for "pdf:PATH"
};

}  // namespace unitprof
