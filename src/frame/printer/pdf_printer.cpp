// The PDF printer: a print run kept in memory and, when it ends, rendered by the unitprof-pdf
// filter into an unnamed file that is linked into place, or sent to a device or a command.
#include "frame/printer/pdf_printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/printer/paper_size.h"
#include "frame/printer/printer_child.h"
#include "frame/run_error.h"
#include "frame/small_file.h"
#include "frame/unnamed_file.h"

namespace unitprof {
namespace {

using std::chrono::milliseconds;

constexpr char kFilterName[] = "unitprof-pdf";
// The filter's exit status for an output with no room left.
constexpr int kFilterNoRoom = 3;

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
  std::string file = path;
  for (int depth = 0; depth < 8; ++depth) {
    char next[4096];
    const ssize_t length = ::readlink(file.c_str(), next, sizeof next);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof next) break;  // no link
    const std::string target(next, static_cast<size_t>(length));
    const size_t slash = file.rfind('/');
    file = target[0] == '/' || slash == std::string::npos ? target
                                                          : file.substr(0, slash + 1) + target;
  }
  return file;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool IsExecutable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The new file's name in `folder` for a run ended at `when`, the first of its numbers from
// `from` on that is free.
std::string NameInFolder(const std::string& folder, std::time_t when, int& from) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "REPORT-%Y%m%d-%H%M%S", &local);
  const std::string stem = folder + stamp;
  for (;; ++from) {
    const std::string name = from <= 1 ? stem + ".pdf" : stem + "-" + std::to_string(from) + ".pdf";
    if (!Exists(name)) return name;
  }
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The CPU time `pid` has used, in clock ticks; -1 when it cannot be read.
long CpuTicks(pid_t pid) {
  std::string text;
  if (!ReadSmallFile("/proc/" + std::to_string(pid) + "/stat", text)) return -1;
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return -1;
  // The fields after the name, from the third (the state) on: utime and stime are 14 and 15.
  const char* at = text.c_str() + name_end + 1;
  long ticks = 0;
  for (int n = 3; n <= 15; ++n) {
    char* end = nullptr;
    while (*at == ' ') ++at;
    if (*at == '\0') break;
    const long value = std::strtol(at, &end, 10);
    if (n >= 14) ticks += value;
    at = end != at ? end : std::strchr(at, ' ');
    if (at == nullptr) break;
  }
  return ticks;
}

using GiveUp = std::function<bool()>;

// Sends the whole of the file `fd` to `out`.
int CopyWithin(int fd, int out, milliseconds wait, const GiveUp& give_up) {
  std::vector<char> buffer(1 << 16);
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kDeviceFault;
    if (n == 0) return 0;
    size_t done = 0;
    if (const int error = WriteToPrinter(
            out, std::string_view(buffer.data(), static_cast<size_t>(n)), done, wait, give_up)) {
      return error;
    }
    at += n;
  }
}

}  // namespace

std::string FindPdfFilter() {
  if (const char* chosen = std::getenv("UNITPROF_PDF_FILTER"); chosen != nullptr && *chosen) {
    return chosen;
  }
  char self[4096];
  if (const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
      length > 0 && static_cast<size_t>(length) < sizeof self) {
    const std::string program(self, static_cast<size_t>(length));
    const std::string beside = program.substr(0, program.rfind('/') + 1) + kFilterName;
    if (IsExecutable(beside)) return beside;
  }
  const char* path = std::getenv("PATH");
  const std::string folders = path == nullptr ? "" : path;
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + kFilterName;
    if (IsExecutable(candidate)) return candidate;
  }
  return {};
}

bool CheckPdfPaper(const std::string& printer, std::string& error) {
  if (printer.rfind("pdf:", 0) != 0) return true;
  Paper paper;
  std::string problem;
  if (PaperFromSystem(paper, problem)) return true;
  error = "the PDF printer cannot print: " + problem;
  return false;
}

