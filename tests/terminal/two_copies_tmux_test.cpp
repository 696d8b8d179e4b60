// Two copies of the real program in two tmux panes on one suite: a field both changed asks,
// and Esc there keeps the other's text in that field and this one's change of another; a copy
// stopped (SIGSTOP) while it holds the unit's record holds the other's F10 up only until Esc,
// and once the stopped one goes on (SIGCONT), F10 saves both changes.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "profiles/profile_record.h"
#include "small_suite.h"
#include "support/test_program.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

using testing::SuiteFolder;
using testing::TmuxOptions;
using testing::TmuxSession;

// Flats F1 and F2, F1 with a profile whose fields read "old 1" to "old 7".
void WriteSuite(const SuiteFolder& suite) {
  testing::WriteSmallSuite(suite, {"F1", "F2"});
  ProfileRecord record = BlankProfile("F1");
  for (int i = 1; i <= kProfileFieldCount; ++i) record.Field(i) = "old " + std::to_string(i);
  suite.Write("DATA/UNITDS.DAT", EncodeProfile(record));
}

TmuxOptions Options(const SuiteFolder& suite) {
  TmuxOptions options;
  options.directory = suite.path();
  options.env = {{"SUITE_CONTEXT", suite.File("SUITE.CTX")}, {"SUITE_SOUND", "off"}};
  return options;
}

// Opens flat `unit` on the review screen from the menu, the cursor in its first field.
void Open(TmuxSession& tmux, const std::string& unit) {
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
  tmux.SendKeys({"1"});
  ASSERT_TRUE(tmux.WaitForCursor(10)) << tmux.Screen();
  tmux.SendText(unit);
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForCursor(12, 26)) << tmux.Screen();
}

// Opens flat F1 on the review screen and types `text` over field `field` (1-based), leaving the
// cursor in that field; the screen's fields hold their old texts.
void OpenAndChange(TmuxSession& tmux, int field, const std::string& text) {
  Open(tmux, "F1");
  if (::testing::Test::HasFatalFailure()) return;
  for (int row = 13; row <= 11 + field; ++row) {
    tmux.SendKeys({"Down"});
    ASSERT_TRUE(tmux.WaitForCursor(row)) << tmux.Screen();
  }
  tmux.SendKeys({"C-End"});  // the field emptied
  tmux.SendText(text);
  ASSERT_TRUE(tmux.WaitForText(text)) << tmux.Screen();
}

// F10 while the other copy holds what this one's save needs: the save waits and says so, and
// Esc gives the wait up, back in field 1 with `typed` there as it was.
void SaveAndGiveUpTheWait(TmuxSession& mine, const std::string& typed) {
  mine.SendKeys({"F10"});
  ASSERT_TRUE(mine.WaitForText("Another terminal is saving this Flat, please wait; Esc gives up."))
      << mine.Screen();
  mine.SendKeys({"Escape"});
  ASSERT_TRUE(mine.WaitUntil([](const std::string& screen) {
    return screen.find("Another terminal is saving") == std::string::npos;
  })) << mine.Screen();
  ASSERT_TRUE(mine.WaitForCursor(12)) << mine.Screen();
  EXPECT_NE(mine.Row(12).find(typed), std::string::npos) << mine.Screen();
}

// Polls `done` until it holds, for 10 seconds at most; false when they pass first.
template <class Done>
bool PollUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Field `field` of F1's record as stored, trailing blanks removed.
std::string Stored(const SuiteFolder& suite, int field) {
  const ProfileRecord record = DecodeProfile(suite.Read("DATA/UNITDS.DAT").substr(0, 261));
  return WithoutTrailingBlanks(record.Field(field));
}

TEST(TwoCopiesInTmux, EscAtTheConflictKeepsTheirTextThereAndMyChangeOfAnotherField) {
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  WriteSuite(suite);
  TmuxSession mine({UNITPROF_BINARY}, Options(suite));
  TmuxSession theirs({UNITPROF_BINARY}, Options(suite));
  ASSERT_TRUE(mine.ok() && theirs.ok());
  // This copy changes fields 1 and 3; the other changes field 3 and saves first.
  OpenAndChange(mine, 1, "mine 1");
  if (HasFatalFailure()) return;
  for (int row = 13; row <= 14; ++row) {
    mine.SendKeys({"Down"});
    ASSERT_TRUE(mine.WaitForCursor(row)) << mine.Screen();
  }
  mine.SendKeys({"C-End"});
  mine.SendText("mine 3");
  ASSERT_TRUE(mine.WaitForText("mine 3")) << mine.Screen();
  OpenAndChange(theirs, 3, "theirs 3");
  if (HasFatalFailure()) return;
  theirs.SendKeys({"F10"});
  ASSERT_TRUE(theirs.WaitForText("Return to the Main Menu")) << theirs.Screen();
  EXPECT_EQ(Stored(suite, 3), "theirs 3");

  mine.SendKeys({"F10"});
  ASSERT_TRUE(
      mine.WaitForText("Changed at another terminal, F10 to save yours, Esc to keep theirs."))
      << mine.Screen();
  // The box names the field by its caption and shows the other terminal's text.
  EXPECT_NE(mine.Row(21).find("Pets"), std::string::npos) << mine.Screen();
  EXPECT_NE(mine.Row(22).find("Pets at the other terminal:"), std::string::npos) << mine.Screen();
  EXPECT_NE(mine.Row(23).find("theirs 3"), std::string::npos) << mine.Screen();
  EXPECT_EQ(Stored(suite, 1), "old 1");  // nothing written before the answer
  mine.SendKeys({"Escape"});
  ASSERT_TRUE(mine.WaitForText("Return to the Main Menu")) << mine.Screen();
  EXPECT_EQ(Stored(suite, 1), "mine 1");
  EXPECT_EQ(Stored(suite, 3), "theirs 3");
  EXPECT_EQ(Stored(suite, 2), "old 2");
}

