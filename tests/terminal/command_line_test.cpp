// The program's command line: -h and --help print the help, --version the version, and
// anything else is refused with the help on stderr and status 2, before the suite is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tmux_session.h"

namespace unitprof {
namespace {

using testing::RunProgram;

TEST(CommandLine, HelpAndVersionPrintAndEnd) {
  std::string help;
  std::string error;
  ASSERT_EQ(RunProgram({UNITPROF_BINARY, "--help"}, &help, &error), 0);
  EXPECT_EQ(error, "");
  EXPECT_EQ(help.rfind("Usage: unitprof [-h | --help | --version]\n", 0), 0u) << help;
  for (const char* named : {"SUITE_CONTEXT", "SUITE_PRINTER", "pdf:|command", "SUITE_SOUND",
                            "SUITE_PALETTE", "PAPERSIZE", "ESCDELAY", "unitprof(1)"}) {
    EXPECT_NE(help.find(named), std::string::npos) << named;
  }
  std::string short_help;
  EXPECT_EQ(RunProgram({UNITPROF_BINARY, "-h"}, &short_help, &error), 0);
  EXPECT_EQ(short_help, help);

  std::string version;
  EXPECT_EQ(RunProgram({UNITPROF_BINARY, "--version"}, &version, &error), 0);
  EXPECT_EQ(version.rfind("unitprof ", 0), 0u) << version;
}

TEST(CommandLine, RefusesAnythingElseWithStatus2) {
  std::string help;
  ASSERT_EQ(RunProgram({UNITPROF_BINARY, "--help"}, &help), 0);
  struct Case {
    std::vector<std::string> argv;
    std::string refused;
  };
  for (const Case& c :
       {Case{{"-x"}, "-x"}, Case{{"--helps"}, "--helps"}, Case{{"-h", "-h"}, "-h"},
        Case{{"--version", "now"}, "--version"}, Case{{"SUITE.CTX"}, "SUITE.CTX"}}) {
    std::vector<std::string> argv = {UNITPROF_BINARY};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    std::string output;
    std::string error;
    // Refused before SUITE_CONTEXT is looked at: it is not set here.
    EXPECT_EQ(RunProgram(argv, &output, &error, {{"SUITE_CONTEXT", ""}}), 2) << c.refused;
    EXPECT_EQ(output, "");
    EXPECT_EQ(error, "unitprof: unexpected argument '" + c.refused + "'\n" + help) << c.refused;
  }
}

}  // namespace
}  // namespace unitprof