int PdfPrinter::Send(std::string_view bytes) {
  // A run's first bytes: a folder that cannot take its PDF shows now, as a file printer's
  // does, not once the whole run has gone by. Nothing is kept until it can.
  if (!started_ || end_failed_) {
    if (const int error = CheckFolder()) return error;
  }
  if (end_failed_) {  // a new run, the last one given up
    end_failed_ = false;
    job_.clear();
  }
  job_.append(bytes);
  started_ = true;
  return 0;
}

int PdfPrinter::EndJob(const std::function<bool()>& give_up) {
  if (!started_) return 0;
  give_up_ = &give_up;
  const int error = Render();
  give_up_ = nullptr;
  if (error == kPrinterEndGivenUp) {  // the user gave the run up: it is let go
    job_.clear();
    started_ = false;
    end_failed_ = false;
    return error;
  }
  end_failed_ = error != 0;
  if (error != 0) return error;
  job_.clear();
  started_ = false;
  return 0;
}

void PdfPrinter::Abandon() {
  if (started_ && !end_failed_) Render();
  job_.clear();
  started_ = false;
  end_failed_ = false;
}

PdfPrinter::Destination PdfPrinter::Resolve() const {
  Destination where;
  where.command = !path_.empty() && path_[0] == '|';
  if (where.command) {
    const char* tmp = std::getenv("TMPDIR");
    where.folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    if (where.folder.back() != '/') where.folder += '/';
  } else if (IsFolder(path_)) {
    where.folder = path_.empty() ? "./" : path_;
    if (where.folder.back() != '/') where.folder += '/';
    where.in_folder = true;
  } else {
    // A link to the report keeps pointing at it: the file it names is the one replaced.
    where.target = FollowLinks(path_);
    const size_t slash = where.target.rfind('/');
    where.folder = slash == std::string::npos ? "./" : where.target.substr(0, slash + 1);
    where.device = IsDevice(where.target);
    if (where.device) {
      const char* tmp = std::getenv("TMPDIR");
      where.folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
      if (where.folder.back() != '/') where.folder += '/';
    }
  }
  return where;
}

int PdfPrinter::CheckFolder() const {
  const Destination where = Resolve();
  // A command's or a device's PDF waits in the temporary folder, which is there.
  if (where.command || where.device) return 0;
  // The PDF's own opening, without a name, tried now and let go.
  std::string named;
  const int fd = OpenUnnamedFile(where.folder, ".REPORT.pdf", named);
  if (fd < 0) return PrinterOpenError(errno);
  if (!named.empty()) ::unlink(named.c_str());
  ::close(fd);
  return 0;
}

int PdfPrinter::Render() {
  const Destination where = Resolve();
  const bool command = where.command;
  const std::string& folder = where.folder;
  const std::string& target = where.target;
  const bool in_folder = where.in_folder;
  const bool device = where.device;
  const std::string stem =
      "." + (in_folder || command || device ? std::string("REPORT.pdf") : BaseName(target));
  std::string named;
  const int fd = OpenUnnamedFile(folder, stem, named);
  if (fd < 0) return PrinterOpenError(errno);
  // A device or a command takes the PDF from the file, which needs no name at all.
  if (!named.empty() && (command || device)) {
    ::unlink(named.c_str());
    named.clear();
  }
  int error = RunFilter(fd);
  if (error == 0) {
    if (command) {
      error = SendToCommand(fd, path_.substr(1));
    } else if (device) {
      error = SendToDevice(fd, target);
    } else if (::fsync(fd) != 0) {
      error = PrinterWriteError(errno);
    } else if (!named.empty()) {
      // A named file beside the PDF: renamed into place.
      int from = 1;
      const std::string name = in_folder ? NameInFolder(folder, clock_(), from) : target;
      if (::rename(named.c_str(), name.c_str()) != 0) {
        error = PrinterOpenError(errno);
      } else {
        named.clear();
        last_file_ = name;
      }
    } else {
      error = in_folder ? PlaceInFolder(fd, folder) : Replace(fd, target);
    }
  }
  if (!named.empty()) ::unlink(named.c_str());
  if (::close(fd) != 0 && error == 0 && !command && !device) error = PrinterWriteError(errno);
  return error;
}

