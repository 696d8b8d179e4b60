// The PDF printer: a print run kept in memory, drawn when it ends, written beside its final
// name and renamed into place.
#include "frame/terminal/terminal_pdf_printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "frame/run_error.h"
#include "frame/terminal/terminal_printer.h"
#include "reports/page_renderer.h"
#include "reports/page_renderer_cairo.h"

namespace unitprof {
namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return path.empty() || path.back() == '/' ||
         (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The new file's name in `folder` for a run ended at `when`.
std::string NameInFolder(const std::string& folder, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "REPORT-%Y%m%d-%H%M%S", &local);
  const std::string stem = folder + stamp;
  std::string name = stem + ".pdf";
  for (int n = 2; Exists(name); ++n) name = stem + "-" + std::to_string(n) + ".pdf";
  return name;
}

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0) {
      errno = EIO;
      return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

int PdfPrinter::Send(std::string_view bytes) {
  job_.append(bytes);
  started_ = true;
  return 0;
}

int PdfPrinter::EndJob() {
  if (!started_) return 0;
  std::string folder;
  std::string target;
  if (IsFolder(path_)) {
    folder = path_.empty() ? "./" : path_;
    if (folder.back() != '/') folder += '/';
    target = NameInFolder(folder, clock_());
  } else {
    const size_t slash = path_.rfind('/');
    folder = slash == std::string::npos ? "./" : path_.substr(0, slash + 1);
    target = path_;
  }
  if (const int error = Write(folder, target)) return error;
  job_.clear();
  started_ = false;
  last_file_ = target;
  return 0;
}

void PdfPrinter::Abandon() {
  EndJob();
  job_.clear();
  started_ = false;
}

int PdfPrinter::Write(const std::string& folder, const std::string& target) {
  const size_t slash = target.rfind('/');
  std::string temporary =
      folder + "." + (slash == std::string::npos ? target : target.substr(slash + 1)) + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return PrinterOpenError(errno);
  // mkostemp makes the file private; the PDF gets the mode any new file would.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int error = ::fchmod(fd, 0666 & ~mask) == 0 ? 0 : PrinterWriteError(errno);
  if (error == 0) {
    const DrawResult drawn = WritePdf(LayOutPages(job_), [&](std::string_view bytes) {
      if (WriteAll(fd, bytes)) return true;
      error = PrinterWriteError(errno);
      return false;
    });
    if (drawn != DrawResult::kDone && error == 0) error = kDeviceFault;
  }
  if (error == 0 && ::fsync(fd) != 0) error = PrinterWriteError(errno);
  if (::close(fd) != 0 && error == 0) error = PrinterWriteError(errno);
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
    error = PrinterOpenError(errno);
  }
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

}  // namespace unitprof
