// The unit finder from the number entry: what a search lists, where it says the words were
// found, the list's keys, Enter as typing the identifier, Esc, reading errors, no writes.
#include "profiles/unit_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/files.h"
#include "frame/headless_backend.h"
#include "profiles/review_suite.h"

namespace unitprof {
namespace {

using namespace testing;

const std::string kNoMatch = "No Unit holds every word of the search.";

// Names in code page 437: \x82 e acute, \x81 u umlaut, \x90 E acute. DUP1 is listed twice (4
// and 6); B201's record holds another unit's key, so it has no profile.
const std::vector<SuiteUnit> kFinderUnits = {
    {"A101", "Okafor", "1C", "Flat A101", "5550143921", "MDG", "RC_"},
    {"A102", "", "", "", "", "", ""},
    {"B204", "Caf\x82 Nero Ltd", "", "Shop B204", "5550196969", "PAA", "TLA"},
    {"DUP1", "Doyle, Jim", "1J", "Store 1", "5557654001", "PAA", "TLA"},
    {"A106", "M\x81ller", "4AM", "Flat A106", "5550112233", "PAB", "TLB"},
    {"DUP1", "Doyle, Ann", "2A", "Store 2", "5557654002", "PAB", "TLB"},
    {"CAF\x90", "Brennan", "21", "Kiosk 1", "5550190017", "PAC", "TLC"},
    {"B201", "Rossi", "1M", "Flat B201", "5553030", "   ", "   "},
};

ProfileRecord ProfileWith(const std::string& id, const std::vector<std::string>& fields) {
  ProfileRecord record = BlankProfile(id);
  for (size_t i = 0; i < fields.size(); ++i) record.Field(static_cast<int>(i) + 1) = fields[i];
  return record;
}

std::vector<ProfileRecord> FinderProfiles() {
  ProfileRecord foreign = ProfileWith("B999", {"", "", "parrot"});
  return {ProfileWith("A101", {"2 front, 1 back", "Bay 14", "1 cat \"Miso\""}),
          BlankProfile("A102"),
          ProfileWith("B204", {"", "", "", "", "", "", "Coffee machine serviced"}),
          ProfileWith("DUP1", {"Jim's spare keys"}),
          ProfileWith("A106", {"", "", "2 dogs, F\x82lix and Rex"}),
          ProfileWith("DUP1", {"", "Bay 9"}),
          ProfileWith("CAF\x90", {"", "", "", "", "", "Espresso bar"}),
          foreign};
}

// The suite of the finder's cases, waiting for keys at the number entry.
struct FinderSuite {
  FinderSuite() { suite.WriteProfiles(FinderProfiles()); }
  // Opens the finder with F2 and types `search` (UTF-8, as the terminal reads it).
  void Search(const std::string& search) {
    suite.backend.Script({"1", kF2});
    suite.backend.ScriptTyped(search);
    suite.Run();
  }
  const ScreenBuffer& Screen() const { return suite.LastScreen(); }
  ReviewSuite suite{kFinderUnits};
};

// A list row as it stands from column 4: the identifier (4 places, the longest), who is
// assigned (35, the words where nobody is) and where the words were found.
std::string ListRow(const std::string& id, const std::string& assigned,
                    const std::string& found = "") {
  std::string row = Padded(id, 4) + " " + Padded(assigned, 35) + " " + found;
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// The rows of the list (rows 5 to 20, from column 4), up to the first blank one.
std::vector<std::string> ListedRows(const ScreenBuffer& screen) {
  std::vector<std::string> rows;
  for (int row = 5; row <= 20; ++row) {
    std::string text = TextAt(screen, row, 4, 72);
    text.erase(text.find_last_not_of(' ') + 1);
    if (text.empty()) break;
    rows.push_back(text);
  }
  return rows;
}

const std::string kOkafor = ListRow("A101", "Mr. C. Okafor");
const std::string kNobody = ListRow("A102", "No Tenant is assigned to this Unit.");
const std::string kCafe = ListRow("B204", "Caf\x82 Nero Ltd");
const std::string kMuller = ListRow("A106", "Dr. A.M. M\x81ller");
const std::string kDoyleAnn = ListRow("DUP1", "Mrs. A. Doyle, Ann");
const std::string kBrennan = ListRow("CAF\x90", "Mrs. and Mr. Brennan");
const std::string kRossi = ListRow("B201", "Mr. M. Rossi");

struct SearchCase {
  const char* name;
  const char* search;
  std::vector<std::string> rows;
};

void PrintTo(const SearchCase& c, std::ostream* out) {
  *out << c.name;
}

class FinderSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FinderSearch, ListsTheUnitsThatHoldEveryWord) {
  const SearchCase& c = GetParam();
  FinderSuite finder;
  finder.Search(c.search);
  const ScreenBuffer& screen = finder.Screen();
  ASSERT_NE(screen.RowText(2).find(" Unit finder "), std::string::npos) << screen.TextDump();
  EXPECT_EQ(ListedRows(screen), c.rows) << screen.TextDump();
  const size_t listed = c.rows == std::vector<std::string>{kNoMatch} ? 0 : c.rows.size();
  const std::string count = std::to_string(listed) + " of 7";
  EXPECT_EQ(TextAt(screen, 3, 76 - count.size(), count.size()), count);
  EXPECT_EQ(finder.suite.backend.Tones(), std::vector<ToneRecord>{});
}

const SearchCase kSearchCases[] = {
    {"ByTheIdentifier", "a10", {kOkafor, kNobody, kMuller}},
    {"ByTheIdentifierInCapitals", "B2", {kCafe, kRossi}},
    {"ByAPartOfTheName", "kafo", {kOkafor}},
    {"ByTheSalutation", "dr.", {kMuller}},
    {"ByAnAccentedNameTypedWithoutItsAccent", "muller", {kMuller}},
    {"ByAnAccentedIdentifierAndNameTypedWithoutAccents", "cafe", {kCafe, kBrennan}},
    {"ByTheAccentedCapitalTyped", "CAFÉ", {kCafe, kBrennan}},
    {"ByAFieldsText", "miso", {ListRow("A101", "Mr. C. Okafor", "Pets: 1 cat \"Miso\"")}},
    {"ByAnAccentedFieldTypedWithoutItsAccent",
     "felix",
     {ListRow("A106", "Dr. A.M. M\x81ller", "Pets: 2 dogs, F\x82lix and Rex")}},
    {"TwoWordsInTheNameAndAField",
     "okafor bay",
     {ListRow("A101", "Mr. C. Okafor", "Parking bay: Bay 14")}},
    // Of the two places, the one with more of the words' letters is named.
    {"TwoWordsInTwoPlacesOutsideTheName",
     "bay store",
     {ListRow("DUP1", "Mrs. A. Doyle, Ann", "Address: Store 2")}},
    {"ByTheAddress", "kiosk", {ListRow("CAF\x90", "Mrs. and Mr. Brennan", "Address: Kiosk 1")}},
    {"ByThePhoneAsWrittenWithItsSigns",
     "555-0112",
     {ListRow("A106", "Dr. A.M. M\x81ller", "Phone number: 5550112233")}},
    {"NoMatch", "zebra", {kNoMatch}},
    {"NoMatchForOneOfTwoWords", "okafor zebra", {kNoMatch}},
    {"AnEmptySearch", "", {kOkafor, kNobody, kCafe, kMuller, kDoyleAnn, kBrennan, kRossi}},
    {"BlanksAloneAreAnEmptySearch",
     "  ",
     {kOkafor, kNobody, kCafe, kMuller, kDoyleAnn, kBrennan, kRossi}},
    // Listed once, at its later position, with the later position's tenant and profile.
    {"AnIdentifierListedTwice", "dup1", {kDoyleAnn}},
    {"TheEarlierOfAnIdentifierListedTwiceIsNotSearched", "jim", {kNoMatch}},
    {"AUnitWithoutAProfileByItsOccupant", "rossi", {kRossi}},
    {"AUnitWithoutAProfileByItsAddress",
     "flat b201",
     {ListRow("B201", "Mr. M. Rossi", "Address: Flat B201")}},
    {"AUnitWithoutAProfileIsNotFoundByTheRecordsText", "parrot", {kNoMatch}},
    {"AnUnassignedUnitIsNotFoundByItsWords", "assigned", {kNoMatch}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FinderSearch, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnitFinder, ShowsTheMatchesInTheAccentColoursAndTheFirstRowUnderTheBar) {
  FinderSuite finder;
  finder.Search("cafe");
  const ScreenBuffer& screen = finder.Screen();
  const SuiteContext& c = finder.suite.context;
  // Row 5 under the bar (the menu's highlight colours), the name's "Caf\x82" matched in it.
  EXPECT_TRUE(ColorsAre(screen, 5, 4, 5, 0, c.ColorText));
  EXPECT_TRUE(ColorsAre(screen, 5, 9, 4, c.ColorItem, c.ColorAccentBack));
  EXPECT_TRUE(ColorsAre(screen, 5, 13, 63, 0, c.ColorText));
  // Row 6 in the text colours, the identifier matched.
  EXPECT_TRUE(ColorsAre(screen, 6, 4, 4, c.ColorItem, c.ColorAccentBack));
  EXPECT_TRUE(ColorsAre(screen, 6, 8, 68, c.ColorText, 0));
  // The frame, the search in the field's edit colours, the cursor after it.
  EXPECT_EQ(TextAt(screen, 2, 2, 1), "\xDA");
  EXPECT_EQ(TextAt(screen, 21, 2, 1), "\xC0");
  EXPECT_TRUE(ColorsAre(screen, 2, 2, 10, c.ColorFrame, 0));
  EXPECT_EQ(TextAt(screen, 3, 4, 13),
            "Search: \xDD"
            "cafe");
  EXPECT_TRUE(ColorsAre(screen, 3, 12, 42, c.ColorTitle, 7));
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorColumn(), 17);
  EXPECT_TRUE(screen.Shape().visible);
  EXPECT_EQ(TextAt(screen, 4, 4, 4), "Unit");
  EXPECT_EQ(TextAt(screen, 4, 9, 6), "Tenant");
  EXPECT_EQ(TextAt(screen, 4, 45, 8), "Found in");
  EXPECT_EQ(TextAt(screen, 23, 23, 53), "Press Enter to open, Esc to go back, F1 for the keys.");
}

TEST(UnitFinder, TheNumberEntrySaysWhichKeysOpenIt) {
  FinderSuite finder;
  finder.suite.backend.Script({"1"});
  finder.suite.Run();
  const ScreenBuffer& entry = finder.Screen();
  EXPECT_EQ(TextAt(entry, 23, 23, 36), "Press Esc for the Unit Profile Menu.");
  EXPECT_EQ(TextAt(entry, 24, 23, 40), "Press F2 or \x19 to search by name or text.");
  const SuiteContext& c = finder.suite.context;
  EXPECT_TRUE(ColorsAre(entry, 24, 23, 40, c.ColorHeading, 0));
  EXPECT_EQ(TextAt(entry, 24, 63, 18), std::string(18, ' '));
}

TEST(UnitFinder, DownOpensItTooAndTheSearchStartsWithWhatWasTyped) {
  FinderSuite finder;
  finder.suite.backend.Script({"1", "a", "1", kDownKey});
  finder.suite.Run();
  EXPECT_EQ(TextAt(finder.Screen(), 3, 13, 3), "A1 ");
  EXPECT_EQ(ListedRows(finder.Screen()), (std::vector<std::string>{kOkafor, kNobody, kMuller}));
}

TEST(UnitFinder, TypingBackspaceAndRefusedKeys) {
  FinderSuite finder;
  // A letter, Backspace, a control code, a character without a code page 437 form, Tab.
  const std::string backspace(1, kBackspace);
  finder.suite.backend.Script(
      {"1", kF2, "x", backspace, backspace, "\x01", kUntypableKey, kTabKey, "k", "i", "o"});
  finder.suite.Run();
  EXPECT_EQ(TextAt(finder.Screen(), 3, 13, 4), "kio ");
  EXPECT_EQ(
      ListedRows(finder.Screen()),
      std::vector<std::string>{ListRow("CAF\x90", "Mrs. and Mr. Brennan", "Address: Kiosk 1")});
  // The second Backspace (on an empty search) and the three refused keys.
  std::vector<ToneRecord> tones;
  for (int i = 0; i < 4; ++i) {
    tones.insert(tones.end(), {{1100, 1}, {32767, 1}, {1000, 1}});
  }
  EXPECT_EQ(finder.suite.backend.Tones(), tones);
}

// Forty units, more than the sixteen rows of the list.
std::vector<SuiteUnit> ManyUnits() {
  std::vector<SuiteUnit> units;
  for (int i = 1; i <= 40; ++i) {
    const std::string id = (i < 10 ? "U0" : "U") + std::to_string(i);
    units.push_back({id, "", "", "", "", "", ""});
  }
  return units;
}

bool ShowsTheReviewOf(const ScreenBuffer& screen, const std::string& id) {
  return screen.RowText(3).find(" Review or change the profile for Unit " + id + " ") !=
         std::string::npos;
}

std::string BarRowIdentifier(const ScreenBuffer& screen, int ink) {
  for (int row = 5; row <= 20; ++row) {
    if (screen.At(row, 4).bg == ink) return TextAt(screen, row, 4, 3);
  }
  return "";
}

TEST(UnitFinder, TheListScrollsUnderTheMovingKeysAndEnterOpensTheUnitUnderTheBar) {
  struct MoveCase {
    std::vector<std::string> keys;
    std::string under_bar;
    std::string first_row;
    int tones;
  };
  const std::string up = kUpKey;
  const std::string down = kDownKey;
  const MoveCase cases[] = {
      {{}, "U01", "U01", 0},
      {{down, down}, "U03", "U01", 0},
      {{up}, "U01", "U01", 1},  // no row above the first
      {{kEndKey}, "U40", "U25", 0},
      {{kEndKey, down}, "U40", "U25", 1},
      {{kEndKey, kHomeKey}, "U01", "U01", 0},
      {{kPgDnKey}, "U17", "U02", 0},
      {{kPgDnKey, kPgDnKey, kPgDnKey}, "U40", "U25", 0},
      {{kPgDnKey, kPgDnKey, up}, "U32", "U18", 0},
      {{kEndKey, kPgUpKey}, "U24", "U24", 0},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    ReviewSuite suite(ManyUnits());
    suite.backend.Script({"1", kF2});
    suite.backend.Script(c.keys);
    suite.backend.Script({kEnterKey});
    suite.Run();
    // The list as Enter was read.
    const ScreenBuffer& list = suite.backend.waits.at(2 + c.keys.size());
    EXPECT_EQ(BarRowIdentifier(list, suite.context.ColorText), c.under_bar) << list.TextDump();
    EXPECT_EQ(TextAt(list, 5, 4, 3), c.first_row);
    EXPECT_EQ(suite.backend.Tones().size(), 3u * c.tones);
    EXPECT_TRUE(ShowsTheReviewOf(suite.LastScreen(), c.under_bar));
  }
}

TEST(UnitFinder, EnterOnAnEmptyListIsRefused) {
  FinderSuite finder;
  finder.suite.backend.Script({"1", kF2, "z", "z", kEnterKey});
  finder.suite.Run();
  EXPECT_EQ(ListedRows(finder.Screen()), std::vector<std::string>{kNoMatch});
  EXPECT_EQ(finder.suite.backend.Tones(),
            (std::vector<ToneRecord>{{1100, 1}, {32767, 1}, {1000, 1}}));
}

// The key waits from the first that shows the review screen on.
std::vector<ScreenBuffer> ReviewWaits(const ReviewSuite& suite) {
  const auto& waits = suite.backend.waits;
  for (size_t i = 0; i < waits.size(); ++i) {
    if (waits[i].RowText(3).find("Review or change the profile") != std::string::npos) {
      return {waits.begin() + static_cast<long>(i), waits.end()};
    }
  }
  return {};
}

TEST(UnitFinder, EnterGivesTheScreensAndTheSavedBytesOfTypingTheIdentifier) {
  struct OpenCase {
    const char* unit;
    std::string typed;   // UTF-8, then Enter (unless the entry fills up)
    std::string search;  // UTF-8
  };
  const OpenCase cases[] = {
      {"assigned, with a profile", "a101", "okafor"},
      {"unassigned", "A102", "a102"},
      {"listed twice", "dup1", "ann"},
      {"without a profile", "b201", "rossi"},
      {"an accented identifier", "café", "espresso"},
  };
  // Edits of two fields, then F10; after it, the menu.
  const std::vector<std::string> edits = {"N", "e", "w", kDownKey, kCtrlEnd, "x", kF10};
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.unit);
    ReviewSuite typed(kFinderUnits);
    typed.WriteProfiles(FinderProfiles());
    typed.backend.Script({"1"});
    typed.backend.ScriptTyped(c.typed);
    typed.backend.Script({kEnterKey});
    typed.backend.Script(edits);
    typed.Run();

