// Test support: a tmpfs folder remounted read only, and the rerun of a test in a user and
// mount namespace of its own where the user may not mount.
#include "support/read_only_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace unitprof::testing {
namespace {

// Set in the rerun's environment: there, a failure to mount is final.
constexpr char kInOwnNamespace[] = "UNITPROF_OWN_MOUNT_NAMESPACE";

// Writes `text` to the file `path` (for the id maps); false when refused.
bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// In the forked child: the namespace, the maps, then the test alone. Never returns.
[[noreturn]] void EnterNamespaceAndRun(const std::string& uid_map, const std::string& gid_map,
                                       std::vector<char*>& argv, int output) {
  dup2(output, STDOUT_FILENO);
  dup2(output, STDERR_FILENO);
  auto give_up = [](const char* step) {
    const std::string text = std::string("no user and mount namespace here (") + step + ": " +
                             std::strerror(errno) + ")\n";
    [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
    _exit(125);
  };
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) give_up("unshare");
  if (!WriteProcFile("/proc/self/setgroups", "deny")) give_up("setgroups");
  if (!WriteProcFile("/proc/self/uid_map", uid_map)) give_up("uid_map");
  if (!WriteProcFile("/proc/self/gid_map", gid_map)) give_up("gid_map");
  // Mounts made here stay here.
  mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
  execv(argv[0], argv.data());
  give_up("exec");
  _exit(125);
}

}  // namespace

ReadOnlyFolder::ReadOnlyFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "unitprof-readonly-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    why_ = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  path_ = pattern;
  if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") != 0) {
    why_ = std::string("mounting a tmpfs is not permitted here: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

ReadOnlyFolder::~ReadOnlyFolder() {
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  if (!path_.empty()) rmdir(path_.c_str());
}

bool ReadOnlyFolder::MakeReadOnly() {
  if (mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
            nullptr) != 0) {
    why_ = std::string("remounting read only failed: ") + std::strerror(errno);
    return false;
  }
  return true;
}

Rerun RerunInOwnMountNamespace(std::string& report) {
  if (geteuid() == 0 || std::getenv(kInOwnNamespace) != nullptr) return Rerun::kNotPossible;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) return Rerun::kNotPossible;
  // Everything the child needs is made before the fork.
  std::error_code error;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error) return Rerun::kNotPossible;
  std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::string color = "--gtest_color=no";
  std::string exe = self;
  std::vector<char*> argv = {exe.data(), filter.data(), color.data(), nullptr};
  const std::string uid_map = "0 " + std::to_string(geteuid()) + " 1";
  const std::string gid_map = "0 " + std::to_string(getegid()) + " 1";
  // tmux keeps its sockets under /tmp/tmux-UID: the rerun's uid 0 gets a folder of its own.
  std::string tmux_folder =
      (std::filesystem::temp_directory_path() / "unitprof-rerun-tmux-XXXXXX").string();
  if (mkdtemp(tmux_folder.data()) == nullptr) return Rerun::kNotPossible;
  setenv(kInOwnNamespace, "1", 1);
  const char* tmux_before = std::getenv("TMUX_TMPDIR");
  const std::string tmux_saved = tmux_before == nullptr ? "" : tmux_before;
  setenv("TMUX_TMPDIR", tmux_folder.c_str(), 1);

  int pipe_fds[2];
  pid_t child = -1;
  if (pipe2(pipe_fds, O_CLOEXEC) == 0) {
    child = fork();
    if (child == 0) EnterNamespaceAndRun(uid_map, gid_map, argv, pipe_fds[1]);
    close(pipe_fds[1]);
  }
  unsetenv(kInOwnNamespace);
  if (tmux_before == nullptr) {
    unsetenv("TMUX_TMPDIR");
  } else {
    setenv("TMUX_TMPDIR", tmux_saved.c_str(), 1);
  }
  if (child < 0) {
    std::filesystem::remove_all(tmux_folder, error);
    return Rerun::kNotPossible;
  }
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  std::filesystem::remove_all(tmux_folder, error);
  report = output;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 125) return Rerun::kSkipped;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Rerun::kFailed;
  if (output.find("[  SKIPPED ]") != std::string::npos) return Rerun::kSkipped;
  // A filter that matched nothing passes too: one test must have run.
  if (output.find("[  PASSED  ] 1 test.") == std::string::npos) return Rerun::kFailed;
  return Rerun::kPassed;
}

}  // namespace unitprof::testing
