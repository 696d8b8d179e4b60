// SUITE_PRINTER=pdf:PATH or pdf:|command: each print run's bytes drawn as the pages the
// report's dot-matrix printer would print, on the user's paper, by the unitprof-pdf filter,
// which is run for each run when it ends.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "frame/printer/printer_port.h"

namespace unitprof {

// The unitprof-pdf to run: the program UNITPROF_PDF_FILTER names when it is set (for tests,
// and for trying another build), else the one beside the running program's executable, else
// the first on PATH; empty when there is none.
std::string FindPdfFilter();

// For the printer `printer` (SUITE_PRINTER's value): true when it is no pdf: printer or the
// system's paper is one known; else false with a message for the user in `error`.
bool CheckPdfPaper(const std::string& printer, std::string& error);

// PATH names a folder when it ends in "/", is empty or is a folder already: each run is a new
// file in it named by the date and time the run ended, REPORT-YYYYMMDD-HHMMSS.pdf (with -2,
// -3, ... when that name is taken). Otherwise each run replaces the file PATH (the file a
// link names, for a link), or is written to PATH when it is a device or a pipe. "|command"
// pipes each run's PDF into the command, run by /bin/sh.
//
// The filter writes an unnamed file (O_TMPFILE) in the PDF's folder, which is linked into
// place when the filter has ended well, so that neither a reader nor a kill at any moment
// ever finds half a PDF; where the file system has no unnamed files, a named one beside the
// PDF is renamed into place. For a device or a command the PDF is written whole to an
// unnamed file first and then sent.
//
// Failures are the printer's run-time error numbers. A folder that is missing or cannot be
// written is found at the run's first Send, 68 (device unavailable), as a file printer finds
// it. At the end, the run is kept for the next EndJob to render whole again: the filter
// cannot be found or started, a missing folder or no access 68 (device unavailable); a full disk 27
// (out of paper); the filter failing or killed, another write fault, a command that exits with a
// status other than 0, is killed or is still running `command_finish` after its input ended 25
// (device fault); a filter that makes no progress, or a device or command that takes no bytes, for
// `device_wait` 24 (device timeout).
class PdfPrinter {
 public:
  using Clock = std::function<std::time_t()>;

  explicit PdfPrinter(
      std::string path, Clock clock = [] { return std::time(nullptr); },
      std::chrono::milliseconds device_wait = kPrinterDeviceWait,
      std::chrono::milliseconds command_finish = kPrinterCommandFinish)
      : path_(std::move(path)),
        clock_(std::move(clock)),
        device_wait_(device_wait),
        command_finish_(command_finish) {}

  // The bytes are kept until the run ends. A run's first Send fails with the error of a
  // folder the PDF cannot be made in (missing, not writable), and keeps nothing.
  int Send(std::string_view bytes);
  // Renders the run and puts the PDF in place: 0, or an error number with the run kept, so
  // that the next EndJob renders it again. A run that sent nothing writes nothing.
  // `give_up` is asked every few milliseconds while the filter, a device or the command is
  // waited for: true stops them at once, lets the run go, and gives kPrinterEndGivenUp.
  int EndJob(const std::function<bool()>& give_up = {});
  // Ends the run as EndJob does, unless the last EndJob of this run failed, and lets go of
  // the run.
  void Abandon();

  // The file the last finished run went to.
  const std::string& LastFile() const { return last_file_; }

 private:
  // Where a run's PDF goes: the folder it is made in, and for a file its name.
  struct Destination {
    std::string folder;  // ending in "/"
    std::string target;  // the file replaced, or the device written to
    bool in_folder = false;
    bool device = false;
    bool command = false;
  };
  Destination Resolve() const;
  // 0 when the folder can take the PDF, else the printer's error number.
  int CheckFolder() const;
  int Render();
  const std::function<bool()>& GiveUpCheck() const { return give_up_ ? *give_up_ : no_give_up_; }
  // Runs the filter on the run, its PDF going to `output`.
  int RunFilter(int output);
  int PlaceInFolder(int fd, const std::string& folder);
  int Replace(int fd, const std::string& target);
  int SendToDevice(int fd, const std::string& device);
  int SendToCommand(int fd, const std::string& command);

  std::string path_;
  Clock clock_;
  std::chrono::milliseconds device_wait_;
  std::chrono::milliseconds command_finish_;
  std::string job_;
  bool started_ = false;
  bool end_failed_ = false;
  std::string last_file_;
  const std::function<bool()>* give_up_ = nullptr;  // EndJob's, while it runs
  std::function<bool()> no_give_up_;
};

}  // namespace unitprof
