// The review screen and the history of saves: what F10 and the caption save note in it, a
// damaged record said on row 25 and its bytes kept when F10 replaces it, and F2's box of the
// unit's saves, which scrolls and closes with the screen and the edits as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "frame/headless_backend.h"
#include "profiles/history_box.h"
#include "profiles/profile_history.h"
#include "profiles/review_suite.h"
#include "support/utc_zone.h"

namespace unitprof {
namespace {

using namespace testing;

const std::string kDamagedMessage =
    "Damaged record, shown blank: F10 saves anew, old bytes go to history.";

// Unit A101's (record 1) review screen, after the keys that open it.
const std::vector<std::string> kOpenA101 = {"1", "A", "1", "0", "1", kEnterKey};

// The entries of the history of saves in the suite's data folder, in order.
std::vector<HistoryEntry> EntriesOf(const ReviewSuite& suite) {
  std::vector<HistoryEntry> entries;
  std::istringstream lines(ReadFile(suite.DataFile("UNITHIST.DAT")));
  for (std::string line; std::getline(lines, line);) {
    HistoryEntry entry;
    std::string why;
    EXPECT_TRUE(DecodeHistoryLine(line, entry, why)) << why << ": " << line;
    entries.push_back(entry);
  }
  return entries;
}

// The keys that empty the field being edited and type `text` into it.
std::vector<std::string> Typed(const std::string& text) {
  std::vector<std::string> keys = {kCtrlEnd};
  for (const char c : text) keys.emplace_back(1, c);
  return keys;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

const SaveSource kTester = {"tester", "pts/0", "headless"};
constexpr int64_t kFirstTime = 1736154000000;  // the headless time of day: 2025-01-06T09:00Z

TEST(HistoryOfSaves, F10NotesTheChangedFieldsOnlyAndNothingWhenNothingChanged) {
  // A field of code page 437 bytes that the screens cannot type comes back exactly.
  ProfileRecord stored = TaggedProfile("A101", "a");
  stored.Field(2) = "Caf\x82 \xDB\xB1\x01";
  const struct {
    const char* what;
    std::vector<std::string> keys;  // after the screen opened, before F10
    std::vector<HistoryChange> changes;
  } cases[] = {
      {"one field", Typed("3 keys"), {{1, "Keys issued", "a 1", "3 keys"}}},
      {"several fields",
       Joined({Typed("3 keys"), {kDownKey}, Typed("Bay 5"), {kDownKey, kDownKey}, Typed("Jo 555")}),
       {{1, "Keys issued", "a 1", "3 keys"},
        {2, "Parking bay", "Caf\x82 \xDB\xB1\x01", "Bay 5"},
        {4, "Emergency contact", "a 4", "Jo 555"}}},
      {"nothing", {}, {}},
      {"a field typed back as it was", Joined({Typed("x"), {kDownKey, kUpKey}, Typed("a 1")}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReviewSuite suite;
    suite.WriteProfiles({stored});
    suite.backend.Script(kOpenA101);
    suite.backend.Script(c.keys);
    suite.backend.Script({kF10});
    suite.Run();
    ASSERT_TRUE(ShowsTheMenu(suite.LastScreen())) << suite.LastScreen().TextDump();
    const std::vector<HistoryEntry> entries = EntriesOf(suite);
    if (c.changes.empty()) {
      EXPECT_TRUE(entries.empty());
      continue;
    }
    ASSERT_EQ(entries.size(), 1u);
    HistoryEntry expected;
    expected.utc_ms = kFirstTime;
    expected.source = kTester;
    expected.program = "unitprof";
    expected.unit = "A101";
    expected.record = 1;
    expected.was = RecordWas::kValid;
    expected.changes = c.changes;
    EXPECT_EQ(entries[0], expected);
  }
}

TEST(HistoryOfSaves, ACaptionSaveNotesTheSevenCaptionsBeforeAndAfter) {
  ReviewSuite suite;
  suite.backend.Script({"3", kDownKey, kDownKey, kCtrlEnd});
  for (const char c : std::string("Pets allowed")) suite.backend.Script({std::string(1, c)});
  suite.backend.Script({kF10});
  suite.Run();
  const std::vector<HistoryEntry> entries = EntriesOf(suite);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, HistoryKind::kCaptions);
  EXPECT_EQ(entries[0].source, kTester);
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(entries[0].captions_before[i], kCaptions[i]);
    EXPECT_EQ(entries[0].captions_after[i], i == 3 ? "Pets allowed" : kCaptions[i]);
  }
  // The same captions saved again change nothing: no entry.
  suite.backend.Script({"3", kF10});
  suite.Run();
  EXPECT_EQ(EntriesOf(suite).size(), 1u);
}

TEST(HistoryOfSaves, ACaptionSaveOfAFileRemovedMeanwhileMakesItAgainWithAllItsCaptionsNew) {
  ReviewSuite suite;
  suite.backend.on_wait = [&](const ScreenBuffer& screen) {
    if (screen.RowText(4).find("Current field name") != std::string::npos) {
      std::filesystem::remove(suite.DataFile("UPROF.DAT"));
    }
  };
  suite.backend.Script({"3", kF10});
  suite.Run();
  std::string expected;
  for (int i = 1; i <= 7; ++i) expected += kCaptions[i] + "\r\n";
  EXPECT_EQ(ReadFile(suite.DataFile("UPROF.DAT")), expected);
  const std::vector<HistoryEntry> entries = EntriesOf(suite);
  ASSERT_EQ(entries.size(), 1u);
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(entries[0].captions_before[i], "");
    EXPECT_EQ(entries[0].captions_after[i], kCaptions[i]);
  }
}

TEST(HistoryOfSaves, F10OverADamagedRecordKeepsItsBytesWhole) {
  std::string bad_mark = EncodeProfile(TaggedProfile("A101", "mine"));
  bad_mark.replace(250, 4, "\xC4\xC4\xC4\xC4");
  const std::string foreign = EncodeProfile(TaggedProfile("A102", "theirs"));
  const std::string a102 = EncodeProfile(TaggedProfile("A102", "x"));
  const struct {
    const char* what;
    std::string file;      // UNITDS.DAT before
    std::string replaced;  // record 1's bytes, which the save replaces
  } cases[] = {
      {"a partial record", foreign.substr(0, 100), foreign.substr(0, 100)},
      {"a bad mark", bad_mark + a102, bad_mark},
      {"another unit's key", foreign + a102, foreign},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReviewSuite suite;
    WriteFile(suite.DataFile("UNITDS.DAT"), c.file);
    suite.backend.Script(kOpenA101);
    suite.backend.Script({"n", "e", "w", kF10});  // into the blank field 1
    suite.Run();
    const std::vector<HistoryEntry> entries = EntriesOf(suite);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].was, RecordWas::kNotValid);
    EXPECT_EQ(entries[0].replaced, c.replaced);
    EXPECT_EQ(entries[0].changes, (std::vector<HistoryChange>{{1, "Keys issued", "", "new"}}));
    ProfileRecord saved = BlankProfile("A101");
    saved.Field(1) = "new";
    EXPECT_EQ(suite.Profiles().substr(0, 261), EncodeProfile(saved));
    EXPECT_EQ(suite.Profiles().substr(261), c.file.size() > 261 ? a102 : "");
  }
}

