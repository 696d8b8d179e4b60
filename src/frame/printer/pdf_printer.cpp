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
#include <utility>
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

// The folder for a PDF that only passes through a file on its way to a device or command.
std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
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

PdfPrinter::~PdfPrinter() {
  Reset();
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
    Reset();
  }
  // Once the filter has been given the whole run, later bytes (N at the spacebar's question
  // while the PDF is drawn) are too late for it.
  if (step_ == Step::kIdle || step_ == Step::kFeeding) job_.append(bytes);
  started_ = true;
  return 0;
}

int PdfPrinter::EndJob(const PrinterWaitCheck& check) {
  if (!started_) return 0;
  const int error = Advance(check);
  if (error == kPrinterPortPaused) return error;
  if (error != 0 && error != kPrinterEndGivenUp && step_ == Step::kSyncingFolder) {
    end_failed_ = true;  // the PDF is in place: the next EndJob syncs its folder again
    return error;
  }
  Reset();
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

void PdfPrinter::Abandon(const PrinterWaitCheck& check) {
  // The run as far as it went is printed, unless it could not be; its waits cannot pause.
  const PrinterWaitCheck no_pause = [&check] {
    const PrinterWait answer = check ? check() : PrinterWait::kGoOn;
    return answer == PrinterWait::kPause ? PrinterWait::kGoOn : answer;
  };
  if (started_ && (!end_failed_ || step_ == Step::kSyncingFolder)) Advance(no_pause);
  Reset();
  job_.clear();
  started_ = false;
  end_failed_ = false;
}

int PdfPrinter::Advance(const PrinterWaitCheck& check) {
  for (;;) {
    int error = 0;
    switch (step_) {
      case Step::kIdle:
        error = Begin();
        break;
      case Step::kFeeding:
        error = Feed(check);
        break;
      case Step::kFiltering:
        error = Filter(check);
        break;
      case Step::kPlacing:
        error = Place();
        break;
      case Step::kSyncingFolder:
        error = SyncPlaced();
        break;
      case Step::kStartSending:
        error = StartSending();
        break;
      case Step::kSending:
        error = SendOut(check);
        break;
      case Step::kFinishing:
        error = Finish(check);
        break;
      case Step::kDone:
        return 0;
    }
    if (error != 0) return error;
  }
}

void PdfPrinter::Resolve() {
  command_ = !path_.empty() && path_[0] == '|';
  device_ = false;
  in_folder_ = false;
  target_.clear();
  if (command_) {
    folder_ = TemporaryFolder();
  } else if (IsFolder(path_)) {
    folder_ = path_.empty() ? "./" : path_;
    if (folder_.back() != '/') folder_ += '/';
    in_folder_ = true;
  } else {
    // A link to the report keeps pointing at it: the file it names is the one replaced.
    target_ = FollowLinks(path_);
    const size_t slash = target_.rfind('/');
    folder_ = slash == std::string::npos ? "./" : target_.substr(0, slash + 1);
    device_ = IsDevice(target_);
    if (device_) folder_ = TemporaryFolder();
  }
}

int PdfPrinter::CheckFolder() {
  Resolve();
  // A command's or a device's PDF waits in the temporary folder, which is there.
  if (command_ || device_) return 0;
  const std::string becomes = in_folder_ ? folder_ + "REPORT.pdf" : target_;
  std::string named;
  const int fd = unnamed_files_ ? OpenUnnamedFor(becomes, NewFileMode(), named)
                                : CreateTemporaryFor(becomes, NewFileMode(), named);
  if (fd < 0) return PrinterOpenError(errno);
  if (!named.empty()) ::unlink(named.c_str());
  ::close(fd);
  return 0;
}

int PdfPrinter::Begin() {
  Resolve();
  // The PDF's file, named after what it becomes while it has a name of its own; a PDF that
  // replaces another keeps that one's permission bits.
  const bool replacing = !in_folder_ && !command_ && !device_;
  const std::string becomes = replacing ? target_ : folder_ + "REPORT.pdf";
  mode_t mode = NewFileMode();
  struct stat old {};
  if (replacing && ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  }
  if (!command_ && !device_) RemoveStaleTemporaries(becomes);
  fd_ = unnamed_files_ ? OpenUnnamedFor(becomes, mode, named_)
                       : CreateTemporaryFor(becomes, mode, named_);
  if (fd_ < 0) return PrinterOpenError(errno);
  // A device or a command takes the PDF from the file, which needs no name at all.
  if (!named_.empty() && (command_ || device_)) {
    ::unlink(named_.c_str());
    named_.clear();
  }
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
  filter_ = StartPrinterChild(filter.c_str(), argv.data(), pipe_fds[0], fd_, spawn_error);
  ::close(pipe_fds[0]);
  filter_input_ = pipe_fds[1];
  if (filter_ < 0) return kDeviceUnavailable;  // not there, not a program, not allowed
  if (fcntl(filter_input_, F_SETFL, O_NONBLOCK) != 0) return kDeviceFault;
  fed_ = 0;
  feed_error_ = 0;
  step_ = Step::kFeeding;
  return 0;
}

int PdfPrinter::Feed(const PrinterWaitCheck& check) {
  const int error = WriteToPrinter(filter_input_, job_, fed_, device_wait_, check);
  if (error == kPrinterPortPaused || error == kDeviceTimeout || error == kPrinterEndGivenUp) {
    return error;
  }
  ::close(std::exchange(filter_input_, -1));
  // A filter that stopped reading has failed; its exit status says how.
  feed_error_ = error;
  filter_ticks_ = CpuTicks(filter_);
  filter_idle_since_ = std::chrono::steady_clock::now();
  step_ = Step::kFiltering;
  return 0;
}

int PdfPrinter::Filter(const PrinterWaitCheck& check) {
  // It may take a while over a long run: it is waited for while it works.
  int status = 0;
  for (;;) {
    const int waited = WaitPrinterChildAsking(filter_, milliseconds(50), status, check);
    if (waited > 0) break;
    if (waited == -2) return kPrinterPortPaused;
    if (waited < 0) return kPrinterEndGivenUp;
    const long ticks = CpuTicks(filter_);
    const auto now = std::chrono::steady_clock::now();
    if (ticks != filter_ticks_) {
      filter_ticks_ = ticks;
      filter_idle_since_ = now;
    } else if (now - filter_idle_since_ >= device_wait_) {
      return kDeviceTimeout;
    }
  }
  filter_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kFilterNoRoom) return kOutOfPaper;
  // A filter that ended well without taking the whole run has not rendered it.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || feed_error_ != 0) return kDeviceFault;
  step_ = command_ || device_ ? Step::kStartSending : Step::kPlacing;
  return 0;
}

