// The printer as a file, a device or a command fed through a pipe.
#include "frame/printer/printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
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
// printing. A device or command starts with small pieces, twice as large each time it takes
// one at once: one that cannot keep up is found out before the program runs far ahead of it.
constexpr size_t kWritePiece = 64 * 1024;
constexpr size_t kFirstDevicePiece = 4096;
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
                   const PrinterWaitCheck& check) {
  using Clock = std::chrono::steady_clock;
  // Asked every step while the printer is slow, whether it waits or takes a little at a time.
  Clock::time_point next_check = Clock::now() + kPrinterWaitStep;
  const auto ask = [&]() -> int {
    if (!check || Clock::now() < next_check) return 0;
    next_check = Clock::now() + kPrinterWaitStep;
    const PrinterWait answer = check();
    if (answer == PrinterWait::kGiveUp) return kPrinterEndGivenUp;
    if (answer == PrinterWait::kPause) return kPrinterPortPaused;
    return 0;
  };
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      if (done == bytes.size()) break;
      if (const int answer = ask()) return answer;
      continue;
    }
    if (n == 0) return kDeviceFault;  // a write that takes nothing, and says nothing
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return PrinterWriteError(errno);
    // Full: wait for room, up to the limit without progress.
    const auto deadline = Clock::now() + wait;
    for (;;) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return kDeviceTimeout;
      const milliseconds step = check ? std::min(left, kPrinterWaitStep) : left;
      pollfd room{fd, POLLOUT, 0};
      const int ready = ::poll(&room, 1, static_cast<int>(step.count()) + 1);
      if (ready < 0 && errno != EINTR) return PrinterWriteError(errno);
      if (const int answer = ask()) return answer;
      if (ready > 0) break;  // room, or an error the next write reports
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
  slow_ = false;
  if (!IsCommand()) {
    // Not blocking: a device that takes no bytes is waited for up to the limit in Write (a
    // FIFO with no reader is unavailable rather than waited for forever). Regular files
    // ignore the flag.
    fd_ = ::open(destination_.c_str(),
                 O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd_ < 0) return PrinterOpenError(errno);
    struct stat info {};
    regular_ = fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    piece_ = regular_ ? kWritePiece : kFirstDevicePiece;
    return 0;
  }
  regular_ = false;
  piece_ = kFirstDevicePiece;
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
  input_closed_ = false;
  // A command started again within a run (its first one failed) gets the run so far first,
  // written as any held bytes are, so that it sees the whole run once.
  held_ = run_;
  write_now_ = true;
  return 0;
}

int PrinterPort::Flush(size_t own_from, size_t& taken, bool& kept, milliseconds wait,
                       const PrinterWaitCheck& check) {
  taken = 0;
  kept = false;
  last_write_ = std::chrono::steady_clock::now();
  size_t done = 0;
  const int error = WriteToPrinter(fd_, held_, done, wait, check);
  write_now_ = error != 0 && error != kPrinterPortPaused;
  if (error == 0) {
    if (held_.size() >= piece_) piece_ = std::min(2 * piece_, kWritePiece);
    held_.clear();
    return 0;
  }
  if (error == kPrinterPortPaused || error == kPrinterEndGivenUp) {
    slow_ = true;
    held_.erase(0, done);
    return error;
  }
  if (error == kDeviceTimeout) slow_ = true;
  if (regular_) {
    // A file gives back what this write put in it: the held bytes are written again next time.
    struct stat info {};
    const bool cut =
        done == 0 || (fstat(fd_, &info) == 0 && info.st_size >= static_cast<off_t>(done) &&
                      ftruncate(fd_, info.st_size - static_cast<off_t>(done)) == 0);
    if (cut) {
      held_.resize(own_from);
      return error;
    }
  }
  // A device or command keeps what it took, and so does a file that could not be cut back.
  kept = true;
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

int PrinterPort::Send(std::string_view bytes, const PrinterWaitCheck& check) {
  if (pdf_) return pdf_->Send(bytes);
  // After N at the end of a run whose command has all of it: nothing more can go to it.
  if (input_closed_) return 0;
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
  // full says so at once; every output to a printer found slow; enough for a large write; or
  // a device or command that has waited a while for its bytes.
  const bool due = write_now_ || slow_ || held_.size() >= piece_ ||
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
  bool kept = false;
  int error = Flush(own_from, taken, kept, may_wait ? device_wait_ : milliseconds(0), check);
  // Paused for a key: the output is taken, its rest held for the next write.
  if (error == kPrinterPortPaused || error == kPrinterEndGivenUp) error = 0;
  if (error == 0) {
    if (IsCommand()) run_.append(bytes);
    return 0;
  }
  if (kept && (!IsCommand() || error == kDeviceTimeout)) {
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
  if (pdf_ || regular_ || fd_ < 0 || held_.empty() || input_closed_) return;
  size_t done = 0;
  if (WriteToPrinter(fd_, held_, done, milliseconds(0)) != 0) write_now_ = true;
  held_.erase(0, done);
  last_write_ = std::chrono::steady_clock::now();
}

void PrinterPort::DropHeld() {
  if (pdf_) return;  // a PDF holds the run by design: it is printed as far as it went
  // The run kept for a command started again is what the printer was given.
  if (IsCommand()) run_.resize(run_.size() - std::min(run_.size(), held_.size()));
  held_.clear();
  ForgetTaken();
}

int PrinterPort::WaitDrained(const PrinterWaitCheck& check) {
  using Clock = std::chrono::steady_clock;
  int queued = 0;
  int last = -1;
  Clock::time_point deadline{};
  for (;;) {
    // A pipe says how much it holds; anything else is taken as drained.
    if (::ioctl(fd_, FIONREAD, &queued) != 0 || queued <= 0) return 0;
    // A command that has exited reads no more: its exit tells the rest.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(command_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == command_) {
      return 0;
    }
    const Clock::time_point now = Clock::now();
    if (queued != last) {
      last = queued;
      deadline = now + device_wait_;
    } else if (now >= deadline) {
      return kDeviceTimeout;
    }
    std::this_thread::sleep_for(
        std::min(std::chrono::duration_cast<milliseconds>(deadline - now), kPrinterWaitStep));
    if (check) {
      const PrinterWait answer = check();
      if (answer == PrinterWait::kGiveUp) return kPrinterEndGivenUp;
      if (answer == PrinterWait::kPause) return kPrinterPortPaused;
    }
  }
}

int PrinterPort::EndCommand(milliseconds wait, const PrinterWaitCheck& check) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  held_.clear();
  if (command_ <= 0) {
    input_closed_ = false;
    return 0;
  }
  if (!input_closed_) {
    input_closed_ = true;
    finish_by_ = std::chrono::steady_clock::now() + wait;
  }
  const auto left = std::max(
      std::chrono::duration_cast<milliseconds>(finish_by_ - std::chrono::steady_clock::now()),
      milliseconds(0));
  int status = 0;
  const int waited = WaitPrinterChildAsking(command_, left, status, check);
  if (waited == -2) return kPrinterPortPaused;  // still running; taken up again next time
  const pid_t command = std::exchange(command_, -1);
  input_closed_ = false;
  if (waited > 0) return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : kDeviceFault;
  // Given up, or still running: it and what it started are stopped, and reaped.
  StopPrinterChild(command, kCommandStop);
  return waited < 0 ? kPrinterEndGivenUp : kDeviceFault;
}

