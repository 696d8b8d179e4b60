// The printer as a file, a device or a command fed through a pipe.
#include "frame/printer/printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "frame/printer/pdf_printer.h"
#include "frame/printer/printer_child.h"
#include "frame/run_error.h"

namespace unitprof {
namespace {

using std::chrono::milliseconds;

// How long a command that has been sent SIGTERM has before it is killed.
constexpr milliseconds kCommandStop = std::chrono::seconds(1);

// The held bytes are written when this many have gathered, or, to a device or command,
// when the oldest has waited this long: a printer that prints as it receives goes on
// printing.
constexpr size_t kWritePiece = 64 * 1024;
constexpr milliseconds kDeviceLatency = milliseconds(100);

constexpr std::string_view kPdfPrefix = "pdf:";

}  // namespace

int PrinterOpenError(int errno_value) {
  switch (errno_value) {
    case ENOSPC:
    case EDQUOT:
      return kOutOfPaper;
    case EBUSY:
    case EAGAIN:
    case ETIMEDOUT:
      return kDeviceTimeout;
    default:  // a missing directory, no access, no such device, ...
      return kDeviceUnavailable;
  }
}

int PrinterWriteError(int errno_value) {
  switch (errno_value) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kOutOfPaper;
    case EAGAIN:
    case ETIMEDOUT:
      return kDeviceTimeout;
    default:  // EPIPE (the command has exited), EIO, ...
      return kDeviceFault;
  }
}

int WriteToPrinter(int fd, std::string_view bytes, size_t& done, milliseconds wait,
                   const std::function<bool()>& give_up) {
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return PrinterWriteError(errno);
    // Full: wait for room, up to the limit without progress.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return kDeviceTimeout;
      const milliseconds step = give_up ? std::min(left, kPrinterGiveUpCheck) : left;
      pollfd room{fd, POLLOUT, 0};
      const int ready = ::poll(&room, 1, static_cast<int>(step.count()) + 1);
      if (ready > 0) break;  // room, or an error the next write reports
      if (ready < 0 && errno != EINTR) return PrinterWriteError(errno);
      if (give_up && give_up()) return kPrinterEndGivenUp;
    }
  }
  return 0;
}

PrinterPort::PrinterPort(std::string destination, milliseconds device_wait,
                         milliseconds command_finish)
    : destination_(std::move(destination)),
      device_wait_(device_wait),
      command_finish_(command_finish) {
  if (destination_.starts_with(kPdfPrefix)) {
    pdf_ = std::make_unique<PdfPrinter>(
        destination_.substr(kPdfPrefix.size()), [] { return std::time(nullptr); }, device_wait_,
        command_finish_);
  }
}

PrinterPort::~PrinterPort() {
  Abandon();
}

std::string PrinterFromEnvironment() {
  const char* value = std::getenv("SUITE_PRINTER");
  return value == nullptr || *value == '\0' ? kDefaultPrinter : value;
}

int PrinterPort::Open() {
  ForgetTaken();
  held_.clear();
  write_now_ = true;
  if (!IsCommand()) {
    // Not blocking: a device that takes no bytes is waited for up to the limit in Write (a
    // FIFO with no reader is unavailable rather than waited for forever). Regular files
    // ignore the flag.
    fd_ = ::open(destination_.c_str(),
                 O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd_ < 0) return PrinterOpenError(errno);
    struct stat info {};
    regular_ = fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    return 0;
  }
  regular_ = false;
  return StartCommand();
}

int PrinterPort::StartCommand() {
  // The command reads the pipe; what it writes would spoil the screen, so it goes nowhere.
  // Its process group is its own, so that stopping it stops what it started too.
  int input = -1;
  int error = 0;
  const pid_t pid = StartPrinterCommand(destination_.substr(1), input, error);
  if (pid < 0) return error;
  fd_ = input;
  command_ = pid;
  // A command started again within a run (its first one failed) gets the run so far, so that
  // it sees the whole run once. If it fails on that, the next try starts afresh.
  held_.clear();
  size_t done = 0;
  error = WriteToPrinter(fd_, run_, done, device_wait_);
  if (error != 0) EndCommand(milliseconds(0));
  return error;
}

int PrinterPort::Flush(size_t own_from, size_t& taken, milliseconds wait) {
  taken = 0;
  last_write_ = std::chrono::steady_clock::now();
  size_t done = 0;
  const int error = WriteToPrinter(fd_, held_, done, wait);
  write_now_ = error != 0;
  if (error == 0) {
    held_.clear();
    return 0;
  }
  if (regular_) {
    // A file gives back what this write put in it: the held bytes are written again next time.
    struct stat info {};
    if (done > 0 && fstat(fd_, &info) == 0 && info.st_size >= static_cast<off_t>(done)) {
      [[maybe_unused]] const int cut = ftruncate(fd_, info.st_size - static_cast<off_t>(done));
    }
    held_.resize(own_from);
    return error;
  }
  // A device or command keeps what it took.
  if (done > own_from) taken = done - own_from;
  held_.resize(std::max(own_from, done));
  held_.erase(0, done);
  return error;
}