    ReviewSuite found(kFinderUnits);
    found.WriteProfiles(FinderProfiles());
    found.backend.Script({"1", kF2});
    found.backend.ScriptTyped(c.search);
    found.backend.Script({kEnterKey});
    found.backend.Script(edits);
    found.Run();

    const std::vector<ScreenBuffer> typed_waits = ReviewWaits(typed);
    const std::vector<ScreenBuffer> found_waits = ReviewWaits(found);
    ASSERT_EQ(typed_waits.size(), edits.size() + 1);  // the menu after F10 too
    ASSERT_EQ(found_waits.size(), typed_waits.size());
    for (size_t i = 0; i < typed_waits.size(); ++i) {
      SCOPED_TRACE(i);
      ExpectSameScreen(found_waits[i], typed_waits[i]);
    }
    EXPECT_EQ(found.Profiles(), typed.Profiles());
    std::string stored;
    for (const ProfileRecord& record : FinderProfiles()) stored += EncodeProfile(record);
    EXPECT_NE(typed.Profiles(), stored);  // the edits were saved
  }
}

TEST(UnitFinder, EscReturnsToAnEmptyNumberEntryWithNoMessage) {
  FinderSuite finder;
  // A refused number leaves its message; F2 erases it, as any key does.
  const std::vector<std::string> to_esc = {"1", "Z", "9", kEnterKey, "A", kF2, "o", "k", kEscKey};
  finder.suite.backend.Script(to_esc);
  finder.suite.backend.Script({"A", "1", "0", "1", kEnterKey});
  finder.suite.Run();
  const auto& waits = finder.suite.backend.waits;
  // The entry after Esc, as it first stood.
  ExpectSameScreen(waits.at(to_esc.size()), waits[1]);
  EXPECT_EQ(finder.suite.backend.Tones(),
            (std::vector<ToneRecord>{{1100, 1}, {32767, 1}, {1000, 1}}));  // Z9's refusal only
  EXPECT_TRUE(ShowsTheReviewOf(finder.Screen(), "A101"));
}

