// F1 on every screen: a box with the screen's keys, which any key closes, leaving the screen
// and its edits as they were; F1 at the error trap's messages is a key like any other.
#include "frame/key_box.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/files.h"
#include "profiles/profile_file.h"
#include "profiles/review_suite.h"

namespace unitprof {
namespace {

using namespace testing;

// The row of `screen` that holds `text`, or 0.
int RowWith(const ScreenBuffer& screen, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (screen.RowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

struct BoxCase {
  const char* screen;
  std::vector<std::string> before;  // keys that reach the screen and edit on it
  const char* title;
  const char* keys;                // the keys of one of its lines
  const char* does;                // and what they do
  std::vector<std::string> after;  // keys after the box has closed
  std::function<void(const ReviewSuite&)> edits_kept;
};

void PrintTo(const BoxCase& c, std::ostream* out) {
  *out << c.screen;
}

std::string FieldOfRecord(const ReviewSuite& suite, int record, int field) {
  const std::string bytes = suite.Profiles();
  if (bytes.size() < static_cast<size_t>(record) * kProfileRecordLength) return "?";
  return WithoutTrailingBlanks(
      DecodeProfile(
          std::string_view(bytes).substr((record - 1) * kProfileRecordLength, kProfileRecordLength))
          .Field(field));
}

const BoxCase kBoxCases[] = {
    {"the profile menu",
     {},
     "Keys of the Unit Profile Menu",
     "1 2 3",
     "choose that item at once",
     {"3"},
     [](const ReviewSuite& suite) {
       EXPECT_NE(RowWith(suite.LastScreen(), "Current field name"), 0);
     }},
    {"the number entry",
     {"1", "a", "1"},
     "Keys of the number entry",
     "F2 \x19",
     "search by name or text",
     {"0", "1", kEnterKey},
     [](const ReviewSuite& suite) {
       EXPECT_NE(RowWith(suite.LastScreen(), " Review or change the profile for Unit A101 "), 0);
     }},
    // Insert on and the cursor after "new ": both stay, and the blank too.
    {"the review screen",
     {"1", "A", "1", "0", "1", kEnterKey, ExtendedKey(kScanIns), "n", "e", "w", " "},
     "Keys of the profile",
     "F10",
     "save the profile and return to the menu",
     {"!", kDownKey, "z", kF10},
     [](const ReviewSuite& suite) {
       EXPECT_EQ(FieldOfRecord(suite, 1, 1), "new !a 1");
       EXPECT_EQ(FieldOfRecord(suite, 1, 2), "z 2");
     }},
    {"the caption set-up",
     {"3", "x", "y"},
     "Keys of the caption set-up",
     "Esc",
     "drop this visit's changes and return to the menu",
     {"z", kF10},
     [](const ReviewSuite& suite) {
       EXPECT_EQ(ReadFile(suite.DataFile("UPROF.DAT")).substr(0, 13), "xyzs issued\r\n");
     }},
    {"the report selection",
     {"2", "y"},
     "Keys of the report selection",
     "Y N",
     "print this field, or not",
     {"y"},
     [](const ReviewSuite& suite) {
       EXPECT_EQ(TextAt(suite.LastScreen(), 8, 48, 5), " YES ");
       EXPECT_EQ(TextAt(suite.LastScreen(), 9, 48, 5), " YES ");
       EXPECT_EQ(suite.LastScreen().CursorRow(), 10);
     }},
    {"the printer box",
     {"2", "y", kF10},
     "Keys of the printer box",
     "Any other key",
     "start printing",
     {kEscKey},
     [](const ReviewSuite& suite) {
       EXPECT_TRUE(ShowsTheMenu(suite.LastScreen()));
       EXPECT_EQ(suite.backend.Printed(), "");
     }},
    {"the unit finder",
     {"1", kF2, "o", "k", "a"},
     "Keys of the Unit finder",
     "Enter",
     "open the Unit under the bar",
     {kEnterKey},
     [](const ReviewSuite& suite) {
       EXPECT_NE(RowWith(suite.LastScreen(), " Review or change the profile for Unit A101 "), 0);
     }},
};

class KeyBoxOn : public ::testing::TestWithParam<BoxCase> {};

TEST_P(KeyBoxOn, ShowsTheScreensKeysAndAnyKeyGivesTheScreenBackAsItWas) {
  const BoxCase& c = GetParam();
  ReviewSuite suite;
  suite.WriteProfiles({TaggedProfile("A101", "a")});
  suite.backend.Script(c.before);
  suite.backend.Script({kF1, "q"});
  suite.backend.Script(c.after);
  suite.Run();

  const size_t at_f1 = c.before.size();
  const auto& waits = suite.backend.waits;
  ASSERT_GT(waits.size(), at_f1 + 2);
  const ScreenBuffer& box = waits[at_f1 + 1];
  const int title_row = RowWith(box, " " + std::string(c.title) + " ");
  ASSERT_NE(title_row, 0) << box.TextDump();
  const int line_row = RowWith(box, std::string("\xB3 ") + c.keys + " ");
  ASSERT_NE(line_row, 0) << box.TextDump();
  EXPECT_GT(box.RowText(line_row).find(c.does), box.RowText(line_row).find(c.keys));
  EXPECT_TRUE(ColorsAre(box, line_row, static_cast<int>(box.RowText(line_row).find(c.keys)) + 1,
                        static_cast<int>(std::string(c.keys).size()), suite.context.ColorItem, 0));
  EXPECT_NE(RowWith(box, "F1" + std::string(2, ' ')), 0);
  const int closing_row = RowWith(box, "Any key closes this box.");
  EXPECT_GT(closing_row, title_row);
  EXPECT_FALSE(box.Shape().visible);
  // In the frame's colours, the title in those of the screens' titles.
  const SuiteContext& context = suite.context;
  const int left = static_cast<int>(box.RowText(title_row).find('\xDA')) + 1;
  EXPECT_TRUE(ColorsAre(box, title_row, left, 1, context.ColorFrame, 0));
  const int title_column = static_cast<int>(box.RowText(title_row).find(c.title)) + 1;
  EXPECT_TRUE(ColorsAre(box, title_row, title_column, 5, context.ColorText, context.ColorTitle));
  EXPECT_TRUE(ColorsAre(box, closing_row, left + 2, 24, context.ColorLabel, 0));

  ExpectSameScreen(waits[at_f1 + 2], waits[at_f1]);
  // The tones of the same keys without F1 and its closing key: none more.
  ReviewSuite without_box;
  without_box.WriteProfiles({TaggedProfile("A101", "a")});
  without_box.backend.Script(c.before);
  without_box.backend.Script(c.after);
  without_box.Run();
  EXPECT_EQ(suite.backend.Tones(), without_box.backend.Tones());
  // And the same screen at the end, and the same files: nothing the box did stays.
  ExpectSameScreen(suite.LastScreen(), without_box.LastScreen());
  EXPECT_EQ(suite.Profiles(), without_box.Profiles());
  EXPECT_EQ(ReadFile(suite.DataFile("UPROF.DAT")), ReadFile(without_box.DataFile("UPROF.DAT")));
  c.edits_kept(suite);
}

INSTANTIATE_TEST_SUITE_P(Screens, KeyBoxOn, ::testing::ValuesIn(kBoxCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.screen + 4; *p != '\0'; ++p) {
    if (*p != ' ' && *p != '-') name += *p;
  }
  return name;
});

// F1 at the disk message is the key that tries the save again, as any key there is; no box.
TEST(KeyBox, AtTheErrorTrapsMessagesF1IsAKeyLikeAnyOther) {
  ReviewSuite suite;
  suite.backend.on_f10 = [&suite] {
    suite.backend.Files().InjectFault(FileOp::kWrite, 1, kDiskFull);
  };
  suite.backend.Script({"1", "A", "1", "0", "1", kEnterKey, "k", kF10, kF1});
  suite.Run();
  for (const ScreenBuffer& shown : suite.backend.waits) {
    EXPECT_EQ(RowWith(shown, "Any key closes this box."), 0) << shown.TextDump();
  }
  EXPECT_EQ(FieldOfRecord(suite, 1, 1), "k");
  EXPECT_TRUE(ShowsTheMenu(suite.LastScreen()));
}

// A screen without a box leaves F1 to its key wait.
TEST(KeyBox, NoBoxNoKeyTaken) {
  TestProgram test;
  EXPECT_FALSE(ShowKeyBox(test.program));
  EXPECT_EQ(test.backend.Presents(), 0);
}

}  // namespace
}  // namespace unitprof
