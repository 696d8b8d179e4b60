// The real program over ssh: an sshd of the test's own on the loopback address, a login
// with ssh -tt inside tmux, and the keys of the review screen (typing, the arrows, Home,
// Ins, Ctrl+End, Shift+Tab, F10 and a lone Esc) acting as they do on a local terminal, for
// the terminal types a user brings along (xterm-256color, screen-256color, tmux-256color).
#include <gtest/gtest.h>

#include <string>

#include "profiles/profile_record.h"
#include "small_suite.h"
#include "test_sshd.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

using testing::Quoted;
using testing::SshCommand;
using testing::SuiteFolder;
using testing::TestSshd;
using testing::TmuxOptions;
using testing::TmuxSession;

class ReviewScreenOverSsh : public ::testing::TestWithParam<const char*> {};

TEST_P(ReviewScreenOverSsh, KeysActAsOnALocalTerminal) {
  const std::string term = GetParam();
  TestSshd sshd;
  if (!sshd.why().empty()) GTEST_SKIP() << "no sshd for the test: " << sshd.why();

  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  testing::WriteSmallSuite(suite, {"F1", "F2"});
  ProfileRecord stored = BlankProfile("F1");
  stored.Field(1) = "ABCDEF";
  stored.Field(2) = "old text";
  suite.Write("DATA/UNITDS.DAT", EncodeProfile(stored));

  // TERM goes over in the terminal request, as a user's does; the far side notes what came.
  const std::string remote =
      "printf '%s' \"$TERM\" > " + Quoted(suite.File("REMOTE.TERM")) + " && cd " +
      Quoted(suite.path()) +
      " && exec env LANG=C.UTF-8 SUITE_SOUND=off SUITE_CONTEXT=" + Quoted(suite.File("SUITE.CTX")) +
      " " + Quoted(UNITPROF_BINARY);
  TmuxOptions options;
  options.term = term;
  TmuxSession tmux(SshCommand(sshd, {"-tt"}, remote), options);
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu"))
      << tmux.ScreenAndHistory() << "sshd's log:\n"
      << sshd.Log();
  EXPECT_EQ(suite.Read("REMOTE.TERM"), term);

  // The cursor shows the field being edited (row = field + 11), once its edit has dropped
  // the keys typed before it began.
  const auto editing = [&](int field) { return tmux.WaitForCursor(field + 11); };
  const auto shows = [&](int field, const std::string& text) {
    return tmux.WaitUntil([&](const std::string&) {
      const std::string row = tmux.Row(field + 11);
      return row.find(text) != std::string::npos;
    });
  };

  tmux.SendKeys({"1"});
  ASSERT_TRUE(tmux.WaitForText("Enter Flat number:")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitForCursor(10)) << tmux.Screen();
  tmux.SendText("f1");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("Review or change the profile for Flat F1")) << tmux.Screen();
  ASSERT_TRUE(editing(1)) << tmux.Screen();
  ASSERT_TRUE(shows(1, "ABCDEF")) << tmux.Screen();

  // Right twice, Ins, "x": inserted before C (overwrite would have replaced it).
  tmux.SendKeys({"Right", "Right", "IC"});
  tmux.SendText("x");
  ASSERT_TRUE(shows(1, "ABxCDEF")) << tmux.Screen();
  // Left ends the insert: "y" replaces the x.
  tmux.SendKeys({"Left"});
  tmux.SendText("y");
  ASSERT_TRUE(shows(1, "AByCDEF")) << tmux.Screen();
  // Ctrl+End clears from the cursor to the field's end.
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(tmux.WaitUntil([&](const std::string&) {
    const std::string row = tmux.Row(12);
    return row.find("ABy") != std::string::npos && row.find("CDEF") == std::string::npos;
  })) << tmux.Screen();

  // Down to field 2, a letter over its first; Up back to 1; Shift+Tab from 1 wraps to 7.
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(editing(2)) << tmux.Screen();
  tmux.SendText("O");
  ASSERT_TRUE(shows(2, "Old text")) << tmux.Screen();
  tmux.SendKeys({"Up"});
  ASSERT_TRUE(editing(1)) << tmux.Screen();
  tmux.SendKeys({"BTab"});
  ASSERT_TRUE(editing(7)) << tmux.Screen();
  tmux.SendText("seven");
  ASSERT_TRUE(shows(7, "seven")) << tmux.Screen();
  // Home goes to field 1 from anywhere.
  tmux.SendKeys({"Home"});
  ASSERT_TRUE(editing(1)) << tmux.Screen();
  tmux.SendKeys({"F10"});
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();

  ProfileRecord expected = stored;
  expected.Field(1) = "ABy";
  expected.Field(2) = "Old text";
  expected.Field(7) = "seven";
  const std::string saved = EncodeProfile(expected);
  EXPECT_EQ(suite.Read("DATA/UNITDS.DAT"), saved);

  // A lone Esc leaves the review screen without writing: back at the menu, the file as F10
  // left it.
  tmux.SendKeys({"1"});
  ASSERT_TRUE(tmux.WaitForText("Enter Flat number:")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitForCursor(10)) << tmux.Screen();
  tmux.SendText("F1");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(shows(7, "seven")) << tmux.Screen();
  ASSERT_TRUE(editing(1)) << tmux.Screen();
  tmux.SendText("zzz");
  ASSERT_TRUE(shows(1, "zzz")) << tmux.Screen();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
  EXPECT_EQ(suite.Read("DATA/UNITDS.DAT"), saved);
}

INSTANTIATE_TEST_SUITE_P(Terms, ReviewScreenOverSsh,
                         ::testing::Values("xterm-256color", "screen-256color", "tmux-256color"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& ch : name) ch = ch == '-' ? '_' : ch;
                           return name;
                         });

}  // namespace
}  // namespace unitprof
