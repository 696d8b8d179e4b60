// The demo suite's files: a context that loads, records that parse with it, readable colours,
// profiles in the record layout.
#include "suite_context_demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "frame/program.h"
#include "frame/suite_context.h"
#include "profiles/field_labels.h"
#include "profiles/profile_file.h"
#include "screen/salutation.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::TempDir;
using testing::TestProgram;

class DemoSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(WriteDemoSuite(folder, error)) << error;
    ASSERT_TRUE(LoadSuiteContext(File(kDemoContextFile), context, error)) << error;
    // Paths in the context are taken from the suite's folder, the demo's current directory.
    context.OccupantFile = File(context.OccupantFile);
    context.TermFile = File(context.TermFile);
  }
  std::string File(const std::string& name) const { return folder + "/" + name; }

  TempDir dir;
  std::string folder = dir.File("suite");
  SuiteContext context;
  HeadlessBackend backend_;
  Console console_{backend_};  // no error trap: any failed read ends the test
};

TEST_F(DemoSuite, DescribesAFictionalEstate) {
  EXPECT_FALSE(context.TitleLine1.empty());
  EXPECT_FALSE(context.TitleLine2.empty());
  EXPECT_EQ(context.UnitNoun, "Unit");
  EXPECT_EQ(context.OccupantNoun, "Tenant");
  EXPECT_EQ(context.TermNoun, "Lease");
  EXPECT_EQ(context.DataPath, "DATA/");
  EXPECT_EQ(context.EnterKeyName, "Enter");
  EXPECT_EQ(context.CursorTopOverwrite, 6);
  EXPECT_EQ(context.CursorBottom, 7);
  EXPECT_EQ(context.CursorTopInsert, 3);
  EXPECT_GE(context.UnitCount, 25);
  EXPECT_LE(context.UnitCount, 35);
  std::set<std::string> ids;
  for (int n = 1; n <= context.UnitCount; ++n) {
    const std::string& id = context.UnitNumbers[n];
    EXPECT_FALSE(id.empty()) << n;
    EXPECT_LE(id.size(), 7u) << id;
    EXPECT_EQ(id.find(' '), std::string::npos) << id;
    EXPECT_TRUE(ids.insert(id).second) << id << " is listed twice";
  }
  EXPECT_TRUE(ids.count("A101"));
}

TEST_F(DemoSuite, ColoursStandOutFromTheirBackgrounds) {
  const SuiteContext& c = context;
  // Every (text, background) pair the program draws with these colours.
  const std::vector<std::tuple<const char*, int, int>> pairs = {
      {"headings", c.ColorHeading, 0},
      {"labels", c.ColorLabel, 0},
      {"items", c.ColorItem, 0},
      {"frames", c.ColorFrame, 0},
      {"text", c.ColorText, 0},
      {"notice", c.ColorNotice, 0},
      {"highlight bar", 0, c.ColorText},
      {"menu title band", c.ColorTitle, c.ColorFrame},
      {"field editing", c.ColorTitle, 7},
      {"error lines", c.ColorTitle, c.ColorErrorBack},
      {"box titles", c.ColorText, c.ColorTitle},
      {"program-file message", 0, c.ColorAccentBack},
      {"YES mark", c.ColorItem, c.ColorAccentBack},
      {"printer box title", c.ColorText, c.ColorAccentBack},
      {"continue question", 0, c.ColorItem},
  };
  for (const auto& [what, fg, bg] : pairs) {
    // The same hue in its dark and bright form (1 and 9) does not stand out either.
    EXPECT_NE(fg % 8, bg % 8) << what << ": " << fg << " on " << bg;
  }
}

TEST_F(DemoSuite, OccupantRecordsParseWithTheContext) {
  OpenSuiteChannels(console_, context);
  std::set<std::string> codes;
  int unassigned = 0, ten_digit_phones = 0, seven_digit_phones = 0, accented = 0;
  for (int n = 1; n <= context.UnitCount; ++n) {
    ReadOccupantRecord(console_, context, n);
    ASSERT_EQ(context.OccupantFields.size(), context.OccupantLayout.size() + 1);
    const std::string& name = context.OccupantFields[1];
    ASSERT_EQ(name.size(), 15u);
    if (name == std::string(15, ' ')) {
      ++unassigned;
      continue;
    }
    for (unsigned char ch : name) accented += ch >= 0x80;
    std::string code = context.OccupantFields[2];
    codes.insert(code.erase(code.find_last_not_of(' ') + 1));
    for (int line = 3; line <= 5; ++line) EXPECT_NE(context.OccupantFields[line][0], ' ') << n;
    std::string phone = context.OccupantFields[7];
    phone.erase(0, phone.find_first_not_of(' '));
    EXPECT_EQ(phone.find_first_not_of("0123456789"), std::string::npos) << phone;
    ten_digit_phones += phone.size() == 10;
    seven_digit_phones += phone.size() == 7;
  }
  EXPECT_GE(unassigned, 3);
  EXPECT_GE(ten_digit_phones, 10);
  EXPECT_GE(seven_digit_phones, 3);
  EXPECT_GE(accented, 2);  // names in code page 437, not UTF-8
  // Titles alone, initials with one title and with two, and firms without a code.
  for (const char* code : {"", "1C", "12NE", "21", "5", "3Y", "4AM"}) {
    EXPECT_TRUE(codes.count(code)) << code;
  }
  const auto length = std::filesystem::file_size(context.OccupantFile);
  EXPECT_EQ(length, 133u * context.UnitCount);
}