int PdfPrinter::RunFilter(int output) {
  const std::string filter = FindPdfFilter();
  if (filter.empty()) return kDeviceUnavailable;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return kDeviceFault;
  Paper paper;
  std::string paper_error;
  const bool has_paper = PaperFromSystem(paper, paper_error);
  std::vector<const char*> argv = {filter.c_str()};
  // An unknown paper the filter refuses, as start-up did.
  if (has_paper) argv.insert(argv.end(), {"--paper", paper.name.c_str()});
  argv.push_back(nullptr);
  int spawn_error = 0;
  const pid_t pid =
      StartPrinterChild(filter.c_str(), argv.data(), pipe_fds[0], output, spawn_error);
  ::close(pipe_fds[0]);
  if (pid < 0) {
    ::close(pipe_fds[1]);
    return kDeviceUnavailable;  // not there, not a program, not allowed
  }
  int error = fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK) == 0 ? 0 : kDeviceFault;
  size_t written = 0;
  if (error == 0) error = WriteToPrinter(pipe_fds[1], job_, written, device_wait_, GiveUpCheck());
  ::close(pipe_fds[1]);
  if (error == kDeviceTimeout || error == kPrinterEndGivenUp) {
    StopPrinterChild(pid);
    return error;
  }
  // A filter that stopped reading has failed; its exit status says how.
  // It may take a while over a long run: it is waited for while it works.
  long ticks = CpuTicks(pid);
  auto idle_since = std::chrono::steady_clock::now();
  int status = 0;
  for (;;) {
    const int waited = WaitPrinterChildOrGiveUp(pid, milliseconds(50), status, GiveUpCheck());
    if (waited > 0) break;
    if (waited < 0) {
      StopPrinterChild(pid);
      return kPrinterEndGivenUp;
    }
    const long now_ticks = CpuTicks(pid);
    const auto now = std::chrono::steady_clock::now();
    if (now_ticks != ticks) {
      ticks = now_ticks;
      idle_since = now;
    } else if (now - idle_since >= device_wait_) {
      StopPrinterChild(pid);
      return kDeviceTimeout;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kFilterNoRoom) return kOutOfPaper;
  // A filter that ended well without taking the whole run has not rendered it.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && error == 0) return 0;
  return kDeviceFault;
}

int PdfPrinter::PlaceInFolder(int fd, const std::string& folder) {
  for (int from = 1;; ++from) {
    const std::string name = NameInFolder(folder, clock_(), from);
    if (LinkUnnamedFile(fd, name)) {
      last_file_ = name;
      return 0;
    }
    if (errno != EEXIST) return PrinterOpenError(errno);
  }
}

int PdfPrinter::Replace(int fd, const std::string& target) {
  if (!ReplaceWithUnnamedFile(fd, target)) return PrinterOpenError(errno);
  last_file_ = target;
  return 0;
}

int PdfPrinter::SendToDevice(int fd, const std::string& device) {
  const int out = ::open(device.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (out < 0) return PrinterOpenError(errno);
  int error = CopyWithin(fd, out, device_wait_, GiveUpCheck());
  if (::close(out) != 0 && error == 0) error = PrinterWriteError(errno);
  if (error == 0) last_file_ = device;
  return error;
}

int PdfPrinter::SendToCommand(int fd, const std::string& command) {
  int input = -1;
  int error = 0;
  const pid_t pid = StartPrinterCommand(command, input, error);
  if (pid < 0) return error;
  error = CopyWithin(fd, input, device_wait_, GiveUpCheck());
  ::close(input);
  int status = 0;
  if (error == 0) {
    const int waited = WaitPrinterChildOrGiveUp(pid, command_finish_, status, GiveUpCheck());
    if (waited > 0) return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : kDeviceFault;
    if (waited < 0) error = kPrinterEndGivenUp;
  }
  // Stopped taking its input, or still running after it ended, or given up: stopped with
  // what it started.
  if (error == 0 || error == kOutOfPaper) error = kDeviceFault;
  if (!WaitPrinterChild(pid, milliseconds(0), status)) StopPrinterChild(pid);
  return error;
}

}  // namespace unitprof
