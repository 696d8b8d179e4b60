// The review screen run from the profile menu: the number entry and its refusals, the
// search, the framed screen cell for cell, the edit loop's keys, F10 and Esc.
#include "profiles/review_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/files.h"
#include "frame/headless_backend.h"
#include "profiles/review_suite.h"

namespace unitprof {
namespace {

using namespace testing;

const std::vector<ToneRecord> kErrorTone = {{1100, 1}, {32767, 1}, {1000, 1}};

// A screen's text dump built by placing texts on blank rows.
class ExpectedScreen {
 public:
  ExpectedScreen() : rows_(25, std::string(80, ' ')) {}
  void Put(int row, int column, const std::string& text) {
    rows_[row - 1].replace(column - 1, text.size(), text);
  }
  std::string Dump() const {
    std::string dump;
    for (const std::string& row : rows_) dump += row + "\n";
    return dump;
  }

 private:
  std::vector<std::string> rows_;
};

// The review screen's frame for `title`, the help lines, the captions and the seven fields
// (field 1 between the editor's markers).
ExpectedScreen ReviewScreenWith(const std::string& title, const std::vector<std::string>& fields) {
  ExpectedScreen screen;
  const int width = (74 - title.size()) % 2 == 0 ? 74 : 75;
  const int pad = (width - static_cast<int>(title.size())) / 2;
  const std::string dashes(pad - 2, '\xC4');
  screen.Put(3, 2, "\xDA" + dashes + "\xB4 " + title + " \xC3" + dashes + "\xBF");
  for (int row = 4; row <= 18; ++row) {
    screen.Put(row, 2, "\xB3");
    screen.Put(row, width + 3, "\xB3");
  }
  screen.Put(19, 2, "\xC0" + std::string(width, '\xC4') + "\xD9");
  for (int i = 1; i <= 7; ++i) {
    const std::string& caption = kCaptions[i];
    screen.Put(i + 11, 4, caption + " " + std::string(20 - caption.size(), '-'));
    screen.Put(i + 11, 26, fields[i - 1]);
  }
  screen.Put(12, 25, "\xDD");
  screen.Put(12, 56, "\xDE");
  screen.Put(21, 1, "Press F2 for the history of this Unit.");
  screen.Put(22, 1, std::string(80, '-'));
  screen.Put(23, 1, "Press Enter for line entry.");
  screen.Put(24, 1,
             "F10 to accept changes - Esc to cancel changes - \x18 to go up. - \x19 to go down.");
  return screen;
}

std::vector<std::string> TaggedFields(const std::string& tag) {
  std::vector<std::string> fields;
  for (int i = 1; i <= 7; ++i)
    fields.push_back(Padded(tag + " " + std::to_string(i), i <= 5 ? 30 : 50));
  return fields;
}

// The screen waiting for the first key of `keys` typed into the number entry.
struct Opened {
  ReviewSuite suite;
  explicit Opened(const std::vector<std::string>& keys) {
    suite.backend.Script({"1"});
    suite.backend.Script(keys);
    suite.Run();
  }
  const ScreenBuffer& Screen() const { return suite.LastScreen(); }
};

TEST(ReviewScreen, ShowsTheAssignedTenantHisPhoneAndBothDatesInTheirColumns) {
  ReviewSuite suite;
  suite.WriteProfiles({TaggedProfile("A101", "a")});
  suite.backend.Script({"1", "A", "1", "0", "1", kEnterKey});
  suite.Run();
  const ScreenBuffer& shown = suite.LastScreen();

  ExpectedScreen expected =
      ReviewScreenWith("Review or change the profile for Unit A101", TaggedFields("a"));
  expected.Put(4, 4, "Currently assigned to:");
  expected.Put(6, 4, "Mr. and Mrs. J.D. Okafor, Chidi  ");
  expected.Put(7, 4, Padded("Flat A101", 30));
  expected.Put(8, 4, Padded("Harbourside Gardens", 30));
  expected.Put(9, 4, Padded("Port Ellis  PE4 2QT", 30));
  expected.Put(10, 4, "Phone number: (555)014-3921");
  expected.Put(6, 40, "Lease start date: 04-07-1992");
  expected.Put(7, 42, "Lease end date: 03-31-1997");
  EXPECT_EQ(shown.TextDump(), expected.Dump());

  // The colons of both dates in column 51 + 5, the dates two columns right of them.
  EXPECT_EQ(shown.At(6, 56).ch, ':');
  EXPECT_EQ(shown.At(7, 56).ch, ':');
  EXPECT_EQ(TextAt(shown, 6, 58, 10), "04-07-1992");
  EXPECT_EQ(TextAt(shown, 7, 58, 10), "03-31-1997");

  const SuiteContext& c = suite.context;
  EXPECT_TRUE(ColorsAre(shown, 3, 2, 76, c.ColorFrame, 0) == false);    // the title has its own
  EXPECT_TRUE(ColorsAre(shown, 3, 18, 44, c.ColorText, c.ColorTitle));  // " title "
  EXPECT_TRUE(ColorsAre(shown, 3, 2, 16, c.ColorFrame, 0));
  EXPECT_TRUE(ColorsAre(shown, 19, 2, 76, c.ColorFrame, 0));
  // The assignment block in the frame's colour.
  EXPECT_TRUE(ColorsAre(shown, 4, 4, 22, c.ColorFrame, 0));
  EXPECT_TRUE(ColorsAre(shown, 6, 4, 33, c.ColorFrame, 0));
  EXPECT_TRUE(ColorsAre(shown, 10, 4, 27, c.ColorFrame, 0));
  EXPECT_TRUE(ColorsAre(shown, 7, 42, 26, c.ColorFrame, 0));
  for (int row = 12; row <= 18; ++row) {
    EXPECT_TRUE(ColorsAre(shown, row, 4, 21, c.ColorLabel, 0)) << row;  // caption and dashes
  }
  EXPECT_TRUE(ColorsAre(shown, 12, 25, 32, c.ColorTitle, 7));  // field 1 being edited
  for (int row = 13; row <= 18; ++row) {
    EXPECT_TRUE(ColorsAre(shown, row, 26, row <= 16 ? 30 : 50, c.ColorText, 0)) << row;
  }
  EXPECT_TRUE(ColorsAre(shown, 21, 1, 38, c.ColorHeading, 0));  // the history key, as the help
  EXPECT_TRUE(ColorsAre(shown, 22, 1, 80, c.ColorHeading, 0));
}

TEST(ReviewScreen, AnUnassignedUnitShowsOnlyTheLineThatSaysSoAndBlankFields) {
  ReviewSuite suite;
  suite.backend.Script({"1", "A", "1", "0", "2", kEnterKey});
  suite.Run();
  ExpectedScreen expected = ReviewScreenWith("Review or change the profile for Unit A102",
                                             std::vector<std::string>(7, ""));
  expected.Put(4, 4, "No Tenant is assigned to this Unit.");
  EXPECT_EQ(suite.LastScreen().TextDump(), expected.Dump());
}

TEST(ReviewScreen, ATermNounOfAnotherLengthKeepsBothColonsInOneColumn) {
  ReviewSuite suite;
  suite.context.TermNoun = "Tenancy";  // 7: the colons in column 58
  suite.backend.Script({"1", "A", "1", "0", "1", kEnterKey});
  suite.Run();
  const ScreenBuffer& shown = suite.LastScreen();
  EXPECT_EQ(TextAt(shown, 6, 40, 30), "Tenancy start date: 04-07-1992");
  EXPECT_EQ(TextAt(shown, 7, 42, 28), "Tenancy end date: 03-31-1997");
  EXPECT_EQ(shown.At(6, 58).ch, ':');
  EXPECT_EQ(shown.At(7, 58).ch, ':');
}

TEST(ReviewScreen, ASevenDigitPhoneAndUnsetDatesShowAsTheirBlanks) {
  Opened opened({"B", "2", "0", "1", kEnterKey});
  const ScreenBuffer& shown = opened.Screen();
  EXPECT_EQ(TextAt(shown, 6, 4, 28), "Mr. M.R. Rossi, Marco       ");
  EXPECT_EQ(TextAt(shown, 10, 4, 28), "Phone number: (   )555-3030 ");
  EXPECT_EQ(TextAt(shown, 6, 40, 30), Padded("Lease start date:", 30));
  EXPECT_EQ(TextAt(shown, 7, 42, 28), Padded("Lease end date:", 28));
}

TEST(ReviewScreen, ThePhoneFieldShowsInItsThirteenCharacterLayout) {
  struct Case {
    std::string field;  // the occupant record's 10 places
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"1234567890", "Phone number: (123)456-7890"},
      {"   5553030", "Phone number: (   )555-3030"},
      {"5553030   ", "Phone number: (555)303-0   "},
      {"          ", "Phone number: (   )   -    "},
  };
  for (const Case& c : cases) {
    std::vector<SuiteUnit> units = {kSuiteUnits[0]};
    units[0].phone = c.field;
    ReviewSuite suite(units);
    suite.backend.Script({"1", "A", "1", "0", "1", kEnterKey});
    suite.Run();
    EXPECT_EQ(TextAt(suite.LastScreen(), 10, 4, 28), c.shown + " ") << c.field;
  }
}

TEST(ReviewScreen, ThePromptEndsInColumn46AndARefusalStandsOnRow12) {
  struct Case {
    std::string noun;
    int column;  // of the prompt and of the refusal
  };
  for (const Case& c : std::vector<Case>{{"Unit", 29}, {"Property", 25}}) {
    ReviewSuite suite;
    suite.context.UnitNoun = c.noun;
    suite.backend.Script({"1", "Z", "Z", kEnterKey, "a"});
    suite.Run();
    const std::vector<ScreenBuffer>& waits = suite.backend.waits;
    ASSERT_EQ(waits.size(), 6u) << c.noun;  // menu, Z, Z, Enter, a, and the next key
    const ScreenBuffer& entry = waits[1];
    const std::string prompt = "Enter " + c.noun + " number:";
    EXPECT_EQ(TextAt(entry, 10, c.column, prompt.size()), prompt) << c.noun;
    EXPECT_EQ(c.column + static_cast<int>(prompt.size()) - 1, 46);
    EXPECT_EQ(TextAt(entry, 10, 1, c.column - 1), std::string(c.column - 1, ' '));
    EXPECT_EQ(TextAt(entry, 10, 47, 9), "\xDD       \xDE") << c.noun;
    EXPECT_EQ(TextAt(entry, 23, 23, 18 + c.noun.size() + 14),
              "Press Esc for the " + c.noun + " Profile Menu.");
    EXPECT_TRUE(ColorsAre(entry, 10, c.column, prompt.size(), suite.context.ColorLabel, 0));

    const ScreenBuffer& refused = waits[4];
    const std::string message = " ZZ is not a valid " + c.noun + "!! ";
    EXPECT_EQ(TextAt(refused, 12, c.column, message.size()), message) << c.noun;
    EXPECT_TRUE(ColorsAre(refused, 12, c.column, message.size(), suite.context.ColorTitle,
                          suite.context.ColorErrorBack));
    EXPECT_EQ(TextAt(refused, 10, 47, 9), "\xDD       \xDE");  // the entry starts again empty
    EXPECT_EQ(suite.backend.Tones(), kErrorTone);

    // The next key erases the message and is taken as input, as a capital.
    const ScreenBuffer& after = waits[5];
    EXPECT_EQ(after.RowText(12), std::string(80, ' ')) << c.noun;
    EXPECT_EQ(TextAt(after, 10, 47, 9),
              "\xDD"
              "A      \xDE")
        << c.noun;
  }
}

TEST(ReviewScreen, AnEmptyEntryOnlyBeepsAndEscGoesBackToTheMenuOnItem1) {
  ReviewSuite suite;
  suite.backend.Script({"1", kEnterKey, " ", kEnterKey, kEscKey});
  suite.Run();
  const std::vector<ScreenBuffer>& waits = suite.backend.waits;
  ASSERT_EQ(waits.size(), 6u);
  std::vector<ToneRecord> two_tones = kErrorTone;
  two_tones.insert(two_tones.end(), kErrorTone.begin(), kErrorTone.end());
  EXPECT_EQ(suite.backend.Tones(), two_tones);
  EXPECT_EQ(waits[2].RowText(12), std::string(80, ' '));  // no message for an empty entry
  EXPECT_EQ(TextAt(waits[5], 9, 19, 39), "   1 - Review or change a Unit Profile.");
  EXPECT_TRUE(ColorsAre(waits[5], 9, 19, 45, 0, suite.context.ColorText));
  EXPECT_EQ(suite.program.MenuChoice, 1);
  EXPECT_EQ(suite.Profiles(), "");
}

TEST(ReviewScreen, FindsTheUnitItsTypedNumberNames) {
  struct Case {
    std::vector<std::string> keys;
    std::string title;  // "" when the entry is refused
  };
  const std::vector<Case> cases = {
      // Lower-case letters are taken as capitals.
      {{"a", "1", "0", "1", kEnterKey}, "Review or change the profile for Unit A101"},
      // The seventh character starts the search without Enter.
      {{"G", "A", "R", "A", "G", "E", "1"}, "Review or change the profile for Unit GARAGE1"},
      {{"g", "a", "r", "a", "g", "e", "1"}, "Review or change the profile for Unit GARAGE1"},
      // An entry listed with a lower-case letter can never be found.
      {{"c", "5", kEnterKey}, ""},
      // Leading and trailing blanks are removed; inner ones count.
      {{" ", "B", "2", "0", "1", kEnterKey}, "Review or change the profile for Unit B201"},
      {{"B", " ", "2", "0", "1", kEnterKey}, ""},
  };
  for (const Case& c : cases) {
    Opened opened(c.keys);
    const ScreenBuffer& shown = opened.Screen();
    if (c.title.empty()) {
      EXPECT_NE(shown.RowText(12).find("is not a valid Unit!!"), std::string::npos) << c.keys[0];
    } else {
      EXPECT_NE(shown.RowText(3).find(" " + c.title + " "), std::string::npos) << c.title << "\n"
                                                                               << shown.TextDump();
    }
  }
}

TEST(ReviewScreen, ATitleOfOddLengthWidensTheFrameToColumn78) {
  Opened opened({"G", "A", "R", "A", "G", "E", "1"});
  ExpectedScreen frame = ReviewScreenWith("Review or change the profile for Unit GARAGE1",
                                          std::vector<std::string>(7, ""));
  const std::string expected = frame.Dump();
  const ScreenBuffer& shown = opened.Screen();
  EXPECT_EQ(shown.RowText(3), expected.substr(2 * 81, 80));
  EXPECT_EQ(shown.RowText(19), expected.substr(18 * 81, 80));
  EXPECT_EQ(shown.At(3, 78).ch, 0xBF);
  EXPECT_EQ(shown.At(19, 78).ch, 0xD9);
  EXPECT_EQ(shown.At(11, 78).ch, 0xB3);
  EXPECT_EQ(opened.suite.program.menu.BoxWidth, 75);
}

TEST(ReviewScreen, ATwiceListedNumberOpensAndSavesTheLaterRecord) {
  ReviewSuite suite;
  suite.WriteProfiles({BlankProfile("A101"), BlankProfile("A102"), BlankProfile("B201"),
                       TaggedProfile("DUP1", "first"), BlankProfile("GARAGE1"),
                       TaggedProfile("DUP1", "later")});
  const std::string before = suite.Profiles();
  suite.backend.Script({"1", "D", "U", "P", "1", kEnterKey, "X", kF10});
  suite.Run();
  const ScreenBuffer& editing = suite.backend.waits[6];
  EXPECT_EQ(TextAt(editing, 4, 4, 22), "Currently assigned to:");
  EXPECT_EQ(TextAt(editing, 6, 4, 25), "Mrs. A.D. Doyle, Ann     ");
  EXPECT_EQ(TextAt(editing, 13, 26, 7), "later 2");
  const std::string after = suite.Profiles();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 5 * 261), before.substr(0, 5 * 261));
  ProfileRecord saved = TaggedProfile("DUP1", "later");
  saved.Field(1) = "Xater 1";
  EXPECT_EQ(after.substr(5 * 261), EncodeProfile(saved));
}

