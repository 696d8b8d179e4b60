// The repeat sequence (REP, ESC [ n b) only in terminals known to carry it out: on a pty of
// the test's own that answers the start-up question as a given terminal does (or not at
// all), the bytes of the menu and of the review screen hold REP only in xterm and tmux, known
// by their variables or by the name they give. The question never holds start-up past its
// deadline, and the keys typed while it waits act once the menu shows.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "profiles/profile_record.h"
#include "pty_program.h"
#include "small_suite.h"

namespace unitprof {
namespace {

using testing::PtyOptions;
using testing::PtyProgram;
using testing::SuiteFolder;

constexpr char kQuestion[] = "\033[>0q\033[c";

// What a terminal answers to the question; nullptr: nothing (a pty, a terminal that is
// slow or answers nothing).
struct Terminal {
  const char* name;
  const char* term;
  std::vector<std::pair<std::string, std::string>> variables;
  const char* answer;
  bool asked;    // the question goes out
  bool repeats;  // REP is sent
};

void PrintTo(const Terminal& t, std::ostream* out) {
  *out << t.name;
}

const Terminal kTerminals[] = {
    {"NoAnswer", "xterm-256color", {}, nullptr, true, false},
    {"Mosh", "xterm-256color", {}, "\033[?62c", true, false},
    {"XtermJs", "xterm-256color", {}, "\033[?1;2c", true, false},
    {"ScreenWithXtermsEntry",
     "xterm-256color",
     {{"STY", "1.pts-0.host"}},
     "\033[?1;2c",
     true,
     false},
    {"XtermNamingItself",
     "xterm-256color",
     {},
     "\033P>|XTerm(388)\033\\\033[?64;1;2;6;22c",
     true,
     true},
    {"TmuxNamingItself", "xterm-256color", {}, "\033P>|tmux 3.3a\033\\\033[?1;2c", true, true},
    {"XtermByItsVariable",
     "xterm-256color",
     {{"XTERM_VERSION", "XTerm(388)"}},
     nullptr,
     false,
     true},
    {"TmuxByItsVariable",
     "xterm-256color",
     {{"TMUX", "/tmp/tmux-0/default,1,0"}},
     nullptr,
     false,
     true},
    {"ScreenEntryHasNoRep", "screen-256color", {}, nullptr, false, false},
};

// A suite of two flats, F1 with a profile, for the menu and the review screen.
struct Suite {
  Suite() {
    testing::WriteSmallSuite(folder, {"F1", "F2"});
    ProfileRecord stored = BlankProfile("F1");
    stored.Field(1) = "ABCDEF";
    stored.Field(2) = "some text";
    folder.Write("DATA/UNITDS.DAT", EncodeProfile(stored));
  }
  PtyOptions Options(const Terminal& terminal) const {
    PtyOptions options{.env = {{"SUITE_CONTEXT", folder.File("SUITE.CTX")},
                               {"SUITE_SOUND", "off"},
                               {"LANG", "C.UTF-8"},
                               {"TERM", terminal.term}},
                       .unset = {"XTERM_VERSION", "TMUX", "STY"},
                       .directory = folder.path()};
    for (const auto& variable : terminal.variables) options.env.push_back(variable);
    return options;
  }
  SuiteFolder folder;
};

bool HasRepeat(const std::string& bytes) {
  static const std::regex kRepeat("\033\\[[0-9]+b");
  return std::regex_search(bytes, kRepeat);
}

class RepeatSequence : public ::testing::TestWithParam<Terminal> {};

TEST_P(RepeatSequence, OnlyWhereTheTerminalIsKnownToCarryItOut) {
  const Terminal& terminal = GetParam();
  Suite suite;
  ASSERT_FALSE(suite.folder.path().empty());
  PtyProgram program({UNITPROF_BINARY}, suite.Options(terminal));
  ASSERT_TRUE(program.ok());
  if (terminal.asked) {
    ASSERT_TRUE(program.DrainUntil(kQuestion)) << ::testing::PrintToString(program.Output());
    if (terminal.answer != nullptr) program.Type(terminal.answer);
  }
  ASSERT_TRUE(program.DrainUntil("Main Menu")) << ::testing::PrintToString(program.Output());
  EXPECT_EQ(program.Output().find(kQuestion) != std::string::npos, terminal.asked);
  const size_t menu_end = program.Output().size();

  program.Type("1");
  ASSERT_TRUE(program.DrainUntil("Enter Flat number:", menu_end));
  program.Type("F1\r");
  ASSERT_TRUE(program.DrainUntil("to go down.", menu_end))
      << ::testing::PrintToString(program.Output().substr(menu_end));
  program.Drain(100);  // the rest of the review screen, its fields
  ASSERT_NE(program.Output().find("ABCDEF", menu_end), std::string::npos);

  const std::string menu = program.Output().substr(0, menu_end);
  const std::string review = program.Output().substr(menu_end);
  if (terminal.repeats) {
    // The review screen's dash leaders and its line of 80 dashes are repeated.
    EXPECT_TRUE(HasRepeat(review)) << ::testing::PrintToString(review);
  } else {
    EXPECT_FALSE(HasRepeat(menu)) << ::testing::PrintToString(menu);
    EXPECT_FALSE(HasRepeat(review)) << ::testing::PrintToString(review);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, RepeatSequence, ::testing::ValuesIn(kTerminals),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal that never answers holds start-up no longer than the deadline; one that
// answers, no longer than its answer takes.
TEST(StartUpQuestion, WaitsNoLongerThanItsDeadline) {
  struct Case {
    const char* answer;
    double at_most_seconds;  // from the question to the menu, with room for a loaded machine
  };
  for (const Case& c : {Case{nullptr, 3.0}, Case{"\033[?62c", 3.0}}) {
    SCOPED_TRACE(c.answer == nullptr ? "no answer" : "answered");
    Suite suite;
    PtyProgram program({UNITPROF_BINARY}, suite.Options(kTerminals[0]));
    ASSERT_TRUE(program.ok());
    ASSERT_TRUE(program.DrainUntil(kQuestion));
    const auto asked = std::chrono::steady_clock::now();
    if (c.answer != nullptr) program.Type(c.answer);
    ASSERT_TRUE(program.DrainUntil("Main Menu"));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_LT(seconds, c.at_most_seconds);
  }
}

// Keys typed while the question waits, before and after the answer comes or its deadline
// passes, are not taken for the answer nor lost: Down and Enter at the menu choose its
// second item, the report's field selection.
TEST(StartUpQuestion, KeysTypedMeanwhileAct) {
  struct Case {
    const char* name;
    const char* before;  // typed before the answer
    const char* answer;  // nullptr: none
    const char* after;   // typed after it, while the question still waits
  };
  const Case cases[] = {
      {"BeforeTheAnswer", "\033OB\r", "\033[?62c", ""},
      {"AroundTheAnswer", "\033OB", "\033P>|XTerm(388)\033\\\033[?64;1;2c", "\r"},
      {"WithoutAnswer", "\033OB\r", nullptr, ""},
      {"OneAtATime", "\033", "\033[?62c", ""},  // Esc hands off: MENU.EXE is missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Suite suite;
    PtyProgram program({UNITPROF_BINARY}, suite.Options(kTerminals[0]));
    ASSERT_TRUE(program.ok());
    ASSERT_TRUE(program.DrainUntil(kQuestion));
    program.Type(c.before);
    if (c.answer != nullptr) program.Type(c.answer);
    program.Type(c.after);
    if (std::string(c.before) == "\033") {
      ASSERT_TRUE(program.DrainUntil("MENU.EXE")) << ::testing::PrintToString(program.Output());
    } else {
      ASSERT_TRUE(program.DrainUntil("select each field to be printed"))
          << ::testing::PrintToString(program.Output());
    }
  }
}

// An answer that comes after the deadline, once the menu shows, is no key: the "3" of the
// version it names would choose the menu's third item.
TEST(StartUpQuestion, LateAnswerIsNoKey) {
  for (const char* late : {"\033P>|XTerm(388)\033\\\033[?64;1;2;6;22c", "\033[?1;2;3c"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(late)));
    Suite suite;
    PtyProgram program({UNITPROF_BINARY}, suite.Options(kTerminals[0]));
    ASSERT_TRUE(program.ok());
    ASSERT_TRUE(program.DrainUntil("Main Menu"));
    const size_t menu_end = program.Output().size();
    program.Type(late);
    program.Type("1");
    ASSERT_TRUE(program.DrainUntil("Enter Flat number:", menu_end))
        << ::testing::PrintToString(program.Output().substr(menu_end));
  }
}

}  // namespace
}  // namespace unitprof
