// A real hand-off carries the suite on: the program it starts sees the same context file and
// the two shared channels still open. Runs the built unitprof on a pseudo terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "suite_context_demo.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;

// The build folder: this binary is tests/unitprof_tests in it, next to unitprof and tools/.
fs::path BuildFolder() {
  return fs::canonical("/proc/self/exe").parent_path().parent_path();
}

// A program running on an 80 x 25 pseudo terminal, and everything it wrote to it.
class TerminalRun {
 public:
  TerminalRun(const fs::path& program, const fs::path& folder,
              const std::vector<std::pair<std::string, std::string>>& environment) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      close_range(3, ~0U, 0);  // a clean start, as the suite's first program has
      if (chdir(folder.c_str()) != 0) _exit(126);
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~TerminalRun() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& output() const { return output_; }
  void Type(const std::string& keys) {
    EXPECT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads the terminal until `done` holds, the program ends or `seconds` have passed; true
  // when `done` held.
  bool ReadUntil(const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline || !Drain(100)) return done();
    }
    return true;
  }
  // Reads until `text` shows in what the terminal got after byte `from`; true when it did.
  bool WaitFor(const std::string& text, size_t from, int seconds) {
    return ReadUntil([&] { return output_.find(text, from) != std::string::npos; }, seconds);
  }
  // Waits for the program (and whatever it handed off to) to end; its wait status, or -1
  // when it had to be killed after `seconds`.
  int Finish(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      Drain(50);
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return status;
      }
    }
    return -1;
  }

 private:
  // One poll of up to `ms`; false once the terminal has closed (the program ended).
  bool Drain(int ms) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, ms) <= 0) return true;
    char chunk[4096];
    const ssize_t got = read(master_, chunk, sizeof chunk);
    if (got <= 0) return false;
    output_.append(chunk, static_cast<size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool exited_ = false;
  std::string output_;
};