TEST(ReviewScreen, TheEndKeysMoveBetweenTheFieldsWithWrap) {
  struct Case {
    std::vector<std::string> keys;
    int field;  // edited after them
  };
  const std::vector<std::string> six_downs(6, kDownKey);
  auto then = [](std::vector<std::string> keys, const std::vector<std::string>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  const std::vector<Case> cases = {
      {{}, 1},
      {{kUpKey}, 7},
      {{kUpKey, kUpKey}, 6},
      {{kShiftTab}, 7},
      {{kDownKey}, 2},
      {then(six_downs, {kDownKey}), 1},
      {std::vector<std::string>(7, kEnterKey), 1},
      {std::vector<std::string>(7, kTabKey), 1},
      {then(six_downs, {}), 7},
      {{kDownKey, kDownKey, kDownKey, kHomeKey}, 1},
      {{kUpKey, kHomeKey}, 1},
      {{kDownKey, kCtrlEnd}, 3},  // Ctrl+End on an empty field moves on
      {{kDownKey, kDownKey, kShiftTab}, 2},
  };
  for (const Case& c : cases) {
    Opened opened(then({"A", "1", "0", "2", kEnterKey}, c.keys));
    EXPECT_EQ(EditedField(opened.Screen()), c.field) << c.keys.size();
  }
}

TEST(ReviewScreen, AFieldFilledUpMovesOnToTheNext) {
  struct Case {
    std::vector<std::string> before;  // to reach the field
    int width;
    int next;
  };
  const std::vector<Case> cases = {
      {{kDownKey, kDownKey}, 30, 4},  // field 3
      {{kUpKey}, 50, 1},              // field 7
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys = {"A", "1", "0", "2", kEnterKey};
    keys.insert(keys.end(), c.before.begin(), c.before.end());
    for (int i = 0; i < c.width; ++i)
      keys.push_back(std::string(1, static_cast<char>('a' + i % 26)));
    Opened opened(keys);
    EXPECT_EQ(EditedField(opened.Screen()), c.next) << c.width;
    // One character short of the width stays in the field.
    keys.pop_back();
    Opened short_of(keys);
    EXPECT_EQ(EditedField(short_of.Screen()), c.next == 1 ? 7 : 3) << c.width;
  }
}

TEST(ReviewScreen, F10WritesTheRecordAtItsPlaceAndTheFileGrowsToIt) {
  ReviewSuite suite;
  suite.backend.Script({"1", "B", "2", "0", "1", kEnterKey});
  suite.backend.ScriptText("2 keys");
  suite.backend.Script({kEnterKey, kEnterKey});
  suite.backend.ScriptText("Cat");
  suite.backend.Script({kF10});
  suite.Run();
  const std::string bytes = suite.Profiles();
  ASSERT_EQ(bytes.size(), 3u * 261);
  EXPECT_EQ(bytes.substr(0, 2 * 261), std::string(2 * 261, '\0'));
  ProfileRecord saved = BlankProfile("B201");
  saved.Field(1) = "2 keys";
  saved.Field(3) = "Cat";
  EXPECT_EQ(bytes.substr(2 * 261), EncodeProfile(saved));
  // Back on the menu, with the record file open again.
  EXPECT_NE(suite.LastScreen().RowText(7).find("Unit Profile Menu"), std::string::npos);
  EXPECT_TRUE(suite.console.IsOpen(4));

  // Opened again, the screen shows what was saved.
  ReviewSuite again;
  testing::WriteFile(again.DataFile("UNITDS.DAT"), bytes);
  again.backend.Script({"1", "B", "2", "0", "1", kEnterKey});
  again.Run();
  EXPECT_EQ(TextAt(again.LastScreen(), 12, 26, 30), Padded("2 keys", 30));
  EXPECT_EQ(TextAt(again.LastScreen(), 14, 26, 30), Padded("Cat", 30));
}

TEST(ReviewScreen, F10WithoutChangesTrimsOnlyTheFieldsTheEditorVisited) {
  ReviewSuite suite;
  ProfileRecord stored = TaggedProfile("A101", "x");
  stored.Field(1) = "  two blanks first";
  stored.Field(2) = "  not visited";
  suite.WriteProfiles({stored});
  suite.backend.Script({"1", "A", "1", "0", "1", kEnterKey, kF10});
  suite.Run();
  ProfileRecord expected = stored;
  expected.Field(1) = "two blanks first";
  EXPECT_EQ(suite.Profiles(), EncodeProfile(expected));
}

TEST(ReviewScreen, ARecordOfAnotherUnitShowsBlankFieldsAndF10OverwritesIt) {
  ReviewSuite suite;
  suite.WriteProfiles({TaggedProfile("A101", "a"), TaggedProfile("OLD", "old")});
  suite.backend.Script({"1", "A", "1", "0", "2", kEnterKey});
  suite.backend.ScriptText("new");
  suite.backend.Script({kF10});
  suite.Run();
  // The other unit's "old 1".."old 7" are not shown: every field is blank, field 1 between
  // the editor's markers and in its colours, the others in the text colour.
  const ScreenBuffer& editing = suite.backend.waits[6];
  EXPECT_EQ(EditedField(editing), 1);
  for (int row = 12; row <= 18; ++row) {
    const int width = row <= 16 ? 30 : 50;
    EXPECT_EQ(TextAt(editing, row, 26, width), std::string(width, ' ')) << row;
    if (row == 12) {
      EXPECT_EQ(TextAt(editing, row, 25, 32), "\xDD" + std::string(30, ' ') + "\xDE");
      EXPECT_TRUE(ColorsAre(editing, row, 26, width, suite.context.ColorTitle, 7));
    } else {
      EXPECT_TRUE(ColorsAre(editing, row, 26, width, suite.context.ColorText, 0)) << row;
    }
  }
  ProfileRecord expected = BlankProfile("A102");
  expected.Field(1) = "new";
  const std::string bytes = suite.Profiles();
  EXPECT_EQ(bytes.substr(0, 261), EncodeProfile(TaggedProfile("A101", "a")));
  EXPECT_EQ(bytes.substr(261), EncodeProfile(expected));
}

TEST(ReviewScreen, EscInTheEditLoopLeavesTheFileAsItWas) {
  ReviewSuite suite;
  suite.WriteProfiles({TaggedProfile("A101", "a"), TaggedProfile("A102", "b")});
  const std::string before = suite.Profiles();
  suite.backend.Script({"1", "A", "1", "0", "2", kEnterKey});
  suite.backend.ScriptText("changed");
  suite.backend.Script({kDownKey});
  suite.backend.ScriptText("also");
  suite.backend.Script({kEscKey});
  suite.Run();
  EXPECT_EQ(suite.Profiles(), before);
  EXPECT_NE(suite.LastScreen().RowText(7).find("Unit Profile Menu"), std::string::npos);

  // An absent record stays absent.
  ReviewSuite empty;
  empty.backend.Script({"1", "B", "2", "0", "1", kEnterKey, "x", kEscKey});
  empty.Run();
  EXPECT_EQ(empty.Profiles(), "");
}

TEST(ReviewScreen, AnUnexpectedErrorNamesTheLineOfItsStep) {
  struct Case {
    const char* what;
    std::function<void(ReviewSuite&)> break_it;
    std::string message;
  };
  const std::vector<Case> cases = {
      // The start-up's second opening (UNITDS.DAT after UPROF.DAT) fails: the data-file
      // message and the menu, with channel 4 closed; the look-up then finds it closed.
      {"record file not opened",
       [](ReviewSuite& s) { s.backend.Files().InjectFault(FileOp::kOpen, 2, kPathFileAccess); },
       "System error  52  in line  3200  Press any key to restart."},
      {"occupant file not open", [](ReviewSuite& s) { s.console.Release(1); },
       "System error  52  in line  3310  Press any key to restart."},
      {"record write refused",
       [](ReviewSuite& s) { s.backend.Files().InjectFault(FileOp::kWrite, 1, 57); },
       "System error  57  in line  3330  Press any key to restart."},
  };
  for (const Case& c : cases) {
    ReviewSuite suite;
    c.break_it(suite);
    suite.backend.Script({"1", "A", "1", "0", "1", kEnterKey, kF10, "k"});
    suite.Run();
    bool shown = false;
    for (const ScreenBuffer& wait : suite.backend.waits) {
      shown = shown || wait.RowText(25).substr(0, c.message.size()) == c.message;
    }
    EXPECT_TRUE(shown) << c.what << "\n" << suite.LastScreen().TextDump();
    EXPECT_EQ(suite.Profiles(), "") << c.what;
  }
}

TEST(ReviewScreen, ACaptionTooLongForItsPlaceIsCutBeforeTheField) {
  ReviewSuite suite;
  testing::WriteFile(suite.DataFile("UPROF.DAT"),
                     "A caption of 26 characters\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\n");
  suite.backend.Script({"1", "A", "1", "0", "2", kEnterKey, kDownKey});
  suite.Run();
  EXPECT_EQ(TextAt(suite.LastScreen(), 12, 4, 27), "A caption of 26 char" + std::string(7, ' '));
  EXPECT_EQ(TextAt(suite.LastScreen(), 13, 4, 21), "B -------------------");
}

}  // namespace
}  // namespace unitprof
