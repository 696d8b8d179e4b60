// The printer's children: stopped with everything they started, SIGKILL to the whole group
// after the grace whatever its leader did, the group waited for until it is empty, and never a
// child left unremembered.
#include "frame/printer/printer_child.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tmux_session.h"

namespace unitprof {
namespace {

using std::chrono::milliseconds;
using testing::ProcessIn;
using testing::ProcessRuns;

// A printer command whose own child ignores SIGTERM, notes its pid in `pid_file` and lives on;
// `leader` is what the command itself does then.
pid_t StartWithStubbornChild(const std::string& pid_file, const std::string& leader, int& input) {
  int error = 0;
  const pid_t pid =
      StartPrinterCommand("sh -c 'trap \"\" TERM; echo $$ > " + pid_file + ".new; mv " + pid_file +
                              ".new " + pid_file + "; while :; do sleep 1; done' & " + leader,
                          input, error);
  EXPECT_GT(pid, 0) << error;
  return pid;
}

int WaitForPidIn(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ProcessIn(path) <= 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  return ProcessIn(path);
}

// Gone altogether: not even a zombie waiting for its reaper.
bool Gone(int pid) {
  return !std::filesystem::exists("/proc/" + std::to_string(pid));
}

class PrinterChildTest : public ::testing::Test {
 protected:
  PrinterChildTest() {
    char pattern[] = "/tmp/unitprof-children-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::signal(SIGPIPE, SIG_IGN);
  }
  ~PrinterChildTest() override {
    StopAllPrinterChildren();
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// Whether the command's leader ends at SIGTERM or ignores it too, its child that ignores
// SIGTERM is killed with the group after the grace, and is gone when the stop returns.
TEST_F(PrinterChildTest, StopKillsTheWholeGroupAfterTheGraceAndWaitsUntilItIsEmpty) {
  for (const std::string leader : {"wait", "trap '' TERM; wait"}) {
    SCOPED_TRACE(leader);
    const std::string pid_file = Path("child" + std::to_string(leader.size()));
    int input = -1;
    const pid_t pid = StartWithStubbornChild(pid_file, leader, input);
    const int child = WaitForPidIn(pid_file);
    ASSERT_GT(child, 0);
    const auto start = std::chrono::steady_clock::now();
    StopPrinterChild(pid, milliseconds(300));
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(300));
    EXPECT_TRUE(Gone(child)) << "the child that ignores SIGTERM lives on";
    EXPECT_TRUE(Gone(pid));
    EXPECT_EQ(RememberedPrinterGroups(), 0);
    close(input);
  }
}

// A group that ends at SIGTERM is not waited for to the end of the grace.
TEST_F(PrinterChildTest, AGroupThatEndsAtSigtermIsNotWaitedForLonger) {
  int input = -1;
  int error = 0;
  const pid_t pid = StartPrinterCommand("sleep 100 & sleep 100 & wait", input, error);
  ASSERT_GT(pid, 0);
  const auto start = std::chrono::steady_clock::now();
  StopPrinterChild(pid, std::chrono::seconds(30));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_EQ(RememberedPrinterGroups(), 0);
  close(input);
}

// The program's ways out stop every group, and what each one started, even a process that
// ignores SIGTERM; a command that has ended well but left a process running stays remembered
// until then.
TEST_F(PrinterChildTest, StopAllKillsEveryGroupWithWhatItStarted) {
  std::vector<int> children;
  std::vector<int> inputs;
  for (int n = 0; n < 3; ++n) {
    const std::string pid_file = Path("child" + std::to_string(n));
    int input = -1;
    const pid_t pid = StartWithStubbornChild(pid_file, n == 0 ? "exit 0" : "wait", input);
    inputs.push_back(input);
    children.push_back(WaitForPidIn(pid_file));
    ASSERT_GT(children.back(), 0);
    if (n == 0) {
      int status = -1;
      ASSERT_TRUE(WaitPrinterChild(pid, std::chrono::seconds(10), status));
      EXPECT_EQ(status, 0);
    }
  }
  EXPECT_EQ(RememberedPrinterGroups(), 3);
  StopAllPrinterChildren();
  for (const int child : children) EXPECT_TRUE(Gone(child)) << child;
  EXPECT_EQ(RememberedPrinterGroups(), 0);
  for (const int input : inputs) close(input);
}

// More children than the list holds: the one that cannot be remembered is not started, and
// every one started is stopped at the end.
TEST_F(PrinterChildTest, NoChildIsLeftUnremembered) {
  std::vector<pid_t> started;
  std::vector<int> inputs;
  int refused = 0;
  for (int n = 0; n < 70; ++n) {
    int input = -1;
    int error = 0;
    const pid_t pid = StartPrinterCommand("exec sleep 100", input, error);
    if (pid < 0) {
      EXPECT_EQ(error, 68);  // device unavailable: the printer prompt
      ++refused;
      continue;
    }
    started.push_back(pid);
    inputs.push_back(input);
  }
  EXPECT_GT(refused, 0);
  EXPECT_EQ(RememberedPrinterGroups(), static_cast<int>(started.size()));
  StopAllPrinterChildren();
  for (const pid_t pid : started) EXPECT_TRUE(Gone(pid)) << pid;
  for (const int input : inputs) close(input);
  // Once they are gone, there is room again.
  int input = -1;
  int error = 0;
  const pid_t pid = StartPrinterCommand("exit 0", input, error);
  EXPECT_GT(pid, 0);
  int status = 0;
  EXPECT_TRUE(WaitPrinterChild(pid, std::chrono::seconds(10), status));
  EXPECT_EQ(RememberedPrinterGroups(), 0);
  close(input);
}

}  // namespace
}  // namespace unitprof
