// Signal handlers that restore the terminal, and the self-pipe that wakes the key wait.
#include "frame/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "frame/files.h"
#include "frame/printer/printer_child.h"

namespace unitprof::terminal_signals {
namespace {

// Signals whose default ends the program: the terminal is restored first.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV,  SIGBUS,
                                  SIGFPE,  SIGILL,  SIGABRT, SIGTRAP, SIGSYS,   SIGXCPU,
                                  SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM};
// Signals sent from outside that end or stop the program.
constexpr int kOutsideSignals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2,
                                   SIGALRM, SIGXCPU, SIGVTALRM, SIGXFSZ, SIGTSTP, SIGCONT};
constexpr int kMaxSignal = 65;
constexpr size_t kMaxBytes = 1024;

// The one terminal's state, reachable from the handlers.
struct Bytes {
  char text[kMaxBytes];
  size_t length;
};
int tty_fd = -1;
termios original_modes;
termios current_modes;  // as the program last set them, before it holds the screen
termios program_modes;
Bytes leave_bytes;
Bytes enter_bytes;
volatile sig_atomic_t armed = 0;    // the original modes are to be put back
volatile sig_atomic_t holding = 0;  // the program holds the screen (leave bytes to send)
sig_atomic_t events = 0;            // read and cleared atomically
int wake_pipe[2] = {-1, -1};
struct sigaction found[kMaxSignal];
bool installed[kMaxSignal];

void WriteAll(const Bytes& bytes) {
  WriteWhole(tty_fd, std::string_view(bytes.text, bytes.length));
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
  // A printer command still running ends with the program, with what it started.
  StopAllPrinterChildren();
  Leave();
  DieOf(signal);
  errno = saved_errno;
}

// After a stop: the screen taken again, or (still starting) the modes set before it.
void Resume(bool held, bool was_armed) {
  if (held) {
    Enter();
    Wake(kResumed);
  } else if (was_armed) {
    tcsetattr(tty_fd, TCSADRAIN, &current_modes);
    armed = 1;
  }
}

void OnStop(int signal) {
  const int saved_errno = errno;
  const bool held = holding != 0;
  const bool was_armed = armed != 0;
  Leave();
  DieOf(signal);  // stops here until continued
  SetDisposition(signal, OnStop);
  Resume(held, was_armed);
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  // Stopped by a signal that cannot be caught: the shell may have reset the modes.
  if (armed != 0) Resume(holding != 0, true);
  errno = saved_errno;
}

// Runs `change` with every signal held, so that no handler sees it half done.
template <typename Change>
void Unsignalled(Change change) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  change();
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void OnResize(int) {
  const int saved_errno = errno;
  Wake(kResized);
  errno = saved_errno;
}

// `only_default`: a signal that already has a handler of its own keeps it.
void Catch(int signal, void (*handler)(int), bool only_default = false) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0) return;
  if (only_default && current.sa_handler != SIG_DFL) return;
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
  for (int signal : kEndingSignals) Catch(signal, OnEndingSignal, true);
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

void Arm(int tty, const termios& original) {
  Unsignalled([&] {
    tty_fd = tty;
    original_modes = original;
    current_modes = original;
    armed = 1;
  });
}

bool SetTerminalModes(const termios& modes, int when) {
  int result = 0;
  int error = 0;
  Unsignalled([&] {
    result = tcsetattr(tty_fd, when, &modes);
    error = errno;
    if (result == 0) current_modes = modes;
  });
  errno = error;
  return result == 0;
}

void SetScreen(const termios& program, const std::string& leave, const std::string& enter) {
  Unsignalled([&] {
    program_modes = program;
    CopyBytes(leave_bytes, leave);
    CopyBytes(enter_bytes, enter);
  });
}

void Leave() {
  if (holding != 0) {
    holding = 0;
    WriteAll(leave_bytes);
  }
  if (armed != 0) {
    armed = 0;
    tcsetattr(tty_fd, TCSADRAIN, &original_modes);
  }
}

void Enter() {
  if (tty_fd < 0) return;
  tcsetattr(tty_fd, TCSADRAIN, &program_modes);
  WriteAll(enter_bytes);
  armed = 1;
  holding = 1;
}

void Hold() {
  holding = 1;
}

int WakeFd() {
  return wake_pipe[0];
}

OutsideSignalsHeld::OutsideSignalsHeld() {
  sigset_t outside;
  sigemptyset(&outside);
  for (int signal : kOutsideSignals) sigaddset(&outside, signal);
  sigprocmask(SIG_BLOCK, &outside, &previous_);
}

OutsideSignalsHeld::~OutsideSignalsHeld() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

unsigned TakeEvents() {
  char drain[64];
  while (read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
  // An exchange, so that no event a handler adds in between is lost.
  return static_cast<unsigned>(__atomic_exchange_n(&events, 0, __ATOMIC_SEQ_CST));
}

}  // namespace unitprof::terminal_signals
