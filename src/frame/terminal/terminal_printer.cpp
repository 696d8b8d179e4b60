// The printer as a file, a device or a command fed through a pipe.
#include "frame/terminal/terminal_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "frame/run_error.h"
#include "frame/terminal/terminal_pdf_printer.h"

extern char** environ;

namespace unitprof {
namespace {

// How long the end of a print run waits for the printer command to finish.
constexpr auto kCommandFinish = std::chrono::seconds(10);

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

PrinterPort::PrinterPort(std::string destination) : destination_(std::move(destination)) {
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
    fd_ = ::open(destination_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    return fd_ < 0 ? PrinterOpenError(errno) : 0;
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return kDeviceFault;
  // The command reads the pipe; what it writes would spoil the screen, so it goes nowhere.
  // It gets none of the program's files and the default signal dispositions.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigfillset(&defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const std::string command = destination_.substr(1);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipe_fds[0]);
  if (spawned != 0) {
    ::close(pipe_fds[1]);
    return spawned == ENOENT ? kDeviceUnavailable : kDeviceFault;
  }
  fd_ = pipe_fds[1];
  command_ = pid;
  return 0;
}

int PrinterPort::Send(std::string_view bytes) {
  if (pdf_) return pdf_->Send(bytes);
  if (fd_ < 0) {
    if (const int error = Open()) return error;
  }
  if (command_ > 0 && waitpid(command_, nullptr, WNOHANG) == command_) {
    command_ = -1;  // it has exited: it reads no more
    EndCommand();
    return kDeviceFault;
  }
  struct stat info {};
  const bool regular = !IsCommand() && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n >= 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    const int error = PrinterWriteError(errno);
    if (regular) {
      [[maybe_unused]] const int cut = ftruncate(fd_, info.st_size);
    }
    if (IsCommand()) EndCommand();
    return error;
  }
  return 0;
}

void PrinterPort::EndCommand() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (command_ <= 0) return;
  const auto deadline = std::chrono::steady_clock::now() + kCommandFinish;
  while (waitpid(command_, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  command_ = -1;
}

int PrinterPort::EndJob() {
  if (pdf_) return pdf_->EndJob();
  if (IsCommand()) {
    EndCommand();
  } else if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  return 0;
}

void PrinterPort::Abandon() {
  if (pdf_) {
    pdf_->Abandon();
  } else {
    EndJob();
  }
}

}  // namespace unitprof
