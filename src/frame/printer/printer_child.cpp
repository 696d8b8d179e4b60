// Printer children: started in process groups of their own, remembered until the group is
// empty, so that every way out of the program can stop them and what they started.
#include "frame/printer/printer_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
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

// A remembered group: its id (its leader's pid; kReserved while a child is being started,
// 0 when the slot is free), and whether its leader has been reaped, after which whatever else
// of the group ends is reaped as it is found. Lock-free atomics, so that a signal handler can
// read them.
struct Group {
  std::atomic<pid_t> id{0};
  std::atomic<bool> leader_reaped{false};
};
constexpr int kMaxChildren = 64;
constexpr pid_t kReserved = -1;
Group groups[kMaxChildren];

// How long a group sent SIGKILL is waited for before it is left remembered (a process stuck in
// the kernel dies only when it comes out of it), and the pause between looks.
constexpr long kKillWaitNs = 5'000'000'000;
constexpr long kNapNs = 5'000'000;
// The grace StopAllPrinterChildren gives all groups together.
constexpr long kStopAllGraceNs = 200'000'000;

// Whether this program is the subreaper of its children's orphans.
std::atomic<bool> subreaper{false};

// Async-signal-safe sleep.
void Nap(long nanoseconds) {
  timespec nap{0, nanoseconds};
  while (nanosleep(&nap, &nap) != 0 && errno == EINTR) {
  }
}

long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000L + now.tv_nsec;
}

Group* GroupOf(pid_t id) {
  for (Group& group : groups) {
    if (group.id.load() == id) return &group;
  }
  return nullptr;
}

// Reaps whatever of group `id` has ended, its leader included; true when nothing is left in
// it. A process of the group whose parent has ended is this program's child (the program is
// the subreaper), so every process of the group is reaped here once it ends.
// Async-signal-safe.
bool ReapGroup(pid_t id) {
  for (;;) {
    int status = 0;
    const pid_t reaped = waitpid(-id, &status, WNOHANG);
    if (reaped > 0) continue;
    if (reaped == 0) return false;  // a child of this program still runs in it
    if (errno == EINTR) continue;
    break;  // ECHILD: no child of this program is in it
  }
  return kill(-id, 0) != 0 && errno == ESRCH;
}

// The slot is freed once its group is empty: from then on its id may be another's.
void ForgetIfEmpty(Group& group) {
  pid_t id = group.id.load();
  if (id <= 0 || !group.leader_reaped.load() || !ReapGroup(id)) return;
  group.leader_reaped = false;
  group.id.compare_exchange_strong(id, 0);
}

// A free slot for a child about to start, or nullptr when every one holds a group that still
// has something running.
Group* Reserve() {
  for (int pass = 0; pass < 2; ++pass) {
    for (Group& group : groups) {
      pid_t free = 0;
      if (group.id.compare_exchange_strong(free, kReserved)) return &group;
    }
    for (Group& group : groups) ForgetIfEmpty(group);
  }
  return nullptr;
}

// Waits up to `wait_ns` until group `id` is empty; true when it is. Async-signal-safe.
bool WaitUntilEmpty(pid_t id, long wait_ns) {
  const long deadline = NowNs() + wait_ns;
  for (;;) {
    if (ReapGroup(id)) return true;
    if (NowNs() >= deadline) return false;
    Nap(kNapNs);
  }
}

void Signal(pid_t id, int signal) {
  ::kill(-id, signal);
  if (signal == SIGTERM) ::kill(-id, SIGCONT);  // a stopped process takes SIGTERM only so
}

}  // namespace

pid_t StartPrinterChild(const char* path, const char* const argv[], int input_fd, int output_fd,
                        int& error) {
  // What a command starts and leaves behind is this program's to reap, and to stop.
  if (!subreaper.load()) subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  Group* group = Reserve();
  if (group == nullptr) {
    error = EAGAIN;
    return -1;
  }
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
  group->leader_reaped = false;
  group->id = spawned == 0 ? pid : 0;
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
    if (spawn_error == ENOENT || spawn_error == EAGAIN) error = kDeviceUnavailable;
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
      if (Group* group = GroupOf(pid)) {
        group->leader_reaped = true;
        ForgetIfEmpty(*group);
      }
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
}

int WaitPrinterChildAsking(pid_t pid, milliseconds wait, int& status,
                           const PrinterWaitCheck& check) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    const milliseconds step = check ? std::min(left, kPrinterWaitStep) : left;
    if (WaitPrinterChild(pid, std::max(step, milliseconds(0)), status)) return 1;
    if (check) {
      const PrinterWait answer = check();
      if (answer == PrinterWait::kGiveUp) return -1;
      if (answer == PrinterWait::kPause) return -2;
    }
    if (std::chrono::steady_clock::now() >= deadline) return 0;
  }
}

void StopPrinterChild(pid_t pid, milliseconds grace) {
  Group* group = GroupOf(pid);
  Signal(pid, SIGTERM);
  const bool ended = WaitUntilEmpty(pid, std::chrono::nanoseconds(grace).count());
  if (!ended) Signal(pid, SIGKILL);
  if (ended || WaitUntilEmpty(pid, kKillWaitNs)) {
    if (group != nullptr) {
      group->leader_reaped = false;
      group->id = 0;
    }
  } else if (group != nullptr) {
    group->leader_reaped = true;  // reaped, if it has ended; what is left is stopped at the end
  }
}

void StopAllPrinterChildren() {
  const int saved_errno = errno;
  for (Group& group : groups) {
    if (const pid_t id = group.id.load(); id > 0) Signal(id, SIGTERM);
  }
  // A short grace for all of them together, then SIGKILL to every group not yet empty.
  const long deadline = NowNs() + kStopAllGraceNs;
  for (;;) {
    bool running = false;
    for (Group& group : groups) {
      const pid_t id = group.id.load();
      if (id > 0 && !ReapGroup(id)) running = true;
    }
    if (!running || NowNs() >= deadline) break;
    Nap(kNapNs);
  }
  for (Group& group : groups) {
    const pid_t id = group.id.load();
    if (id <= 0) continue;
    if (!ReapGroup(id)) {
      Signal(id, SIGKILL);
      if (!WaitUntilEmpty(id, kKillWaitNs)) continue;  // stays remembered
    }
    group.leader_reaped = false;
    group.id = 0;
  }
  errno = saved_errno;
}

void LetGoOfPrinterOrphans() {
  if (subreaper.exchange(false)) prctl(PR_SET_CHILD_SUBREAPER, 0);
}

int RememberedPrinterGroups() {
  int count = 0;
  for (Group& group : groups) {
    if (group.id.load() > 0) ++count;
  }
  return count;
}

}  // namespace unitprof
