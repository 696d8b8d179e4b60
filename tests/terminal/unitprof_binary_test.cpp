// The real program over the terminal backend: refused without a terminal, shown in tmux
// under the TERM values users have, the terminal given back when it is ended from outside, and
// no program left running when its terminal goes away.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pty_program.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

using testing::RunProgram;
using testing::TmuxSession;

// A demo suite in a fresh folder.
struct DemoSuite {
  DemoSuite() {
    char pattern[] = "/tmp/unitprof-binary-XXXXXX";
    folder = mkdtemp(pattern);
    std::string output;
    made = RunProgram({MAKE_DEMO_SUITE, folder + "/suite"}, &output) == 0;
    folder += "/suite";
  }
  ~DemoSuite() { std::filesystem::remove_all(std::filesystem::path(folder).parent_path()); }
  std::string Context() const { return folder + "/SUITE.CTX"; }
  std::string folder;
  bool made = false;
};

TEST(UnitprofBinary, RefusesToStartWithoutATerminal) {
  DemoSuite suite;
  ASSERT_TRUE(suite.made);
  std::string output;
  std::string error;
  EXPECT_EQ(RunProgram({UNITPROF_BINARY}, &output, &error, {{"SUITE_CONTEXT", suite.Context()}}),
            2);
  EXPECT_EQ(error, "unitprof: must be started on a terminal (stdin and stdout).\n");
  EXPECT_EQ(output, "");
}

TEST(UnitprofBinary, ShowsItsMenuAndGivesTheTerminalBackOnSigterm) {
  for (const char* term : {"xterm-256color", "screen-256color", "tmux-256color"}) {
    SCOPED_TRACE(term);
    DemoSuite suite;
    ASSERT_TRUE(suite.made);
    TmuxSession tmux(
        {"sh", "-c", "\"$@\"; echo \"exit=$?\"; stty -a; sleep 60", "sh", UNITPROF_BINARY},
        {.term = term,
         .env = {{"SUITE_CONTEXT", suite.Context()}, {"SUITE_SOUND", "off"}},
         .directory = suite.folder});
    ASSERT_TRUE(tmux.ok());
    ASSERT_TRUE(tmux.WaitForText("Profile Menu")) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("║"), std::string::npos) << tmux.Screen();
    EXPECT_EQ(tmux.Query("#{alternate_on}"), "1");
    const int pid = testing::ChildPid(tmux.ProgramPid());
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    ASSERT_TRUE(tmux.WaitForText("exit=143")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitForText("speed")) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find(" icanon "), std::string::npos) << tmux.Screen();
    EXPECT_EQ(tmux.Query("#{alternate_on},#{cursor_flag}"), "0,1");
  }
}

// A terminal closed under the program ends it as a hang-up does, also when SIGHUP is ignored
// (started under nohup), and also while it shows the too-small notice, where it reads no keys.
TEST(UnitprofBinary, EndsWhenItsTerminalCloses) {
  DemoSuite suite;
  ASSERT_TRUE(suite.made);
  struct Case {
    bool notice;
    bool hangup_ignored;
    const char* shown;  // what the program shows before the terminal closes
  };
  for (const Case& c : {Case{true, false, "at least 80 x 25"}, Case{true, true, "at least 80 x 25"},
                        Case{false, true, "Profile Menu"}}) {
    SCOPED_TRACE(std::string(c.shown) + (c.hangup_ignored ? ", SIGHUP ignored" : ""));
    testing::PtyOptions options{.rows = c.notice ? 20 : 25,
                                .columns = c.notice ? 60 : 80,
                                .env = {{"SUITE_CONTEXT", suite.Context()}, {"SUITE_SOUND", "off"}},
                                .directory = suite.folder};
    if (c.hangup_ignored) options.ignored_signals = {SIGHUP};
    testing::PtyProgram program({UNITPROF_BINARY}, options);
    ASSERT_TRUE(program.ok());
    for (int waited = 0; waited < 100 && program.Output().find(c.shown) == std::string::npos;
         ++waited) {
      program.Drain(100);
    }
    ASSERT_NE(program.Output().find(c.shown), std::string::npos) << program.Output();
    program.CloseMaster();
    int status = -1;
    ASSERT_TRUE(program.WaitForExit(status, 5)) << "still running without its terminal";
    EXPECT_EQ(status, 128 + SIGHUP);
  }
}

}  // namespace
}  // namespace unitprof