// The occupant records as the suite keeps them: a surname or a firm's name, and the titles
// and initials in the salutation code, so that the review screen shows "Mr. C. Okafor" and
// the report "C. Okafor".
TEST_F(DemoSuite, NamesReadAsTheReviewScreenAndTheReportShowThem) {
  OpenSuiteChannels(console_, context);
  struct Shown {
    const char* unit;
    const char* review;  // the salutation and the name, as under "Currently assigned to:"
    const char* report;  // the initials and the name, as after "In use by:"
  };
  const std::vector<Shown> table = {
      {"A101", "Mr. C. Okafor", "C. Okafor"},
      {"A102", "Mr. and Mrs. N.E. Lindqvist", "N.E. Lindqvist"},
      {"A104", "Mrs. and Mr. Brennan", "Brennan"},
      {"A106", "Dr. A.M. M\x81ller", "A.M. M\x81ller"},
      {"A203", "Fam. Adeyemi", "Adeyemi"},
      {"SHOP1", "Quayside Books", "Quayside Books"},
      {"B204", "Caf\x82 Nero Ltd", "Caf\x82 Nero Ltd"},
  };
  std::set<std::string> listed;
  for (const Shown& shown : table) listed.insert(shown.unit);
  for (int n = 1; n <= context.UnitCount; ++n) {
    ReadOccupantRecord(console_, context, n);
    std::string name = context.OccupantFields[1];
    name.erase(name.find_last_not_of(' ') + 1);
    if (name.empty()) continue;
    const std::string& unit = context.UnitNumbers[n];
    // A name is one surname or a firm's name, never "Surname, Given name".
    EXPECT_EQ(name.find(','), std::string::npos) << unit << ": " << name;
    std::string titles, initials, salutation;
    BuildSalutation(titles, initials, salutation, context.OccupantFields[2]);
    // Every code gives a title or nothing: initials alone would read as a firm's.
    EXPECT_TRUE(salutation.empty() || !titles.empty()) << unit << ": " << salutation;
    for (const Shown& shown : table) {
      if (unit != shown.unit) continue;
      EXPECT_EQ(salutation + name, shown.review) << unit;
      EXPECT_EQ(initials + name, shown.report) << unit;
      listed.erase(unit);
    }
  }
  EXPECT_TRUE(listed.empty()) << *listed.begin() << " is not an occupied unit";
}

TEST_F(DemoSuite, TermRecordsHoldPackedDatesSomeUnset) {
  OpenSuiteChannels(console_, context);
  int set = 0, unset = 0;
  for (int n = 1; n <= context.UnitCount; ++n) {
    ReadTermRecord(console_, context, n);
    for (const std::string& date : {context.TermStart, context.TermEnd}) {
      ASSERT_EQ(date.size(), 3u);
      if (date == "   ") {
        ++unset;
        continue;
      }
      ++set;
      const auto year = static_cast<unsigned char>(date[0]);
      const auto month = static_cast<unsigned char>(date[1]);
      const auto day = static_cast<unsigned char>(date[2]);
      EXPECT_GE(year, 32);  // 1947 onwards: below that a date compares under three blanks
      EXPECT_LE(year, 84);
      EXPECT_TRUE(month >= 65 && month <= 76) << n;
      EXPECT_TRUE(day >= 65 && day <= 95) << n;
    }
  }
  EXPECT_GE(set, 30);
  EXPECT_GE(unset, 8);
}

TEST_F(DemoSuite, GivesTheFieldsTheCaptionsOfALettingsOffice) {
  const std::vector<std::string> captions = {"Keys issued",       "Parking bay",   "Pets",
                                             "Emergency contact", "Meter numbers", "Access notes",
                                             "Maintenance notes"};
  std::string lines;
  for (const std::string& caption : captions) {
    EXPECT_LE(caption.size(), 20u) << caption;
    lines += caption + "\r\n";
  }
  EXPECT_EQ(testing::ReadFile(File("DATA/UPROF.DAT")), lines);
  // As the program reads them, from the data path the context names.
  SuiteContext in_folder = context;
  in_folder.DataPath = File(context.DataPath);
  Program program(console_, in_folder);
  LoadFieldLabels(program);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(program.FieldLabels[i], captions[i - 1]) << i;
}

