// F10 on the review screen when another copy of the program saved the same unit since the
// screen loaded it: the fields are merged under the record's lock, a field both changed asks
// the user and loses nothing either way, and a record file put in place of the open one is
// the one saved into.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "frame/files.h"
#include "frame/headless_backend.h"
#include "profiles/review_suite.h"

namespace unitprof {
namespace {

using namespace testing;

const std::string kChangedElsewhere =
    "Changed at another terminal, F10 to save yours, Esc to keep theirs.";

// Another copy of the program, with a file layer of its own, writes record n.
void OtherCopyWrites(const std::string& path, int n, const ProfileRecord& record) {
  HeadlessBackend backend;
  Console console(backend);
  console.OpenRecordFile(4, path, 261);
  console.PutRecord(4, n, EncodeProfile(record));
  console.Close(4);
}

// Record n of the suite's record file.
ProfileRecord StoredRecord(const ReviewSuite& suite, int n) {
  return DecodeProfile(suite.Profiles().substr(static_cast<size_t>(n - 1) * 261, 261));
}

// The box over rows 20 to 24 that names the fields both changed and shows the other copy's
// text of the first, inside the frame from column 4.
::testing::AssertionResult ShowsConflictBox(const ScreenBuffer& screen, const std::string& captions,
                                            const std::string& first, const std::string& theirs) {
  const std::string expected[3] = {captions, first + " at the other terminal:", "  " + theirs};
  if (TextAt(screen, 20, 2, 1) != "\xDA" || TextAt(screen, 24, 2, 1) != "\xC0") {
    return ::testing::AssertionFailure() << "no frame on rows 20 to 24:\n" << screen.TextDump();
  }
  if (screen.RowText(20).find("Changed here and at another terminal") == std::string::npos) {
    return ::testing::AssertionFailure() << "no title: " << screen.RowText(20);
  }
  for (int i = 0; i < 3; ++i) {
    const std::string shown = TextAt(screen, 21 + i, 4, 73);
    if (shown != Padded(expected[i], 73)) {
      return ::testing::AssertionFailure() << "row " << 21 + i << ": \"" << shown << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

bool ShowedChangedElsewhere(const ReviewSuite& suite) {
  return std::any_of(suite.backend.waits.begin(), suite.backend.waits.end(),
                     [](const ScreenBuffer& shown) {
                       return shown.RowText(25) == BottomRowWith(10, kChangedElsewhere);
                     });
}

TEST(ReviewScreenMerge, FieldsChangedByOnlyOneCopyAreMergedWithoutAWord) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> mine;
    std::vector<std::pair<int, std::string>> theirs;
    std::vector<std::pair<int, std::string>> expected;  // over the stored "x 1".."x 7"
  };
  const std::vector<Case> cases = {
      {"different fields",
       {{1, "mine"}},
       {{2, "theirs"}, {7, "theirs 7"}},
       {{1, "mine"}, {2, "theirs"}, {7, "theirs 7"}}},
      {"one field changed to the same text",
       {{1, "same"}, {3, "mine"}},
       {{1, "same"}},
       {{1, "same"}, {3, "mine"}}},
      {"a field this user emptied", {{4, ""}}, {{5, "theirs"}}, {{4, ""}, {5, "theirs"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReviewSuite suite;
    const ProfileRecord loaded = TaggedProfile("A101", "x");
    suite.WriteProfiles({loaded, TaggedProfile("A102", "y")});
    ProfileRecord theirs = loaded;
    for (const auto& [field, text] : c.theirs) theirs.Field(field) = text;
    const std::string path = suite.DataFile("UNITDS.DAT");
    suite.backend.Files().OnNextLock([&] { OtherCopyWrites(path, 1, theirs); });
    suite.backend.Script(ChangeAndSave("A101", c.mine));
    suite.Run();
    ProfileRecord expected = loaded;
    for (const auto& [field, text] : c.expected) expected.Field(field) = text;
    EXPECT_EQ(EncodeProfile(StoredRecord(suite, 1)), EncodeProfile(expected));
    EXPECT_EQ(EncodeProfile(StoredRecord(suite, 2)), EncodeProfile(TaggedProfile("A102", "y")));
    EXPECT_FALSE(ShowedChangedElsewhere(suite));
    EXPECT_TRUE(ShowsTheMenu(suite.LastScreen())) << suite.LastScreen().TextDump();
    EXPECT_TRUE(suite.backend.Tones().empty());
  }
}

TEST(ReviewScreenMerge, ARecordAnotherCopyCreatedMeanwhileIsMergedInto) {
  ReviewSuite suite;
  suite.WriteProfiles({TaggedProfile("A101", "x")});
  ProfileRecord theirs = BlankProfile("A102");
  theirs.Field(2) = "theirs";
  const std::string path = suite.DataFile("UNITDS.DAT");
  suite.backend.Files().OnNextLock([&] { OtherCopyWrites(path, 2, theirs); });
  suite.backend.Script(ChangeAndSave("A102", {{1, "mine"}}, true));
  suite.Run();
  ProfileRecord expected = theirs;
  expected.Field(1) = "mine";
  EXPECT_EQ(suite.Profiles(), EncodeProfile(TaggedProfile("A101", "x")) + EncodeProfile(expected));
  EXPECT_FALSE(ShowedChangedElsewhere(suite));
}

// A field both copies changed: the message on row 25 in the colours of the disk messages,
// with the short tone, and nothing written until the user answers.
TEST(ReviewScreenMerge, AFieldBothChangedAsksAndF10SavesThisUsersValues) {
  ReviewSuite suite;
  const ProfileRecord loaded = TaggedProfile("A101", "x");
  suite.WriteProfiles({loaded});
  ProfileRecord theirs = loaded;
  theirs.Field(1) = "theirs 1";
  theirs.Field(3) = "theirs 3";
  const std::string path = suite.DataFile("UNITDS.DAT");
  suite.backend.Files().OnNextLock([&] { OtherCopyWrites(path, 1, theirs); });
  int asked = 0;
  suite.backend.on_wait = [&](const ScreenBuffer& screen) {
    if (screen.RowText(25) != BottomRowWith(10, kChangedElsewhere)) return;
    ++asked;
    EXPECT_TRUE(ColorsAre(screen, 25, 10, static_cast<int>(kChangedElsewhere.size()),
                          suite.context.ColorItem, 0));
    EXPECT_TRUE(ShowsConflictBox(screen, "Keys issued", "Keys issued", "theirs 1"));
    EXPECT_TRUE(ColorsAre(screen, 21, 4, 11, suite.context.ColorLabel, 0));
    EXPECT_TRUE(ColorsAre(screen, 23, 6, 8, suite.context.ColorText, 0));
    // Nothing written yet: the other copy's record stands.
    EXPECT_EQ(suite.Profiles(), EncodeProfile(theirs));
  };
  suite.backend.Script(ChangeAndSave("A101", {{1, "mine"}, {2, "mine 2"}}));
  suite.backend.Script({"k", kEnterKey, kF10});  // only F10 and Esc answer
  suite.Run();
  EXPECT_EQ(asked, 3);
  ProfileRecord expected = loaded;
  expected.Field(1) = "mine";
  expected.Field(2) = "mine 2";
  expected.Field(3) = "theirs 3";
  EXPECT_EQ(suite.Profiles(), EncodeProfile(expected));
  EXPECT_EQ(suite.backend.Tones(), (std::vector<ToneRecord>{{1000, 1}}));
  EXPECT_TRUE(ShowsTheMenu(suite.LastScreen())) << suite.LastScreen().TextDump();
}

// Esc keeps the other copy's text in the fields both changed, and saves this user's changes
// of every other field: nothing this user changed outside the conflict is dropped.
TEST(ReviewScreenMerge, EscAtTheQuestionSavesTheirsWhereBothChangedAndMineElsewhere) {
  ReviewSuite suite;
  const ProfileRecord loaded = TaggedProfile("A101", "x");
  suite.WriteProfiles({loaded});
  ProfileRecord theirs = loaded;
  theirs.Field(3) = "theirs 3";
  theirs.Field(6) = "theirs 6";
  theirs.Field(7) = "theirs 7";
  const std::string path = suite.DataFile("UNITDS.DAT");
  suite.backend.Files().OnNextLock([&] { OtherCopyWrites(path, 1, theirs); });
  int asked = 0;
  suite.backend.on_wait = [&](const ScreenBuffer& screen) {
    if (screen.RowText(25) != BottomRowWith(10, kChangedElsewhere)) return;
    ++asked;
    EXPECT_TRUE(ShowsConflictBox(screen, "Pets, Access notes", "Pets", "theirs 3"));
    EXPECT_EQ(suite.Profiles(), EncodeProfile(theirs));  // nothing written before the answer
  };
  suite.backend.Script(ChangeAndSave("A101", {{1, "mine 1"}, {3, "mine 3"}, {6, "mine 6"}}));
  suite.backend.Script({kEscKey});
  suite.Run();
  EXPECT_EQ(asked, 1);
  ProfileRecord expected = theirs;
  expected.Field(1) = "mine 1";
  EXPECT_EQ(suite.Profiles(), EncodeProfile(expected));
  EXPECT_TRUE(ShowsTheMenu(suite.LastScreen())) << suite.LastScreen().TextDump();
}

TEST(ReviewScreenMerge, AThirdChangeWhileTheQuestionStandsIsMergedOrAskedAgain) {
  ReviewSuite suite;
  const ProfileRecord loaded = TaggedProfile("A101", "x");
  suite.WriteProfiles({loaded});
  ProfileRecord theirs = loaded;
  theirs.Field(1) = "theirs 1";
  ProfileRecord third = theirs;
  third.Field(1) = "third 1";
  third.Field(5) = "third 5";
  const std::string path = suite.DataFile("UNITDS.DAT");
  suite.backend.Files().OnNextLock([&] { OtherCopyWrites(path, 1, theirs); });
  int asked = 0;
  suite.backend.on_wait = [&](const ScreenBuffer& screen) {
    if (screen.RowText(25) != BottomRowWith(10, kChangedElsewhere)) return;
    // While the first question stands, a third copy changes field 1 again and field 5.
    if (++asked == 1) suite.backend.Files().OnNextLock([&] { OtherCopyWrites(path, 1, third); });
  };
  suite.backend.Script(ChangeAndSave("A101", {{1, "mine"}}));
  suite.backend.Script({kF10, kF10});
  suite.Run();
  EXPECT_EQ(asked, 2);
  ProfileRecord expected = third;
  expected.Field(1) = "mine";
  EXPECT_EQ(suite.Profiles(), EncodeProfile(expected));
}

TEST(ReviewScreenMerge, TheSaveGoesToTheFileAtTheNameNotToOneReplacedOrRemoved) {
  const ProfileRecord first = TaggedProfile("A101", "x");
  ProfileRecord saved = first;
  saved.Field(1) = "mine";
  {
    // A restore from a backup while the screen is open: another file takes the name.
    ReviewSuite suite;
    suite.WriteProfiles({first, TaggedProfile("A102", "old")});
    const std::string path = suite.DataFile("UNITDS.DAT");
    suite.backend.on_f10 = [&] {
      WriteFile(path + ".restore",
                EncodeProfile(first) + EncodeProfile(TaggedProfile("A102", "restored")));
      std::filesystem::rename(path + ".restore", path);
    };
    suite.backend.Script(ChangeAndSave("A101", {{1, "mine"}}));
    suite.Run();
    EXPECT_EQ(suite.Profiles(),
              EncodeProfile(saved) + EncodeProfile(TaggedProfile("A102", "restored")));
  }
  {
    // The file removed: the save makes it anew.
    ReviewSuite suite;
    suite.WriteProfiles({first});
    const std::string path = suite.DataFile("UNITDS.DAT");
    suite.backend.on_f10 = [&] { std::filesystem::remove(path); };
    suite.backend.Script(ChangeAndSave("A101", {{1, "mine"}}));
    suite.Run();
    EXPECT_EQ(suite.Profiles(), EncodeProfile(saved)) << suite.LastScreen().TextDump();
  }
}

}  // namespace
}  // namespace unitprof
