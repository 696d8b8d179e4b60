// SUITE_PRINTER=pdf:PATH: each print run's bytes drawn as the pages the report's dot-matrix
// printer would print, and written as a PDF when the run ends.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace unitprof {

// PATH names a folder when it ends in "/", is empty or is a folder already: each run is a new
// file in it named by the date and time the run ended, REPORT-YYYYMMDD-HHMMSS.pdf (with -2,
// -3, ... when that name is taken). Otherwise each run replaces the file PATH (the file a
// link names, for a link), or is written to PATH when it is a device or a pipe.
// A run is written beside its final name and renamed into place, so a reader never finds half
// a PDF. Failures are the printer's run-time error numbers: a missing folder or no access 68
// (device unavailable), a full disk 27 (out of paper), another write fault 25 (device fault).
class PdfPrinter {
 public:
  using Clock = std::function<std::time_t()>;

  explicit PdfPrinter(
      std::string path, Clock clock = [] { return std::time(nullptr); })
      : path_(std::move(path)), clock_(std::move(clock)) {}

  // The bytes are kept until the run ends; nothing can fail yet.
  int Send(std::string_view bytes);
  // Draws the run and puts the file in place: 0, or an error number with the run kept, so
  // that the next EndJob tries again. A run that sent nothing writes nothing.
  int EndJob();
  // Ends the run as EndJob does where it can, and lets go of what could not be written.
  void Abandon();

  // The file the last finished run went to.
  const std::string& LastFile() const { return last_file_; }

 private:
  int Write(const std::string& folder, const std::string& target);
  int WriteDevice(const std::string& device);

  std::string path_;
  Clock clock_;
  std::string job_;
  bool started_ = false;
  std::string last_file_;
};

}  // namespace unitprof