TEST_F(DemoSuite, HoldsProfilesForAboutAThirdOfTheUnitsInTheRecordLayout) {
  const std::string bytes = testing::ReadFile(File("DATA/UNITDS.DAT"));
  ASSERT_EQ(bytes.size() % 261, 0u);
  ASSERT_LE(bytes.size(), 261u * context.UnitCount);
  // Read as the review screen and the report read them.
  TestProgram test;
  test.context.DataPath = File(kDemoDataFolder) + "/";
  test.context.UnitCount = context.UnitCount;
  test.context.UnitNumbers = context.UnitNumbers;
  OpenProfileFile(test.program);
  int valid = 0, unassigned_with_profile = 0, long_notes = 0;
  OpenSuiteChannels(console_, context);
  for (int n = 1; n <= context.UnitCount; ++n) {
    if (!IsProfilePresent(test.program, n)) continue;
    const ProfileRecord record = ReadProfile(test.program, n);
    if (!IsValidProfile(record, context.UnitNumbers[n])) {
      // A unit without a profile: zero bytes, which never pass for a record.
      EXPECT_EQ(testing::ReadFile(File("DATA/UNITDS.DAT")).substr((n - 1) * 261, 261),
                std::string(261, '\0'))
          << n;
      continue;
    }
    ++valid;
    int filled = 0;
    for (int i = 1; i <= 7; ++i) {
      const std::string& field = record.Field(i);
      ASSERT_EQ(field.size(), i <= 5 ? 30u : 50u);
      EXPECT_EQ(field.back(), ' ') << n << " field " << i << " is cut: " << field;
      for (unsigned char c : field) EXPECT_TRUE(c >= 32 && c <= 126) << n;
      filled += field != std::string(field.size(), ' ');
      long_notes += i >= 6 && field.find_last_not_of(' ') >= 30;
    }
    EXPECT_GE(filled, 4) << n;
    ReadOccupantRecord(console_, context, n);
    unassigned_with_profile += context.OccupantFields[1] == std::string(15, ' ');
  }
  EXPECT_GE(valid, 8);
  EXPECT_LE(valid, 12);
  EXPECT_GE(unassigned_with_profile, 1);  // a vacant unit keeps its notes too
  EXPECT_GE(long_notes, 5);               // the notes use their 50 places
  EXPECT_TRUE(IsValidProfile(ReadProfile(test.program, 1), "A101"));
}

// The units the demo names at its start show what it says they show.
TEST_F(DemoSuite, UnitsToTryShowWhatTheDemoSaysOfThem) {
  TestProgram test;
  test.context.DataPath = File(kDemoDataFolder) + "/";
  test.context.UnitCount = context.UnitCount;
  test.context.UnitNumbers = context.UnitNumbers;
  OpenProfileFile(test.program);
  OpenSuiteChannels(console_, context);
  struct Expected {
    const char* id;
    bool occupied;
    bool profile;
  };
  const std::vector<Expected> table = {{"A101", true, true},
                                       {"A103", false, true},
                                       {"B101", true, false},
                                       {"SHOP2", true, true},
                                       {"GARAGE1", true, false}};
  ASSERT_EQ(DemoUnitsToTry().size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    const Expected& expected = table[i];
    ASSERT_EQ(DemoUnitsToTry()[i].id, expected.id);
    int n = 0;
    for (int k = 1; k <= context.UnitCount; ++k) {
      if (context.UnitNumbers[k] == expected.id) n = k;
    }
    ASSERT_GT(n, 0) << expected.id << " is not listed";
    ReadOccupantRecord(console_, context, n);
    EXPECT_EQ(context.OccupantFields[1] != std::string(15, ' '), expected.occupied) << expected.id;
    const bool profile = IsProfilePresent(test.program, n) &&
                         IsValidProfile(ReadProfile(test.program, n), context.UnitNumbers[n]);
    EXPECT_EQ(profile, expected.profile) << expected.id;
  }
  EXPECT_EQ(std::string(DemoUnitsToTry().back().id).size(), 7u);  // the one without Enter
}

TEST_F(DemoSuite, NeverWritesOverAnEarlierDemo) {
  const std::string before = testing::ReadFile(File(kDemoContextFile));
  testing::WriteFile(File("DATA/UNITDS.DAT"), "kept");
  std::string error;
  EXPECT_FALSE(WriteDemoSuite(folder, error));
  EXPECT_EQ(error, folder + ": already holds a suite; a demo is never written over");
  EXPECT_EQ(testing::ReadFile(File(kDemoContextFile)), before);
  EXPECT_EQ(testing::ReadFile(File("DATA/UNITDS.DAT")), "kept");
}

}  // namespace
}  // namespace unitprof
