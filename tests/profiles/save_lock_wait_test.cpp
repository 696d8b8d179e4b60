// F10 while another copy of the program, a process of its own, holds the unit's record or the
// captions file: the save waits only for that lock, reads keys meanwhile, says so on row 25
// after half a second, and Esc gives the wait up with every edit kept, so that F10 saves once
// the other copy has let go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/messages.h"
#include "profiles/review_suite.h"
#include "support/lock_holder.h"

namespace unitprof {
namespace {

using namespace testing;

bool ShowsWaitMessage(const ScreenBuffer& screen, const std::string& what) {
  return screen.RowText(25) == BottomRowWith(10, OtherCopyWait::Text(what));
}

ProfileRecord SavedA101() {
  ProfileRecord saved = BlankProfile("A101");
  saved.Field(1) = "mine";
  return saved;
}

// The wait's looks at the keyboard, as the test sees them.
struct Looks {
  int count = 0;
  int before_message = -1;  // looks before the message first showed
  int with_message = 0;
};

TEST(SaveLockWait, TheSaveWaitsOnlyForTheRecordAnotherCopyHolds) {
  ReviewSuite suite;
  suite.WriteProfiles({BlankProfile("A101"), BlankProfile("A102")});
  LockHolder other(suite.DataFile("UNITDS.DAT"), 261, 261);  // record 2
  ASSERT_TRUE(other.ok());
  int looks = 0;
  suite.backend.on_timed_wait = [&](const ScreenBuffer&) { ++looks; };
  suite.backend.Script(ChangeAndSave("A101", {{1, "mine"}}, true));
  suite.Run();
  EXPECT_EQ(looks, 0);
  EXPECT_EQ(suite.Profiles().substr(0, 261), EncodeProfile(SavedA101()));
  EXPECT_TRUE(ShowsTheMenu(suite.LastScreen())) << suite.LastScreen().TextDump();
}

// The other copy lets go while this one waits, before and after the message shows: the save
// goes through and the message, if it showed, is gone.
TEST(SaveLockWait, TheSaveGoesOnOnceTheOtherCopyLetsGo) {
  for (const bool after_message : {false, true}) {
    SCOPED_TRACE(after_message ? "after the message" : "before the message");
    ReviewSuite suite;
    suite.WriteProfiles({BlankProfile("A101"), BlankProfile("A102")});
    const std::string before = suite.Profiles();
    LockHolder other(suite.DataFile("UNITDS.DAT"), 0, 261);
    ASSERT_TRUE(other.ok());
    Looks looks;
    suite.backend.on_timed_wait = [&](const ScreenBuffer& screen) {
      ++looks.count;
      EXPECT_EQ(suite.Profiles(), before);  // nothing written while the other copy holds it
      if (ShowsWaitMessage(screen, "this Unit")) ++looks.with_message;
      if (looks.count == 2 && !after_message) other.Release();
      if (looks.with_message == 1 && after_message) other.Release();
    };
    suite.backend.Script(ChangeAndSave("A101", {{1, "mine"}}, true));
    suite.Run();
    EXPECT_EQ(looks.with_message, after_message ? 1 : 0);
    EXPECT_EQ(suite.Profiles().substr(0, 261), EncodeProfile(SavedA101()));
    EXPECT_TRUE(ShowsTheMenu(suite.LastScreen())) << suite.LastScreen().TextDump();
  }
}

TEST(SaveLockWait, TheWaitSaysSoAfterHalfASecondAndEscGivesItUpWithTheEditsKept) {
  ReviewSuite suite;
  suite.WriteProfiles({BlankProfile("A101"), BlankProfile("A102")});
  const std::string before = suite.Profiles();
  LockHolder other(suite.DataFile("UNITDS.DAT"), 0, 261);
  ASSERT_TRUE(other.ok());
  Looks looks;
  bool given_up = false;
  suite.backend.on_timed_wait = [&](const ScreenBuffer& screen) {
    ++looks.count;
    if (!ShowsWaitMessage(screen, "this Unit")) {
      EXPECT_EQ(looks.with_message, 0) << "the message went before the wait ended";
      return;
    }
    if (looks.before_message < 0) {
      looks.before_message = looks.count - 1;
      EXPECT_TRUE(ColorsAre(screen, 25, 10,
                            static_cast<int>(OtherCopyWait::Text("this Unit").size()),
                            suite.context.ColorItem, 0));
    }
    // Keys but Esc are dropped; Esc gives the wait up.
    const std::string key = ++looks.with_message < 3 ? "k" : kEscKey;
    given_up = key == kEscKey;
    suite.backend.TypeAhead(key);
  };
  bool checked = false;
  suite.backend.on_wait = [&](const ScreenBuffer& screen) {
    if (!given_up || checked) return;
    checked = true;
    // Back in the edit loop: the field as typed, the message gone, nothing written.
    EXPECT_EQ(screen.RowText(25), std::string(80, ' '));
    EXPECT_EQ(EditedField(screen), 1) << screen.TextDump();
    EXPECT_EQ(TextAt(screen, 12, 26, 4), "mine");
    EXPECT_NE(screen.RowText(24).find("F10 to accept changes"), std::string::npos);
    EXPECT_EQ(suite.Profiles(), before);
    other.Release();
  };
  suite.backend.Script(ChangeAndSave("A101", {{1, "mine"}}, true));
  suite.backend.Script({kF10});  // once the other copy has let go
  suite.Run();
  EXPECT_TRUE(checked);
  // The wait looked at the keyboard several times before half a second had gone.
  EXPECT_GT(looks.before_message, 3);
  EXPECT_EQ(looks.with_message, 3);
  EXPECT_EQ(suite.Profiles().substr(0, 261), EncodeProfile(SavedA101()));
  EXPECT_TRUE(ShowsTheMenu(suite.LastScreen())) << suite.LastScreen().TextDump();
}

TEST(SaveLockWait, TheCaptionSaveWaitsForAnotherCopysCaptionSaveAndEscGivesItUp) {
  ReviewSuite suite;
  const std::string captions_file = suite.DataFile("UPROF.DAT");
  const std::string before = ReadFile(captions_file);
  LockHolder other(captions_file, 0, 0);
  ASSERT_TRUE(other.ok());
  bool given_up = false;
  int with_message = 0;
  suite.backend.on_timed_wait = [&](const ScreenBuffer& screen) {
    EXPECT_EQ(ReadFile(captions_file), before);
    if (!ShowsWaitMessage(screen, "the captions")) return;
    ++with_message;
    given_up = true;
    suite.backend.TypeAhead(kEscKey);
  };
  bool checked = false;
  suite.backend.on_wait = [&](const ScreenBuffer& screen) {
    if (!given_up || checked) return;
    checked = true;
    EXPECT_EQ(screen.RowText(25), std::string(80, ' '));
    EXPECT_EQ(TextAt(screen, 6, 45, 7), "Renamed");  // the edit stands
    other.Release();
  };
  suite.backend.Script({"3", kCtrlEnd});
  suite.backend.ScriptText("Renamed");
  suite.backend.Script({kF10, kF10});
  suite.Run();
  EXPECT_TRUE(checked);
  EXPECT_EQ(with_message, 1);
  std::string expected = before;
  expected.replace(0, kCaptions[1].size(), "Renamed");
  EXPECT_EQ(ReadFile(captions_file), expected);
  EXPECT_EQ(suite.program.FieldLabels[1], "Renamed");
}

}  // namespace
}  // namespace unitprof
