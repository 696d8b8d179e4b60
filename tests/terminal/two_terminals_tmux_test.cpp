// Two copies of the real binary, in two tmux panes, on one suite: a unit opened in both and
// saved in both keeps both users' fields; a field both changed asks the second, whose F10
// saves theirs over it and whose Esc keeps the first one's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "profiles/profile_record.h"
#include "small_suite.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

using testing::SuiteFolder;
using testing::TmuxOptions;
using testing::TmuxSession;

const char kChangedElsewhere[] =
    "Changed at another terminal, F10 to save yours, Esc to keep theirs.";

class TwoTerminals : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(suite.path().empty());
    testing::WriteSmallSuite(suite, {"F1", "F2"});
    TmuxOptions options;
    options.term = "tmux-256color";
    options.directory = suite.path();
    options.env = {{"SUITE_CONTEXT", suite.File("SUITE.CTX")}, {"SUITE_SOUND", "off"}};
    for (auto* terminal : {&a, &b}) {
      *terminal = std::make_unique<TmuxSession>(std::vector<std::string>{UNITPROF_BINARY}, options);
      ASSERT_TRUE((*terminal)->ok());
      ASSERT_TRUE((*terminal)->WaitForText("Return to the Main Menu")) << (*terminal)->Screen();
    }
  }

  // Opens unit F1 on `tmux`, with field 1 being edited.
  static void OpenF1(TmuxSession& tmux) {
    tmux.SendKeys({"1"});
    ASSERT_TRUE(tmux.WaitForText("Enter Flat number:")) << tmux.Screen();
    // A field's edit drops the keys typed before it began: keys wait for its cursor.
    ASSERT_TRUE(tmux.WaitForCursor(10)) << tmux.Screen();
    tmux.SendText("F1");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitForText("Review or change the profile for Flat F1")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitForCursor(12)) << tmux.Screen();
  }
  // Moves down to field `field` (from field 1), empty yet, and types `text` into it.
  static void Type(TmuxSession& tmux, int field, const std::string& text) {
    for (int row = 13; row <= field + 11; ++row) {
      tmux.SendKeys({"Down"});
      ASSERT_TRUE(tmux.WaitForCursor(row)) << tmux.Screen();
    }
    tmux.SendText(text);
    ASSERT_TRUE(tmux.WaitForText(text)) << tmux.Screen();
  }
  static void SaveAndBackToTheMenu(TmuxSession& tmux) {
    tmux.SendKeys({"F10"});
    ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
  }
  std::string Field(int field) {
    const std::string bytes = suite.Read("DATA/UNITDS.DAT");
    if (bytes.size() < 261) return "";
    std::string text = DecodeProfile(bytes.substr(0, 261)).Field(field);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  SuiteFolder suite;
  std::unique_ptr<TmuxSession> a, b;
};

TEST_F(TwoTerminals, BothUsersFieldsAreKeptAndAFieldBothChangedIsAskedAbout) {
  // Different fields: merged without a word.
  OpenF1(*a);
  OpenF1(*b);
  Type(*a, 1, "from A");
  SaveAndBackToTheMenu(*a);
  Type(*b, 2, "from B");
  SaveAndBackToTheMenu(*b);
  EXPECT_EQ(Field(1), "from A");
  EXPECT_EQ(Field(2), "from B");

  // One field both changed: F10 at the question saves B's.
  OpenF1(*a);
  OpenF1(*b);
  Type(*a, 3, "A3");
  SaveAndBackToTheMenu(*a);
  Type(*b, 3, "B3");
  b->SendKeys({"F10"});
  ASSERT_TRUE(b->WaitForText(kChangedElsewhere)) << b->Screen();
  EXPECT_EQ(b->Row(25).find(kChangedElsewhere), 9u) << b->Row(25);
  EXPECT_EQ(Field(3), "A3");  // nothing written while the question stands
  SaveAndBackToTheMenu(*b);
  EXPECT_EQ(Field(3), "B3");

  // Esc at the question keeps A's.
  OpenF1(*a);
  OpenF1(*b);
  Type(*a, 4, "A4");
  SaveAndBackToTheMenu(*a);
  Type(*b, 4, "B4");
  b->SendKeys({"F10"});
  ASSERT_TRUE(b->WaitForText(kChangedElsewhere)) << b->Screen();
  b->SendKeys({"Escape"});
  ASSERT_TRUE(b->WaitForText("Return to the Main Menu")) << b->Screen();
  EXPECT_EQ(Field(4), "A4");
  EXPECT_EQ(Field(1), "from A");
  EXPECT_EQ(Field(2), "from B");
  EXPECT_EQ(Field(3), "B3");
}

}  // namespace
}  // namespace unitprof
