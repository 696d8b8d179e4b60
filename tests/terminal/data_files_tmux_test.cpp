// The real program in a real terminal with odd data files: something else in a data file's
// place gives the data-file message and the menu, a read-only data folder opens, and the
// disk message lets the user back to the menu with Esc; no wait burns CPU.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "small_suite.h"
#include "support/read_only_folder.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

namespace fs = std::filesystem;
using testing::ReadOnlyFolder;
using testing::RunProgram;
using testing::TmuxSession;

using testing::DemoSuite;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string SevenCaptions() {
  std::string file;
  for (int i = 1; i <= 7; ++i) file += "Caption " + std::to_string(i) + "\r\n";
  return file;
}

// User and system time of process `pid` so far, in clock ticks.
long CpuTicks(int pid) {
  const std::string stat = testing::ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
  }
  return ticks;
}

// The CPU ticks the program in `tmux` uses in half a second of waiting for a key.
long TicksWhileWaiting(TmuxSession& tmux) {
  const int pid = tmux.ProgramPid();
  const long before = CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return CpuTicks(pid) - before;
}

TmuxSession StartIn(const DemoSuite& suite) {
  return TmuxSession({UNITPROF_BINARY},
                     {.env = {{"SUITE_CONTEXT", suite.Context()}, {"SUITE_SOUND", "off"}},
                      .directory = suite.folder});
}

TEST(DataFilesInTerminal, SomethingElseInADataFilesPlaceGivesTheMessageAndTheMenu) {
  struct Case {
    const char* name;
    const char* what;
    void (*make)(const std::string& path);
  };
  const std::vector<Case> cases = {
      {"UPROF.DAT", "FIFO",
       [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
      {"UNITDS.DAT", "FIFO",
       [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
      {"UPROF.DAT", "link to /dev/zero",
       [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " a " + c.what);
    DemoSuite suite;
    ASSERT_TRUE(suite.made);
    fs::create_directories(suite.folder + "/DATA");
    fs::remove(suite.Data(c.name));  // the demo's own file makes way for the odd one
    c.make(suite.Data(c.name));
    const auto type_before = fs::symlink_status(suite.Data(c.name)).type();
    TmuxSession tmux = StartIn(suite);
    ASSERT_TRUE(tmux.ok());
    ASSERT_TRUE(tmux.WaitForText(std::string(" Program cannot locate data file DATA/") + c.name))
        << tmux.Screen();
    EXPECT_LE(TicksWhileWaiting(tmux), 2);  // the pause, which a key ends early
    tmux.SendKeys({"x"});
    ASSERT_TRUE(tmux.WaitForText("Unit Profile Menu")) << tmux.Screen();
    EXPECT_LE(TicksWhileWaiting(tmux), 2);  // the menu's key wait
    EXPECT_EQ(fs::symlink_status(suite.Data(c.name)).type(), type_before);
  }
}

TEST(DataFilesInTerminal, AReadOnlyDataFolderOpensAndTheDiskMessageLetsEscBackToTheMenu) {
  for (const bool with_record_file : {true, false}) {
    SCOPED_TRACE(with_record_file ? "UNITDS.DAT there" : "UNITDS.DAT missing");
    ReadOnlyFolder folder;
    UNITPROF_NEEDS_MOUNTED(folder);  // the rerun runs both cases
    Spit(folder.File("UPROF.DAT"), SevenCaptions());
    if (with_record_file) Spit(folder.File("UNITDS.DAT"), std::string(522, 'R'));
    ASSERT_TRUE(folder.MakeReadOnly()) << folder.why();
    DemoSuite suite;
    ASSERT_TRUE(suite.made);
    std::string context = Slurp(suite.Context());
    const auto at = context.find("DataPath=DATA/");
    ASSERT_NE(at, std::string::npos);
    context.replace(at, 14, "DataPath=" + folder.path() + "/");
    Spit(suite.Context(), context);

    TmuxSession tmux = StartIn(suite);
    ASSERT_TRUE(tmux.ok());
    if (with_record_file) {
      ASSERT_TRUE(tmux.WaitForText("Unit Profile Menu")) << tmux.Screen();
      EXPECT_EQ(tmux.Row(25), "");
      continue;
    }
    // The record file cannot be created: the disk message, again after a key, until Esc.
    const std::string message = "Disk is write protected, press any key to continue.";
    ASSERT_TRUE(tmux.WaitForText(message)) << tmux.Screen();
    EXPECT_LE(TicksWhileWaiting(tmux), 2);
    tmux.SendKeys({"a"});
    ASSERT_TRUE(tmux.WaitForText(message)) << tmux.Screen();
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitForText("Unit Profile Menu")) << tmux.Screen();
    EXPECT_EQ(tmux.Row(25), "");
    EXPECT_FALSE(fs::exists(folder.File("UNITDS.DAT")));
  }
}

}  // namespace
}  // namespace unitprof