TEST(DamagedRecord, IsSaidOnRow25InTheDiskMessagesColoursUntilTheNextKey) {
  ProfileRecord foreign = TaggedProfile("A102", "theirs");
  ProfileRecord bad_mark = TaggedProfile("A101", "mine");
  bad_mark.RecordMark = "\xC4\xC4\xC4\xC4";
  const std::string a102 = EncodeProfile(TaggedProfile("A102", "x"));
  const struct {
    const char* what;
    std::string bytes;  // UNITDS.DAT
    bool said;
  } cases[] = {
      {"another unit's key", EncodeProfile(foreign) + a102, true},
      {"a bad mark", EncodeProfile(bad_mark) + a102, true},
      {"a partial record at the end", EncodeProfile(TaggedProfile("A101", "a")).substr(0, 100),
       true},
      {"the gap a later record's write leaves", std::string(261, '\0') + a102, false},
      {"a partial gap", std::string(40, '\0'), false},
      {"a valid record", EncodeProfile(TaggedProfile("A101", "a")), false},
      {"no record", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReviewSuite suite;
    WriteFile(suite.DataFile("UNITDS.DAT"), c.bytes);
    suite.backend.Script(kOpenA101);
    suite.backend.Script({"k"});
    suite.Run();
    const ScreenBuffer& first = suite.backend.waits[suite.backend.waits.size() - 2];
    const ScreenBuffer& after_key = suite.LastScreen();
    if (!c.said) {
      EXPECT_EQ(first.RowText(25), std::string(80, ' '));
      continue;
    }
    EXPECT_EQ(first.RowText(25), BottomRowWith(10, kDamagedMessage));
    EXPECT_TRUE(ColorsAre(first, 25, 10, 69, suite.context.ColorItem, 0));
    for (int row = 12; row <= 18; ++row) {
      EXPECT_EQ(TextAt(first, row, 26, 20), std::string(20, ' ')) << "a blank profile";
    }
    // The next key erases it, and is typed all the same.
    EXPECT_EQ(after_key.RowText(25), std::string(80, ' '));
    EXPECT_EQ(TextAt(after_key, 12, 26, 1), "k");
  }
}

// A history of unit A101 (record 1): `count` saves of field 1 "v1".."v<count>", the last
// one never written to the record file; and a save of A102 between them.
std::string HistoryOfA101(int count) {
  std::string history;
  std::string stored = EncodeProfile(BlankProfile("A101"));
  for (int i = 1; i <= count; ++i) {
    ProfileRecord next = DecodeProfile(stored);
    next.Field(1) = "v" + std::to_string(i);
    HistoryEntry entry;
    EXPECT_TRUE(ProfileSaveEntry(stored, EncodeProfile(next), "A101", 1,
                                 {"", "Keys issued", "", "", "", "", "", ""}, entry));
    entry.utc_ms = 1736154000000 + i * 60000;  // 09:01, 09:02, ...
    entry.source = {"user" + std::to_string(i), "pts/" + std::to_string(i), "office"};
    entry.program = "unitprof";
    history += EncodeHistoryLine(entry);
    if (i == 2) {
      HistoryEntry other = entry;
      other.unit = "A102";
      other.record = 2;
      other.was = RecordWas::kAbsent;
      other.changes = {{1, "Keys issued", "", "A102's"}};
      history += EncodeHistoryLine(other);
    }
    if (i < count) stored = EncodeProfile(next);
  }
  return history;
}

TEST(HistoryBox, ShowsTheUnitsSavesNewestFirstAndMarksOneThatNeverReachedTheFile) {
  UtcZone utc;
  ReviewSuite suite;
  WriteFile(suite.DataFile("UNITHIST.DAT"), HistoryOfA101(3));
  ProfileRecord stored = BlankProfile("A101");
  stored.Field(1) = "v2";
  suite.WriteProfiles({stored});
  suite.backend.Script(kOpenA101);
  suite.backend.Script({kF2});
  suite.Run();
  const ScreenBuffer& box = suite.LastScreen();
  EXPECT_NE(box.RowText(2).find(" History of Unit A101 "), std::string::npos) << box.TextDump();
  EXPECT_EQ(TextAt(box, 3, 2, 77),
            "*2025-01-06 09:03 user3    Keys issued      v2              \x1A v3             ");
  EXPECT_EQ(TextAt(box, 4, 2, 77),
            " 2025-01-06 09:02 user2    Keys issued      v1              \x1A v2             ");
  EXPECT_EQ(TextAt(box, 5, 2, 77),
            " 2025-01-06 09:01 user1    Keys issued                      \x1A v1             ");
  EXPECT_EQ(TextAt(box, 6, 2, 77), std::string(77, ' '));
  EXPECT_NE(box.RowText(20).find("Esc to close"), std::string::npos);
  EXPECT_EQ(box.At(21, 1).ch, 0xC0);  // the frame's bottom
  EXPECT_TRUE(ColorsAre(box, 3, 2, 77, suite.context.ColorText, 0));
}

TEST(HistoryBox, ScrollsAndClosesWithTheScreenAndTheEditsAsTheyWere) {
  UtcZone utc;
  ReviewSuite suite;
  WriteFile(suite.DataFile("UNITHIST.DAT"), HistoryOfA101(40));
  suite.backend.Script(kOpenA101);
  // Field 2 typed into (a blank first, which the edit keeps until it ends), then the box
  // opened from it.
  suite.backend.Script({kDownKey, " ", "b", "a", "y", kF2});
  std::vector<std::string> firsts;  // the user of the first line at each wait in the box
  suite.backend.on_wait = [&](const ScreenBuffer& screen) {
    if (screen.RowText(2).find("History of") != std::string::npos) {
      firsts.push_back(WithoutTrailingBlanks(TextAt(screen, 3, 20, 8)));
    }
  };
  suite.backend.Script(
      {kDownKey, kPgDnKey, kEndKey, kDownKey, kPgUpKey, kHomeKey, kUpKey, "x", kEscKey});
  // The edit goes on where it was: at the end of " bay".
  suite.backend.Script({"!", kF10});
  suite.Run();
  // 40 lines, "user40" first, 17 rows a page: the last page starts at line 24 (user17). Down
  // at the end, Up at the top and a key the box refuses leave it where it is.
  const std::vector<std::string> expected = {"user40", "user39", "user22", "user17", "user17",
                                             "user34", "user40", "user40", "user40"};
  EXPECT_EQ(firsts, expected);
  // The screen after the box is the one before it, cell for cell, the cursor where it was.
  const std::vector<ScreenBuffer>& waits = suite.backend.waits;
  size_t first_box = 0;
  while (first_box < waits.size() &&
         waits[first_box].RowText(2).find("History of") == std::string::npos) {
    ++first_box;
  }
  ASSERT_LT(first_box + 9, waits.size());
  const ScreenBuffer& before_box = waits[first_box - 1];
  const ScreenBuffer& after_box = waits[first_box + 9];
  EXPECT_EQ(TextAt(after_box, 13, 26, 4), " bay");
  EXPECT_EQ(after_box.TextDump(), before_box.TextDump());
  EXPECT_EQ(ForegroundDump(after_box), ForegroundDump(before_box));
  EXPECT_EQ(BackgroundDump(after_box), BackgroundDump(before_box));
  EXPECT_EQ(after_box.CursorColumn(), before_box.CursorColumn());
  EXPECT_EQ(after_box.Shape(), before_box.Shape());
  EXPECT_EQ(EditedField(after_box), 2);
  ProfileRecord saved = BlankProfile("A101");
  saved.Field(2) = "bay!";
  EXPECT_EQ(suite.Profiles(), EncodeProfile(saved));
}

TEST(HistoryBox, F1OverTheBoxShowsTheBoxsKeys) {
  ReviewSuite suite;
  suite.backend.Script(kOpenA101);
  suite.backend.Script({kF2, kF1});
  suite.Run();
  const std::string shown = suite.LastScreen().TextDump();
  EXPECT_NE(shown.find("Keys of the history"), std::string::npos) << shown;
  EXPECT_NE(shown.find("a page up or down"), std::string::npos) << shown;
}

TEST(HistoryBox, TheReviewScreensKeyBoxNamesF2) {
  ReviewSuite suite;
  suite.backend.Script(kOpenA101);
  suite.backend.Script({kF1});
  suite.Run();
  const std::string shown = suite.LastScreen().TextDump();
  EXPECT_NE(shown.find("F2             the Unit's history of saves"), std::string::npos) << shown;
}

TEST(HistoryBox, SaysWhenThereIsNoHistoryYet) {
  ReviewSuite suite;
  suite.backend.Script(kOpenA101);
  suite.backend.Script({kF2});
  suite.Run();
  EXPECT_NE(suite.LastScreen().RowText(3).find("No save of this Unit is in the history yet."),
            std::string::npos)
      << suite.LastScreen().TextDump();
}

}  // namespace
}  // namespace unitprof