int PdfPrinter::Place() {
  if (::fsync(fd_) != 0) return PrinterWriteError(errno);
  if (!named_.empty()) {
    // A temporary beside the PDF: renamed into place.
    int from = 1;
    const std::string name = in_folder_ ? NameInFolder(folder_, clock_(), from) : target_;
    if (::rename(named_.c_str(), name.c_str()) != 0) return PrinterOpenError(errno);
    named_.clear();
    placed_ = name;
  } else if (in_folder_) {
    for (int from = 1;; ++from) {
      const std::string name = NameInFolder(folder_, clock_(), from);
      if (LinkUnnamedFile(fd_, name)) {
        placed_ = name;
        break;
      }
      if (errno != EEXIST) return PrinterOpenError(errno);
    }
  } else {
    if (!ReplaceWithUnnamedFile(fd_, target_)) return PrinterOpenError(errno);
    placed_ = target_;
  }
  step_ = Step::kSyncingFolder;
  return 0;
}

int PdfPrinter::SyncPlaced() {
  // The link or the rename is on disk once the folder is.
  if (const int error = SyncFolder(FolderOf(placed_))) return PrinterWriteError(error);
  last_file_ = placed_;
  step_ = Step::kDone;
  return 0;
}

int PdfPrinter::StartSending() {
  if (command_) {
    int error = 0;
    sender_ = StartPrinterCommand(path_.substr(1), out_, error);
    if (sender_ < 0) return error;
  } else {
    out_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (out_ < 0) return PrinterOpenError(errno);
  }
  sent_ = 0;
  step_ = Step::kSending;
  return 0;
}

int PdfPrinter::SendOut(const PrinterWaitCheck& check) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), sent_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kDeviceFault;
    if (n == 0) break;
    size_t done = 0;
    int error = WriteToPrinter(out_, std::string_view(buffer.data(), static_cast<size_t>(n)), done,
                               device_wait_, check);
    sent_ += static_cast<off_t>(done);
    // A command that stops taking its input has failed, however it went.
    if (command_ && error == kOutOfPaper) error = kDeviceFault;
    if (error != 0) return error;
  }
  const int closed = ::close(std::exchange(out_, -1));
  if (command_) {
    finish_by_ = std::chrono::steady_clock::now() + command_finish_;
    step_ = Step::kFinishing;
    return 0;
  }
  if (closed != 0 && errno != EINTR) return PrinterWriteError(errno);
  last_file_ = target_;
  step_ = Step::kDone;
  return 0;
}

int PdfPrinter::Finish(const PrinterWaitCheck& check) {
  const auto left = std::max(
      std::chrono::duration_cast<milliseconds>(finish_by_ - std::chrono::steady_clock::now()),
      milliseconds(0));
  int status = 0;
  const int waited = WaitPrinterChildAsking(sender_, left, status, check);
  if (waited == -2) return kPrinterPortPaused;
  if (waited < 0) return kPrinterEndGivenUp;
  // Still running after its input ended: stopped with what it started (by Reset).
  if (waited == 0) return kDeviceFault;
  sender_ = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return kDeviceFault;
  step_ = Step::kDone;
  return 0;
}

void PdfPrinter::Reset() {
  if (filter_input_ >= 0) ::close(std::exchange(filter_input_, -1));
  if (out_ >= 0) ::close(std::exchange(out_, -1));
  for (pid_t* child : {&filter_, &sender_}) {
    int status = 0;
    if (*child > 0 && !WaitPrinterChild(*child, milliseconds(0), status)) StopPrinterChild(*child);
    *child = -1;
  }
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!named_.empty()) ::unlink(named_.c_str());
  named_.clear();
  placed_.clear();
  step_ = Step::kIdle;
  fed_ = 0;
  sent_ = 0;
  feed_error_ = 0;
}

}  // namespace unitprof
