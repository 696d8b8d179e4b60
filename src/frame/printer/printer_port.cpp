// The printer as a file, a device or a command fed through a pipe.
#include "frame/printer/printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

PrinterPort::PrinterPort(std::string destination, milliseconds device_wait,
                         milliseconds command_finish)
    : destination_(std::move(destination)),
      device_wait_(device_wait),
      command_finish_(command_finish) {
  if (destination_.starts_with(kPdfPrefix)) {
    pdf_ = std::make_unique<PdfPrinter>(destination_.substr(kPdfPrefix.size()));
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
  if (!IsCommand()) {
    // Not blocking: a device that takes no bytes is waited for up to the limit in Write (a
    // FIFO with no reader is unavailable rather than waited for forever). Regular files
    // ignore the flag.
    fd_ = ::open(destination_.c_str(),
                 O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    return fd_ < 0 ? PrinterOpenError(errno) : 0;
  }
  return StartCommand();
}

int PrinterPort::StartCommand() {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return kDeviceFault;
  // Only the program's end does not block; the command reads as commands do.
  if (fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK) != 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return kDeviceFault;
  }
  // The command reads the pipe; what it writes would spoil the screen, so it goes nowhere.
  // Its process group is its own, so that stopping it stops what it started too.
  const std::string command = destination_.substr(1);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  int spawn_error = 0;
  const pid_t pid = StartPrinterChild("/bin/sh", argv, pipe_fds[0], -1, spawn_error);
  ::close(pipe_fds[0]);
  if (pid < 0) {
    ::close(pipe_fds[1]);
    return spawn_error == ENOENT ? kDeviceUnavailable : kDeviceFault;
  }
  fd_ = pipe_fds[1];
  command_ = pid;
  // A command started again within a run (its first one failed) gets the run so far, so that
  // it sees the whole run once. If it fails on that, the next try starts afresh.
  size_t done = 0;
  if (const int error = Write(run_, done)) {
    EndCommand(milliseconds(0));
    return error;
  }
  return 0;
}

int PrinterPort::Write(std::string_view bytes, size_t& done) {
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n >= 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return PrinterWriteError(errno);
    // Full: wait for room, up to the limit without progress.
    const auto deadline = std::chrono::steady_clock::now() + device_wait_;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return kDeviceTimeout;
      pollfd room{fd_, POLLOUT, 0};
      const int ready = ::poll(&room, 1, static_cast<int>(left.count()) + 1);
      if (ready > 0) break;  // room, or an error the next write reports
      if (ready < 0 && errno != EINTR) return PrinterWriteError(errno);
    }
  }
  return 0;
}

void PrinterPort::ForgetTaken() {
  has_taken_ = false;
  taken_output_.clear();
  taken_ = 0;
}

int PrinterPort::Send(std::string_view bytes) {
  if (pdf_) return pdf_->Send(bytes);
  // Enter at the printer prompt sends the same bytes: what the printer took of them is not
  // printed twice. Anything else that comes instead leaves the rest unsent.
  size_t done = has_taken_ && bytes == taken_output_ ? taken_ : 0;
  ForgetTaken();
  if (end_failed_) {  // a new run, the last one given up
    end_failed_ = false;
    run_.clear();
  }
  int exit_status = 0;
  if (command_ > 0 && WaitPrinterChild(command_, milliseconds(0), exit_status)) {
    command_ = -1;  // it has exited: it reads no more
    EndCommand(milliseconds(0));
    return kDeviceFault;
  }
  if (fd_ < 0) {
    done = 0;
    if (const int error = Open()) return error;
  }
  struct stat info {};
  const bool regular = !IsCommand() && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
  const int error = Write(bytes, done);
  if (error == 0) {
    if (IsCommand()) run_.append(bytes);
    return 0;
  }
  if (regular) {
    [[maybe_unused]] const int cut = ftruncate(fd_, info.st_size);
  } else if (!IsCommand() || error == kDeviceTimeout) {
    has_taken_ = true;
    taken_output_.assign(bytes);
    taken_ = done;
  }
  // A command that stops reading may yet go on; one that failed otherwise is ended.
  if (IsCommand() && error != kDeviceTimeout) EndCommand(milliseconds(0));
  return error;
}

int PrinterPort::EndCommand(milliseconds wait) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (command_ <= 0) return 0;
  const pid_t command = std::exchange(command_, -1);
  int status = 0;
  if (WaitPrinterChild(command, wait, status)) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : kDeviceFault;
  }
  // Still running: it and what it started are stopped, and it is reaped.
  StopPrinterChild(command, kCommandStop);
  return kDeviceFault;
}

int PrinterPort::EndJob() {
  if (pdf_) return pdf_->EndJob();
  ForgetTaken();
  if (!IsCommand()) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return 0;
  }
  // The command failed at the last end of this run: it runs again with the whole run.
  if (end_failed_ && fd_ < 0) {
    if (const int error = StartCommand()) return error;
  }
  const int error = EndCommand(command_finish_);
  end_failed_ = error != 0;
  if (!end_failed_) run_.clear();
  return error;
}

void PrinterPort::Abandon() {
  if (pdf_) {
    pdf_->Abandon();
    return;
  }
  // A command that stopped taking bytes is not waited for.
  const bool stalled = IsCommand() && has_taken_;
  ForgetTaken();
  run_.clear();
  end_failed_ = false;
  if (IsCommand()) {
    EndCommand(stalled ? milliseconds(0) : command_finish_);
  } else if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace unitprof