void PrinterPort::ForgetTaken() {
  has_taken_ = false;
  would_wait_told_ = false;
  taken_output_.clear();
  taken_ = 0;
}

int PrinterPort::Send(std::string_view bytes) {
  if (pdf_) return pdf_->Send(bytes);
  // Enter at the printer prompt sends the same bytes: what the printer took of them is not
  // printed twice. Anything else that comes instead leaves the rest unsent.
  const bool again = has_taken_ && bytes == taken_output_;
  size_t skip = again ? taken_ : 0;
  // The first try at a device or command does not wait: the caller hears that it would.
  const bool may_wait = regular_ || (again && would_wait_told_);
  ForgetTaken();
  if (end_failed_) {  // a new run, the last one given up
    end_failed_ = false;
    run_.clear();
  }
  if (fd_ < 0) {
    skip = 0;
    if (const int error = Open()) return error;
  }
  const size_t own_from = held_.size();
  held_.append(bytes.substr(skip));
  // The run's first output and the one after a failure, so that a printer that is off or
  // full says so at once; enough for a large write; or a device or command that has waited
  // a while for its bytes.
  const bool due = write_now_ || held_.size() >= kWritePiece ||
                   (!regular_ && std::chrono::steady_clock::now() - last_write_ >= kDeviceLatency);
  if (!due) {
    if (IsCommand()) run_.append(bytes);
    return 0;
  }
  int exit_status = 0;
  if (command_ > 0 && WaitPrinterChild(command_, milliseconds(0), exit_status)) {
    command_ = -1;  // it has exited: it reads no more
    EndCommand(milliseconds(0));
    return kDeviceFault;
  }
  size_t taken = 0;
  const int error = Flush(own_from, taken, may_wait ? device_wait_ : milliseconds(0));
  if (error == 0) {
    if (IsCommand()) run_.append(bytes);
    return 0;
  }
  if (!regular_ && (!IsCommand() || error == kDeviceTimeout)) {
    has_taken_ = true;
    taken_output_.assign(bytes);
    taken_ = skip + taken;
  }
  if (error == kDeviceTimeout && !may_wait) {
    would_wait_told_ = true;
    return kPrinterPortWouldWait;
  }
  // A command that stops reading may yet go on; one that failed otherwise is ended, and
  // starts again with the run so far.
  if (IsCommand() && error != kDeviceTimeout) EndCommand(milliseconds(0));
  return error;
}

void PrinterPort::Push() {
  if (pdf_ || regular_ || fd_ < 0 || held_.empty()) return;
  size_t done = 0;
  if (WriteToPrinter(fd_, held_, done, milliseconds(0)) != 0) write_now_ = true;
  held_.erase(0, done);
  last_write_ = std::chrono::steady_clock::now();
}

int PrinterPort::EndCommand(milliseconds wait, const std::function<bool()>& give_up) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  held_.clear();
  if (command_ <= 0) return 0;
  const pid_t command = std::exchange(command_, -1);
  int status = 0;
  const int waited = WaitPrinterChildOrGiveUp(command, wait, status, give_up);
  if (waited > 0) return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : kDeviceFault;
  if (waited < 0) {
    StopPrinterChild(command, kCommandStop);
    return kPrinterEndGivenUp;
  }
  // Still running: it and what it started are stopped, and it is reaped.
  StopPrinterChild(command, kCommandStop);
  return kDeviceFault;
}

int PrinterPort::EndJob(const std::function<bool()>& give_up) {
  if (pdf_) return pdf_->EndJob(give_up);
  ForgetTaken();
  if (!IsCommand()) {
    if (fd_ < 0) return 0;
    size_t taken = 0;
    if (const int error = Flush(held_.size(), taken, device_wait_)) return error;
    ::close(fd_);
    fd_ = -1;
    return 0;
  }
  if (end_failed_ && fd_ < 0) {
    // The command failed at the last end of this run: it runs again with the whole run.
    if (const int error = StartCommand()) return error;
  } else if (fd_ >= 0) {
    size_t taken = 0;
    if (const int error = Flush(held_.size(), taken, device_wait_)) {
      if (error == kDeviceTimeout) return error;  // still running: the rest goes next time
      EndCommand(milliseconds(0));
      end_failed_ = true;
      return error;
    }
  }
  const int error = EndCommand(command_finish_, give_up);
  end_failed_ = error != 0 && error != kPrinterEndGivenUp;
  if (!end_failed_) run_.clear();
  return error;
}

void PrinterPort::Abandon() {
  if (pdf_) {
    pdf_->Abandon();
    return;
  }
  // What the outputs left held goes as far as the printer takes it now.
  bool stalled = IsCommand() && has_taken_;
  if (fd_ >= 0 && !held_.empty()) {
    size_t taken = 0;
    stalled = Flush(held_.size(), taken, milliseconds(0)) != 0 || stalled;
  }
  held_.clear();
  ForgetTaken();
  run_.clear();
  end_failed_ = false;
  if (IsCommand()) {
    // A command that stopped taking bytes is not waited for.
    EndCommand(stalled ? milliseconds(0) : command_finish_);
  } else if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace unitprof