TEST(TwoCopiesInTmux, ACopyStoppedWhileItHoldsTheRecordHoldsTheOtherUpOnlyUntilEsc) {
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  WriteSuite(suite);
  // The other copy runs under strace, which stops it (SIGSTOP) as its save's second sync
  // returns, the record's (the first is its line in the history of saves, there already):
  // it holds F1's record, written and synced, not yet let go.
  suite.Write("DATA/UNITHIST.DAT", "");
  TmuxSession theirs({"strace", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                      "inject=fsync:signal=SIGSTOP:when=2", UNITPROF_BINARY},
                     Options(suite));
  TmuxSession mine({UNITPROF_BINARY}, Options(suite));
  ASSERT_TRUE(mine.ok() && theirs.ok());
  OpenAndChange(theirs, 2, "theirs 2");
  if (HasFatalFailure()) return;
  OpenAndChange(mine, 1, "mine 1");
  if (HasFatalFailure()) return;
  const int stopped = testing::ChildPid(theirs.ProgramPid());
  ASSERT_GT(stopped, 0);
  theirs.SendKeys({"F10"});
  // Written and synced, and stopped before it lets go (the wait below shows it holds on).
  PollUntil([&] { return Stored(suite, 2) == "theirs 2"; });
  ASSERT_EQ(Stored(suite, 2), "theirs 2");

  // This copy's F10 waits for the record, says so, and Esc gives the wait up: back at the
  // fields, every edit kept; nothing of this copy's written.
  SaveAndGiveUpTheWait(mine, "mine 1");
  if (HasFatalFailure()) return;
  EXPECT_EQ(Stored(suite, 1), "old 1");

  // The stopped copy goes on and lets go; F10 now saves, with the other copy's change kept.
  kill(stopped, SIGCONT);
  ASSERT_TRUE(theirs.WaitForText("Return to the Main Menu")) << theirs.Screen();
  mine.SendKeys({"F10"});
  ASSERT_TRUE(mine.WaitForText("Return to the Main Menu")) << mine.Screen();
  EXPECT_EQ(Stored(suite, 1), "mine 1");
  EXPECT_EQ(Stored(suite, 2), "theirs 2");
  // Each save's line in the history, in the order the lock let them write.
  const std::string history = suite.Read("DATA/UNITHIST.DAT");
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 2) << history;
  EXPECT_LT(history.find("\"after\":\"theirs 2\""), history.find("\"after\":\"mine 1\""))
      << history;
}

// The same with the history of saves: a copy stopped as its line in the history is synced
// holds the history's lock (and F1's record); another copy saving flat F2 waits for the
// history only until Esc, and saves once the stopped one goes on.
TEST(TwoCopiesInTmux, ACopyStoppedWhileItHoldsTheHistoryHoldsTheOtherUpOnlyUntilEsc) {
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  WriteSuite(suite);
  suite.Write("DATA/UNITHIST.DAT", "");
  TmuxSession theirs({"strace", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                      "inject=fsync:signal=SIGSTOP:when=1", UNITPROF_BINARY},
                     Options(suite));
  TmuxSession mine({UNITPROF_BINARY}, Options(suite));
  ASSERT_TRUE(mine.ok() && theirs.ok());
  OpenAndChange(theirs, 2, "theirs 2");
  if (HasFatalFailure()) return;
  // This copy types into flat F2's first field, which has no record yet.
  Open(mine, "F2");
  if (HasFatalFailure()) return;
  mine.SendText("mine F2");
  ASSERT_TRUE(mine.WaitForText("mine F2")) << mine.Screen();
  const auto f2_saved = [&] { return suite.Read("DATA/UNITDS.DAT").size() > 261; };

  const int stopped = testing::ChildPid(theirs.ProgramPid());
  ASSERT_GT(stopped, 0);
  theirs.SendKeys({"F10"});
  // Its line is in the history, synced; its record is not written yet.
  PollUntil([&] { return suite.Read("DATA/UNITHIST.DAT").find("theirs 2") != std::string::npos; });
  ASSERT_NE(suite.Read("DATA/UNITHIST.DAT").find("theirs 2"), std::string::npos);
  EXPECT_EQ(Stored(suite, 2), "old 2");

  SaveAndGiveUpTheWait(mine, "mine F2");
  if (HasFatalFailure()) return;
  EXPECT_FALSE(f2_saved());
  EXPECT_EQ(suite.Read("DATA/UNITHIST.DAT").find("mine F2"), std::string::npos);

  kill(stopped, SIGCONT);
  ASSERT_TRUE(theirs.WaitForText("Return to the Main Menu")) << theirs.Screen();
  mine.SendKeys({"F10"});
  ASSERT_TRUE(mine.WaitForText("Return to the Main Menu")) << mine.Screen();
  EXPECT_TRUE(f2_saved());
  EXPECT_EQ(Stored(suite, 2), "theirs 2");
  const std::string history = suite.Read("DATA/UNITHIST.DAT");
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 2) << history;
  EXPECT_NE(history.find("\"after\":\"mine F2\""), std::string::npos) << history;
}

}  // namespace
}  // namespace unitprof