int PrinterPort::EndJob(const PrinterWaitCheck& check) {
  if (pdf_) return pdf_->EndJob(check);
  ForgetTaken();
  size_t taken = 0;
  bool kept = false;
  if (!IsCommand()) {
    if (fd_ < 0) return 0;
    if (const int error = Flush(held_.size(), taken, kept, device_wait_, check)) {
      if (error == kPrinterEndGivenUp) Abandon();
      return error;
    }
    // What close says is the run's end too (a late write error of a network file system);
    // the descriptor is gone either way.
    const int closed = ::close(std::exchange(fd_, -1));
    slow_ = false;
    return closed == 0 || errno == EINTR ? 0 : PrinterWriteError(errno);
  }
  if (!input_closed_) {
    if (end_failed_ && fd_ < 0) {
      // The command failed at the last end of this run: it runs again with the whole run.
      if (const int error = StartCommand()) return error;
    }
    if (fd_ >= 0) {
      int error = Flush(held_.size(), taken, kept, device_wait_, check);
      // The pipe taken by the command before its input ends: the wait for its end then
      // counts from when it has the whole run.
      if (error == 0) error = WaitDrained(check);
      if (error == kPrinterPortPaused || error == kDeviceTimeout) return error;
      if (error == kPrinterEndGivenUp) {
        EndCommand(milliseconds(0));
        run_.clear();
        end_failed_ = false;
        slow_ = false;
        return error;
      }
      if (error != 0) {
        EndCommand(milliseconds(0));
        end_failed_ = true;
        return error;
      }
    }
  }
  const int error = EndCommand(command_finish_, check);
  if (error == kPrinterPortPaused) return error;
  end_failed_ = error != 0 && error != kPrinterEndGivenUp;
  if (!end_failed_) run_.clear();
  slow_ = false;
  return error;
}

void PrinterPort::Abandon(const PrinterWaitCheck& check) {
  if (pdf_) {
    pdf_->Abandon(check);
    return;
  }
  // What the outputs left held goes as far as the printer takes it now.
  bool stalled = IsCommand() && has_taken_;
  if (fd_ >= 0 && !held_.empty() && !input_closed_) {
    size_t taken = 0;
    bool kept = false;
    stalled = Flush(held_.size(), taken, kept, milliseconds(0)) != 0 || stalled;
  }
  held_.clear();
  ForgetTaken();
  run_.clear();
  end_failed_ = false;
  slow_ = false;
  if (IsCommand()) {
    // A command that stopped taking bytes is not waited for; Esc gives the wait up.
    const PrinterWaitCheck no_pause = [&check] {
      const PrinterWait answer = check ? check() : PrinterWait::kGoOn;
      return answer == PrinterWait::kPause ? PrinterWait::kGoOn : answer;
    };
    EndCommand(stalled ? milliseconds(0) : command_finish_, no_pause);
  } else if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace unitprof