TEST(SuiteHandOff, TheProgramHandedToSeesTheSameContextAndTheChannelsStillOpen) {
  const fs::path unitprof = BuildFolder() / "unitprof";
  const fs::path probe = BuildFolder() / "tools" / "handoff_probe";
  ASSERT_TRUE(fs::exists(unitprof) && fs::exists(probe))
      << "build the whole project first (unitprof and tools/handoff_probe)";

  TempDir dir;
  const fs::path suite = dir.path() / "suite";
  std::string error;
  ASSERT_TRUE(WriteDemoSuite(suite.string(), error)) << error;
  // Another program's value the context must carry, with bytes this program would refuse.
  const fs::path context_file = suite / kDemoContextFile;
  testing::WriteFile(context_file.string(),
                     ReadFile(context_file.string()) + "LedgerBanner= \\q \xE2\x82\xAC \r\n");
  const std::string context_before = ReadFile(context_file.string());
  fs::copy_file(probe, suite / "MENU.EXE");
  const fs::path report = suite / "report";
  fs::create_directory(report);

  TerminalRun run(unitprof, suite,
                  {{"SUITE_CONTEXT", context_file.string()},
                   {"SUITE_PROBE_REPORT", report.string()},
                   {"SUITE_PRINTER", (suite / "PRINTER.TXT").string()},
                   {"SUITE_SOUND", "off"},
                   {"TERM", "xterm"}});
  ASSERT_TRUE(run.started());
  const bool menu_shown = run.WaitFor("Profile Menu", 0, 15);
  ASSERT_TRUE(menu_shown) << "no profile menu; the terminal showed:\n" << run.output();

  run.Type("\x1b");  // Esc: back to the main menu, here the probe
  run.ReadUntil([&] { return fs::exists(report / "descriptors"); }, 15);
  const int status = run.Finish(10);
  ASSERT_TRUE(fs::exists(report / "descriptors")) << "the probe never ran:\n" << run.output();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_EQ(ReadFile((report / "context-path").string()), context_file.string());
  EXPECT_EQ(ReadFile((report / "context").string()), context_before);
  EXPECT_EQ(ReadFile(context_file.string()), context_before);

  // Channels 1 and 2 arrive open, read only; the program's own files were closed first and
  // nothing else of it is left open.
  const std::string descriptors = ReadFile((report / "descriptors").string());
  std::istringstream lines(descriptors);
  std::vector<std::string> inherited;
  std::string fd, access, inherit, target;
  while (lines >> fd >> access >> inherit && std::getline(lines >> std::ws, target)) {
    if (inherit == "inherit") inherited.push_back(access + " " + target);
  }
  std::vector<std::string> expected = {"r " + fs::canonical(suite / kDemoOccupantFile).string(),
                                       "r " + fs::canonical(suite / kDemoTermFile).string()};
  std::sort(inherited.begin(), inherited.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(inherited, expected) << descriptors;
}

TEST(SuiteHandOff, TheDemoGoesFromTheProfileMenuToTheMainMenuAndBack) {
  const fs::path build = BuildFolder();
  for (const char* program : {"unitprof", "tools/standin_menu", "tools/standin_restart"}) {
    ASSERT_TRUE(fs::exists(build / program)) << "build the whole project first: " << program;
  }
  TempDir dir;
  const fs::path suite = dir.path() / "suite";
  std::string error;
  ASSERT_TRUE(WriteDemoSuite(suite.string(), error)) << error;
  // The demo folder as ./demo lays it out.
  fs::copy_file(build / "unitprof", suite / "unitprof");
  fs::copy_file(build / "tools/standin_menu", suite / "MENU.EXE");
  fs::copy_file(build / "tools/standin_restart", suite / "START.EXE");

  TerminalRun run(suite / "unitprof", suite,
                  {{"SUITE_CONTEXT", (suite / kDemoContextFile).string()},
                   {"SUITE_PRINTER", (suite / "PRINTER.TXT").string()},
                   {"SUITE_SOUND", "off"},
                   {"TERM", "xterm"}});
  ASSERT_TRUE(run.started());
  const bool menu_shown = run.WaitFor("Unit Profile Menu", 0, 15);
  ASSERT_TRUE(menu_shown) << run.output();
  // The first start creates the program's own files.
  EXPECT_TRUE(fs::exists(suite / "DATA/UPROF.DAT"));
  EXPECT_TRUE(fs::exists(suite / "DATA/UNITDS.DAT"));

  size_t seen = run.output().size();
  run.Type("\x1b");
  ASSERT_TRUE(run.WaitFor("P - Unit profiles", seen, 15)) << run.output().substr(seen);
  EXPECT_NE(run.output().find("Esc - Leave the suite", seen), std::string::npos);
  EXPECT_NE(run.output().find("Harbourside Gardens Estate", seen), std::string::npos);

  seen = run.output().size();
  run.Type("p");
  ASSERT_TRUE(run.WaitFor("Unit Profile Menu", seen, 15)) << run.output().substr(seen);

  seen = run.output().size();
  run.Type("\x1b");
  ASSERT_TRUE(run.WaitFor("P - Unit profiles", seen, 15)) << run.output().substr(seen);
  run.Type("\x1b");
  const int status = run.Finish(10);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(SuiteHandOff, FiftyRoundsThroughAMenuThatKeepsWhatItInheritsLeaveNoMoreDescriptorsOpen) {
  const fs::path build = BuildFolder();
  for (const char* program : {"unitprof", "tools/keep_inherited_menu"}) {
    ASSERT_TRUE(fs::exists(build / program)) << "build the whole project first: " << program;
  }
  constexpr int kRounds = 50;
  TempDir dir;
  const fs::path suite = dir.path() / "suite";
  std::string error;
  ASSERT_TRUE(WriteDemoSuite(suite.string(), error)) << error;
  fs::copy_file(build / "unitprof", suite / "unitprof");
  fs::copy_file(build / "tools/keep_inherited_menu", suite / "MENU.EXE");
  const fs::path report = suite / "rounds";

  TerminalRun run(suite / "unitprof", suite,
                  {{"SUITE_CONTEXT", (suite / kDemoContextFile).string()},
                   {"SUITE_ROUNDS_REPORT", report.string()},
                   {"SUITE_ROUNDS", std::to_string(kRounds)},
                   {"SUITE_SOUND", "off"},
                   {"LC_ALL", "C.UTF-8"},
                   {"TERM", "xterm"}});
  ASSERT_TRUE(run.started());
  size_t seen = 0;
  for (int round = 1; round <= kRounds; ++round) {
    ASSERT_TRUE(run.WaitFor("Unit Profile Menu", seen, 15)) << "round " << round << ":\n"
                                                            << run.output().substr(seen);
    seen = run.output().size();
    run.Type("\x1b");  // to the main menu, which starts the profiles again
  }
  const int status = run.Finish(15);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // What the main menu was handed each time: the two shared channels, and nothing more.
  std::istringstream lines(ReadFile(report.string()));
  std::vector<int> counts;
  for (int count = 0; lines >> count;) counts.push_back(count);
  ASSERT_EQ(counts.size(), static_cast<size_t>(kRounds));
  EXPECT_EQ(counts, std::vector<int>(kRounds, 2));
}

}  // namespace
}  // namespace unitprof
