// The real program killed at random moments of its start-up, many times: whenever the signal
// comes (before the terminal is taken, while the terminal is asked whether it takes UTF-8,
// while ncurses starts, on the menu) the terminal is left in the modes it had, and a screen
// switched to the alternate one is switched back. Killed on the menu, it gives the terminal
// back its whole screen as the scroll region, at the size the terminal has then.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "pty_program.h"
#include "small_suite.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

using testing::PtyProgram;

using testing::DemoSuite;

constexpr int kKillsPerShard = 40;

// Each shard is a test of its own, so that ctest runs them side by side.
class StartupKills : public ::testing::TestWithParam<int> {};

TEST_P(StartupKills, LeaveTheTerminalAsItWas) {
  DemoSuite suite;
  ASSERT_TRUE(suite.made);
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const int signals[] = {SIGTERM, SIGHUP, SIGINT};
  for (int kill_number = 0; kill_number < kKillsPerShard; ++kill_number) {
    // Mostly the C locale, where the program asks a terminal that never answers whether it
    // takes UTF-8 and waits for the answer; else UTF-8, where start-up takes milliseconds.
    const bool asks = random() % 4 != 0;
    const int delay_ms = static_cast<int>(random() % (asks ? 400 : 40));
    const int signal = signals[random() % 3];
    SCOPED_TRACE(std::string(asks ? "LANG=C" : "LANG=C.UTF-8") + ", signal " +
                 std::to_string(signal) + " after " + std::to_string(delay_ms) + " ms");
    PtyProgram program({UNITPROF_BINARY}, {.env = {{"SUITE_CONTEXT", suite.folder + "/SUITE.CTX"},
                                                   {"SUITE_SOUND", "off"},
                                                   {"LANG", asks ? "C" : "C.UTF-8"}},
                                           .directory = suite.folder});
    ASSERT_TRUE(program.ok());
    program.Drain(delay_ms);
    kill(program.pid(), signal);
    int status = -1;
    ASSERT_TRUE(program.WaitForExit(status, 10));
    EXPECT_EQ(status, 128 + signal);
    EXPECT_EQ(program.Modes(), program.ModesAtStart());
    const std::string& output = program.Output();
    const size_t alternate_on = output.rfind("\033[?1049h");
    if (alternate_on != std::string::npos) {
      const size_t alternate_off = output.rfind("\033[?1049l");
      EXPECT_TRUE(alternate_off != std::string::npos && alternate_off > alternate_on);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, StartupKills, ::testing::Range(0, 4));

// Reads the program's output until `text` shows after `from`, for at most ten seconds.
bool DrainUntil(PtyProgram& program, const std::string& text, size_t from = 0) {
  for (int waited = 0; waited < 10000; waited += 50) {
    if (program.Output().find(text, from) != std::string::npos) return true;
    program.Drain(50);
  }
  return false;
}

// The echo of a print run scrolls in a region of rows 1 to 24; a program ended between the
// painter's two region changes would leave that region to the shell, so the way out sets
// the whole screen (xterm-256color: CSI 1;rows r) just before leaving the alternate screen,
// with only a fresh line on the bottom row between (for a terminal that does not carry out
// the alternate screen, mosh's: the shell goes on below the program's last screen).
TEST(LeavingTheTerminal, SetsTheScrollRegionToTheWholeScreen) {
  DemoSuite suite;
  ASSERT_TRUE(suite.made);
  for (const int rows : {25, 30}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    PtyProgram program({UNITPROF_BINARY}, {.env = {{"SUITE_CONTEXT", suite.folder + "/SUITE.CTX"},
                                                   {"SUITE_SOUND", "off"},
                                                   {"LANG", "C.UTF-8"}},
                                           .directory = suite.folder});
    ASSERT_TRUE(program.ok());
    ASSERT_TRUE(DrainUntil(program, "Main Menu")) << program.Output();
    if (rows != 25) {
      // The menu is painted again at the new size.
      const size_t before = program.Output().size();
      program.Resize(rows, 80);
      ASSERT_TRUE(DrainUntil(program, "Main Menu", before)) << program.Output();
    }
    kill(program.pid(), SIGTERM);
    int status = -1;
    ASSERT_TRUE(program.WaitForExit(status, 10));
    EXPECT_EQ(status, 128 + SIGTERM);
    const std::string& output = program.Output();
    const size_t left = output.rfind("\033[?1049l");
    ASSERT_NE(left, std::string::npos);
    const std::string reset =
        "\033[1;" + std::to_string(rows) + "r\033[" + std::to_string(rows) + ";1H\r\n";
    EXPECT_EQ(output.rfind(reset, left), left - reset.size())
        << "before leaving: " << ::testing::PrintToString(output.substr(left > 40 ? left - 40 : 0));
  }
}

}  // namespace
}  // namespace unitprof