TEST(UnitFinder, ReadsTheFilesAndWritesNothing) {
  FinderSuite finder;
  const std::string before = finder.suite.Profiles();
  finder.suite.backend.Script({"1", kF2, "b", "a", "y", kEscKey, kF2, kEscKey, kEscKey});
  finder.suite.Run();
  EXPECT_EQ(finder.suite.Profiles(), before);
  EXPECT_TRUE(finder.suite.backend.Files().Journal().empty());
}

// A disk error while the finder reads goes to the error trap, whose message a key answers
// with a retry; the finder then shows every unit.
TEST(UnitFinder, AReadErrorGoesToTheErrorTrapAndIsRetried) {
  for (const FileOp op : {FileOp::kRead, FileOp::kLength}) {
    FinderSuite finder;
    bool armed = false;
    finder.suite.backend.on_wait = [&](const ScreenBuffer& screen) {
      if (armed || screen.RowText(10).find("Enter Unit number:") == std::string::npos) return;
      armed = true;
      finder.suite.backend.Files().InjectFault(op, 1, kDiskNotReady);
    };
    finder.suite.backend.Script({"1", kF2, "x"});
    finder.suite.Run();
    const auto& waits = finder.suite.backend.waits;
    ASSERT_GE(waits.size(), 3u);
    EXPECT_NE(waits[2].RowText(25).find("Disk is not ready, press any key to continue."),
              std::string::npos)
        << waits[2].TextDump();
    EXPECT_EQ(
        ListedRows(finder.Screen()),
        (std::vector<std::string>{kOkafor, kNobody, kCafe, kMuller, kDoyleAnn, kBrennan, kRossi}));
  }
}

// Without its occupant file the suite cannot go on: the trap's fatal message names the
// finder's line.
TEST(UnitFinder, AMissingOccupantChannelEndsOnTheFatalPathWithTheFindersLine) {
  FinderSuite finder;
  finder.suite.console.Close(1);
  finder.suite.backend.Script({"1", kF2});
  finder.suite.Run();
  EXPECT_NE(finder.Screen().RowText(25).find("System error  52  in line  3240"), std::string::npos)
      << finder.Screen().RowText(25);
}

}  // namespace
}  // namespace unitprof
