// Ctrl+S at start: in the C locale the program asks the terminal whether it takes UTF-8, and
// a Ctrl+S typed then (or before) must not stop its output, so flow control goes off before
// the question; the terminal gets it back when the program ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <string>

#include "pty_program.h"
#include "small_suite.h"

namespace unitprof {
namespace {

using testing::PtyProgram;
using testing::SuiteFolder;

// The input flags of PtyProgram::Modes() (its first field, in hex).
tcflag_t InputFlags(const std::string& modes) {
  return static_cast<tcflag_t>(std::stoul(modes.substr(0, modes.find(':')), nullptr, 16));
}

struct CtrlSCase {
  const char* name;
  bool after_question;  // typed once the question is out, else at once
};
void PrintTo(const CtrlSCase& c, std::ostream* out) {
  *out << c.name;
}

class CtrlSAtStart : public ::testing::TestWithParam<CtrlSCase> {};

TEST_P(CtrlSAtStart, DoesNotFreezeTheProgram) {
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  testing::WriteSmallSuite(suite, {"F1", "F2"});
  PtyProgram program(
      {UNITPROF_BINARY},
      {.env = {{"SUITE_CONTEXT", suite.File("SUITE.CTX")}, {"SUITE_SOUND", "off"}, {"LANG", "C"}},
       .directory = suite.path()});
  ASSERT_TRUE(program.ok());
  ASSERT_NE(InputFlags(program.ModesAtStart()) & IXON, 0u) << program.ModesAtStart();
  // The question is the cursor's place (ESC [ 6 n); nobody answers it.
  if (GetParam().after_question) {
    ASSERT_TRUE(program.DrainUntil("\033[6n")) << program.Output();
  }
  program.Type("\x13");
  ASSERT_TRUE(program.DrainUntil("Main Menu")) << ::testing::PrintToString(program.Output());
  EXPECT_EQ(InputFlags(program.Modes()) & (IXON | IXOFF), 0u) << program.Modes();

  kill(program.pid(), SIGTERM);
  int status = -1;
  ASSERT_TRUE(program.WaitForExit(status, 10));
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(program.Modes(), program.ModesAtStart());
}

INSTANTIATE_TEST_SUITE_P(Moments, CtrlSAtStart,
                         ::testing::Values(CtrlSCase{"BeforeTheQuestion", false},
                                           CtrlSCase{"WhileTheQuestionWaits", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace unitprof
