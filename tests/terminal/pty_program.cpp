// The pseudo-terminal harness: openpty, a child in its own session, the master side read here.
#include "pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace unitprof::testing {
namespace {

using Clock = std::chrono::steady_clock;

int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

// The environment of the parent with `env` set over it, `unset` left out and the locale left
// to LANG.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& env,
    const std::vector<std::string>& unset) {
  std::vector<std::pair<std::string, std::string>> settings = {{"TERM", "xterm-256color"}};
  for (const auto& [name, value] : env) {
    bool replaced = false;
    for (auto& setting : settings) {
      if (setting.first == name) {
        setting.second = value;
        replaced = true;
      }
    }
    if (!replaced) settings.emplace_back(name, value);
  }
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool dropped = name == "LC_ALL" || name == "LC_CTYPE";
    for (const std::string& left_out : unset) dropped = dropped || left_out == name;
    for (const auto& setting : settings) dropped = dropped || setting.first == name;
    if (!dropped) result.push_back(text);
  }
  for (const auto& [name, value] : settings) result.push_back(name + "=" + value);
  return result;
}

}  // namespace

PtyProgram::PtyProgram(const std::vector<std::string>& command, const PtyOptions& options) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  modes_at_start_ = Modes();

  std::vector<std::string> environment = ChildEnvironment(options.env, options.unset);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // Signals wait until the child has set its dispositions: one sent at once is not lost to
  // a disposition the test itself inherited (SIGHUP ignored under nohup).
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    if (slave > STDERR_FILENO) close(slave);
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    for (int signal : options.ignored_signals) ::signal(signal, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  close(slave);
}

PtyProgram::~PtyProgram() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

std::string PtyProgram::Modes() const {
  termios modes{};
  if (master_ < 0 || tcgetattr(master_, &modes) != 0) return "unreadable";
  char text[32];
  std::string result;
  for (tcflag_t flags : {modes.c_iflag, modes.c_oflag, modes.c_cflag, modes.c_lflag}) {
    std::snprintf(text, sizeof text, "%x:", static_cast<unsigned>(flags));
    result += text;
  }
  for (size_t i = 0; i < NCCS; ++i) {
    std::snprintf(text, sizeof text, i + 1 < NCCS ? "%x:" : "%x", modes.c_cc[i]);
    result += text;
  }
  return result;
}

void PtyProgram::Drain(int milliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || master_ < 0) return;
    pollfd output{master_, POLLIN, 0};
    if (poll(&output, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // Every slave descriptor is closed (the program has ended): nothing more to read.
      pollfd none{-1, 0, 0};
      poll(&none, 0, static_cast<int>(left < 5 ? left : 5));
    }
  }
}

void PtyProgram::Type(const std::string& bytes) {
  size_t done = 0;
  while (master_ >= 0 && done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

bool PtyProgram::DrainUntil(const std::string& text, size_t from, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  for (;;) {
    if (output_.size() > from && output_.find(text, from) != std::string::npos) return true;
    if (Clock::now() >= deadline) return false;
    Drain(20);
  }
}

void PtyProgram::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProgram::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

bool PtyProgram::WaitForExit(int& status, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  while (pid_ > 0 && !reaped_) {
    int wait_status = 0;
    const pid_t done = waitpid(pid_, &wait_status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      status = StatusOf(wait_status);
      break;
    }
    if (Clock::now() >= deadline) return false;
    if (master_ >= 0) {
      Drain(5);
    } else {
      usleep(5000);
    }
  }
  // What it wrote last (its way out) may still be on its way: read to the end of it (EIO,
  // once no descriptor of the terminal's other side is open), for a second at most.
  const auto last_deadline = Clock::now() + std::chrono::seconds(1);
  while (reaped_ && master_ >= 0 && Clock::now() < last_deadline) {
    pollfd output{master_, POLLIN, 0};
    if (poll(&output, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  return reaped_;
}

}  // namespace unitprof::testing
