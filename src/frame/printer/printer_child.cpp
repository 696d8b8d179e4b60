// Printer children: started in process groups of their own, listed until reaped, so that
// every way out of the program can stop them.
#include "frame/printer/printer_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include "frame/run_error.h"

extern char** environ;

namespace unitprof {
namespace {

using std::chrono::milliseconds;

// The children still running. Lock-free atomics, so that a signal handler can read them.
constexpr int kMaxChildren = 16;
std::atomic<pid_t> children[kMaxChildren];

void Remember(pid_t pid) {
  for (auto& slot : children) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, pid)) return;
  }
}

void Forget(pid_t pid) {
  for (auto& slot : children) {
    pid_t expected = pid;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

// Async-signal-safe sleep.
void Nap(long nanoseconds) {
  timespec nap{0, nanoseconds};
  while (nanosleep(&nap, &nap) != 0 && errno == EINTR) {
  }
}

}  // namespace

pid_t StartPrinterChild(const char* path, const char* const argv[], int input_fd, int output_fd,
                        int& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
  if (output_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // What it says would spoil the screen.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigfillset(&defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  // Signals are held while the child starts, so that a signal handler never misses it.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, path, &actions, &attributes, const_cast<char* const*>(argv), environ);
  if (spawned == 0) Remember(pid);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    error = spawned;
    return -1;
  }
  return pid;
}

pid_t StartPrinterCommand(const std::string& command, int& input_fd, int& error) {
  int pipe_fds[2];
  // Only the program's end does not block; the command reads as commands do.
  error = kDeviceFault;
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  if (fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK) != 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return -1;
  }
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  int spawn_error = 0;
  const pid_t pid = StartPrinterChild("/bin/sh", argv, pipe_fds[0], -1, spawn_error);
  ::close(pipe_fds[0]);
  if (pid < 0) {
    ::close(pipe_fds[1]);
    if (spawn_error == ENOENT) error = kDeviceUnavailable;
    return -1;
  }
  error = 0;
  input_fd = pipe_fds[1];
  return pid;
}

bool WaitPrinterChild(pid_t pid, milliseconds wait, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const pid_t reaped = waitpid(pid, &status, WNOHANG);
    if (reaped == pid || (reaped < 0 && errno != EINTR)) {
      if (reaped != pid) status = 0;
      Forget(pid);
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
}

int WaitPrinterChildOrGiveUp(pid_t pid, milliseconds wait, int& status,
                             const std::function<bool()>& give_up) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    const milliseconds step = give_up ? std::min(left, kPrinterGiveUpCheck) : left;
    if (WaitPrinterChild(pid, std::max(step, milliseconds(0)), status)) return 1;
    if (give_up && give_up()) return -1;
    if (std::chrono::steady_clock::now() >= deadline) return 0;
  }
}

void StopPrinterChild(pid_t pid, milliseconds grace) {
  int status = 0;
  ::kill(-pid, SIGTERM);
  if (WaitPrinterChild(pid, grace, status)) return;
  ::kill(-pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Forget(pid);
}

void StopAllPrinterChildren() {
  const int saved_errno = errno;
  for (auto& slot : children) {
    const pid_t pid = slot.load();
    if (pid > 0) ::kill(-pid, SIGTERM);
  }
  // A short grace for all of them together, then whatever is left is killed.
  for (int tick = 0; tick < 20; ++tick) {
    bool running = false;
    for (auto& slot : children) {
      const pid_t pid = slot.load();
      if (pid <= 0) continue;
      int status = 0;
      const pid_t reaped = waitpid(pid, &status, WNOHANG);
      if (reaped == pid || (reaped < 0 && errno != EINTR)) {
        slot.store(0);
      } else {
        running = true;
      }
    }
    if (!running) break;
    Nap(10'000'000);
  }
  for (auto& slot : children) {
    const pid_t pid = slot.exchange(0);
    if (pid <= 0) continue;
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  errno = saved_errno;
}

}  // namespace unitprof
