// The PDF printer: a print run kept in memory, drawn when it ends, written beside its final
// name and renamed into place.
#include "frame/printer/pdf_printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "frame/printer/page_drawing.h"
#include "frame/printer/page_layout.h"
#include "frame/printer/printer_port.h"
#include "frame/run_error.h"

namespace unitprof {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const std::string& path) {
  struct stat info {};
  return path.empty() || path.back() == '/' ||
         (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

// A device or a pipe (a printer that takes PDF, /dev/stdout): written as it is, never replaced.
bool IsDevice(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// The file a chain of links ends at (which may not be there yet).
std::string FollowLinks(const std::string& path) {
  fs::path file = path;
  std::error_code failed;
  for (int depth = 0; depth < 8 && fs::is_symlink(file, failed); ++depth) {
    const fs::path next = fs::read_symlink(file, failed);
    if (failed) break;
    file = next.is_absolute() ? next : file.parent_path() / next;
  }
  return file.string();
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
    // A link to the report keeps pointing at it: the file it names is the one replaced.
    target = FollowLinks(path_);
    const size_t slash = target.rfind('/');
    folder = slash == std::string::npos ? "./" : target.substr(0, slash + 1);
  }
  const int error = IsDevice(target) ? WriteDevice(target) : Write(folder, target);
  if (error != 0) return error;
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

int PdfPrinter::WriteDevice(const std::string& device) {
  const int fd = ::open(device.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return PrinterOpenError(errno);
  int error = 0;
  const DrawResult drawn = WritePdf(LayOutPages(job_), [&](std::string_view bytes) {
    if (WriteAll(fd, bytes)) return true;
    error = PrinterWriteError(errno);
    return false;
  });
  if (drawn != DrawResult::kDone && error == 0) error = kDeviceFault;
  if (::close(fd) != 0 && error == 0) error = PrinterWriteError(errno);
  return error;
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
