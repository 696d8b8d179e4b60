// Signal handlers that restore the terminal, and the self-pipe that wakes the key wait.
#include "frame/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace unitprof::terminal_signals {
namespace {

// Signals whose default ends the program: the terminal is restored first.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV,  SIGBUS,
                                  SIGFPE,  SIGILL,  SIGABRT, SIGTRAP, SIGSYS,   SIGXCPU,
                                  SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM};
constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE};
constexpr int kMaxSignal = 65;
constexpr size_t kMaxBytes = 1024;

// The one terminal's state, reachable from the handlers.
struct Bytes {
  char text[kMaxBytes];
  size_t length;
};
int tty_fd = -1;
termios original_modes;
termios program_modes;
Bytes leave_bytes;
Bytes enter_bytes;
volatile sig_atomic_t holding = 0;  // the program holds the terminal
sig_atomic_t events = 0;            // read and cleared atomically
int wake_pipe[2] = {-1, -1};
struct sigaction found[kMaxSignal];
bool installed[kMaxSignal];

void WriteAll(const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.length) {
    const ssize_t n = write(tty_fd, bytes.text + done, bytes.length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

void Wake(unsigned event) {
  __atomic_fetch_or(&events, static_cast<sig_atomic_t>(event), __ATOMIC_SEQ_CST);
  if (wake_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &byte, 1);
  }
}

void SetDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

// Dies of `signal` the default way, as the program would have without the handler.
void DieOf(int signal) {
  SetDisposition(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}

void OnEndingSignal(int signal) {
  const int saved_errno = errno;
  Leave();
  DieOf(signal);
  errno = saved_errno;
}

void OnStop(int signal) {
  const int saved_errno = errno;
  const bool held = holding != 0;
  Leave();
  DieOf(signal);  // stops here until continued
  SetDisposition(signal, OnStop);
  if (held) {
    Enter();
    Wake(kResumed);
  }
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  // Stopped by a signal that cannot be caught: the shell may have reset the modes.
  if (holding != 0) {
    Enter();
    Wake(kResumed);
  }
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  Wake(kResized);
  errno = saved_errno;
}

void Catch(int signal, void (*handler)(int)) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0) return;
  if (current.sa_handler == SIG_IGN && signal != SIGPIPE && signal != SIGCONT) return;
  found[signal] = current;
  installed[signal] = true;
  SetDisposition(signal, handler);
}

void CopyBytes(Bytes& to, const std::string& from) {
  to.length = std::min(from.size(), kMaxBytes);
  std::memcpy(to.text, from.data(), to.length);
}

}  // namespace

bool Install() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  for (int signal : kEndingSignals) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_DFL) Catch(signal, OnEndingSignal);
  }
  Catch(SIGTSTP, OnStop);
  Catch(SIGCONT, OnContinue);
  Catch(SIGWINCH, OnResize);
  Catch(SIGPIPE, SIG_IGN);
  return true;
}

void Uninstall() {
  for (int signal = 1; signal < kMaxSignal; ++signal) {
    if (!installed[signal]) continue;
    sigaction(signal, &found[signal], nullptr);
    installed[signal] = false;
  }
}

void SetModes(int tty, const termios& original, const termios& program, const std::string& leave,
              const std::string& enter) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  tty_fd = tty;
  original_modes = original;
  program_modes = program;
  CopyBytes(leave_bytes, leave);
  CopyBytes(enter_bytes, enter);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void Leave() {
  if (holding == 0) return;
  holding = 0;
  WriteAll(leave_bytes);
  tcsetattr(tty_fd, TCSADRAIN, &original_modes);
}

void Enter() {
  if (tty_fd < 0) return;
  tcsetattr(tty_fd, TCSADRAIN, &program_modes);
  WriteAll(enter_bytes);
  holding = 1;
}

void Hold() {
  holding = 1;
}

int WakeFd() {
  return wake_pipe[0];
}

unsigned TakeEvents() {
  char drain[64];
  while (read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
  // An exchange, so that no event a handler adds in between is lost.
  return static_cast<unsigned>(__atomic_exchange_n(&events, 0, __ATOMIC_SEQ_CST));
}

}  // namespace unitprof::terminal_signals
