// The real unitprof binary in an 80 x 25 tmux pane: choice 1, a unit's number typed in lower
// case, two fields edited, F10, and the record in UNITDS.DAT at the unit's place; the history
// box on F2 opened, scrolled and closed with the edits kept.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "profiles/profile_history.h"
#include "profiles/profile_record.h"
#include "small_suite.h"
#include "support/test_program.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

using testing::Padded;
using testing::SuiteFolder;
using testing::TmuxOptions;
using testing::TmuxSession;

const std::string kContext = testing::SmallSuiteContext({"F1", "F2A", "F3"});

TEST(ReviewScreenInTmux, EditsTwoFieldsOfAUnitAndF10WritesItsRecord) {
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  std::filesystem::create_directory(suite.File("DATA"));
  suite.Write("SUITE.CTX", kContext);
  const std::string nobody(125, ' ');
  suite.Write("TENANTS.DAT", nobody + Padded("Okafor, Chidi", 15) + Padded("12JD", 6) +
                                 Padded("Flat 2A", 30) + Padded("Harbour View", 30) +
                                 Padded("Port Ellis", 30) + "R002" + "5550143921" + nobody);
  suite.Write("LEASES.DAT", std::string(6, ' ') + "MDG" + "RC_" + std::string(6, ' '));
  suite.Write("DATA/UPROF.DAT",
              "Keys issued\r\nParking bay\r\nPets\r\nEmergency contact\r\nMeter numbers\r\n"
              "Access notes\r\nMaintenance notes\r\n");

  TmuxOptions options;
  options.term = "tmux-256color";
  options.directory = suite.path();
  options.env = {{"SUITE_CONTEXT", suite.File("SUITE.CTX")}, {"SUITE_SOUND", "off"}};
  TmuxSession tmux({UNITPROF_BINARY}, options);
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();

  tmux.SendKeys({"1"});
  ASSERT_TRUE(tmux.WaitForText("Enter Flat number:")) << tmux.Screen();
  EXPECT_EQ(tmux.Row(10).find("Enter Flat number:"), 28u);
  ASSERT_TRUE(tmux.WaitForCursor(10)) << tmux.Screen();
  tmux.SendText("f2a");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("Review or change the profile for Flat F2A")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitForText("Maintenance notes ---")) << tmux.Screen();
  const std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("Mr. and Mrs. J.D. Okafor, Chidi"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Phone number: (555)014-3921"), std::string::npos) << screen;
  EXPECT_NE(tmux.Row(6).find("Lease start date: 04-07-1992"), std::string::npos) << screen;
  EXPECT_NE(tmux.Row(7).find("Lease end date: 03-31-1997"), std::string::npos) << screen;

  // Keys typed ahead are dropped when the next field's edit starts: the keys for a field
  // wait for its cursor.
  ASSERT_TRUE(tmux.WaitForCursor(12)) << tmux.Screen();
  tmux.SendText("3 keys, 1 fob");
  ASSERT_TRUE(tmux.WaitForText("3 keys, 1 fob")) << tmux.Screen();
  for (int row = 13; row <= 15; ++row) {
    tmux.SendKeys({"Down"});
    ASSERT_TRUE(tmux.WaitForCursor(row)) << tmux.Screen();
  }
  tmux.SendText("Jo Okafor 5550143922");
  ASSERT_TRUE(tmux.WaitForText("Jo Okafor 5550143922")) << tmux.Screen();
  tmux.SendKeys({"F10"});
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();

  ProfileRecord expected = BlankProfile("F2A");
  expected.Field(1) = "3 keys, 1 fob";
  expected.Field(4) = "Jo Okafor 5550143922";
  const std::string bytes = suite.Read("DATA/UNITDS.DAT");
  ASSERT_EQ(bytes.size(), 2u * 261);
  EXPECT_EQ(bytes.substr(0, 261), std::string(261, '\0'));
  EXPECT_EQ(bytes.substr(261), EncodeProfile(expected));

  // Opened again, the unit shows what was saved.
  tmux.SendKeys({"1"});
  ASSERT_TRUE(tmux.WaitForText("Enter Flat number:")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitForCursor(10)) << tmux.Screen();
  tmux.SendText("F2A");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("3 keys, 1 fob")) << tmux.Screen();
  EXPECT_NE(tmux.Row(15).find("Emergency contact --- Jo Okafor 5550143922"), std::string::npos)
      << tmux.Screen();
}

TEST(ReviewScreenInTmux, F2ShowsTheHistoryBoxThatScrollsAndClosesWithTheEditsKept) {
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  std::filesystem::create_directory(suite.File("DATA"));
  suite.Write("SUITE.CTX", kContext);
  suite.Write("TENANTS.DAT", std::string(3 * 125, ' '));
  suite.Write("LEASES.DAT", std::string(3 * 6, ' '));
  suite.Write("DATA/UPROF.DAT",
              "Keys issued\r\nParking bay\r\nPets\r\nEmergency contact\r\nMeter numbers\r\n"
              "Access notes\r\nMaintenance notes\r\n");
  // 30 saves of F2A's field 2 ("Bay 1" .. "Bay 30"), a minute apart, by users u1 .. u30.
  std::string history;
  ProfileRecord record = BlankProfile("F2A");
  for (int i = 1; i <= 30; ++i) {
    const std::string before = EncodeProfile(record);
    record.Field(2) = "Bay " + std::to_string(i);
    HistoryEntry entry;
    ASSERT_TRUE(ProfileSaveEntry(i == 1 ? "" : before, EncodeProfile(record), "F2A", 2,
                                 {"", "Keys issued", "Parking bay"}, entry));
    entry.utc_ms = 1736154000000 + i * 60000;
    entry.source = {"u" + std::to_string(i), "pts/1", "office"};
    entry.program = "unitprof";
    history += EncodeHistoryLine(entry);
  }
  suite.Write("DATA/UNITHIST.DAT", history);
  suite.Write("DATA/UNITDS.DAT", std::string(261, '\0') + EncodeProfile(record));

  TmuxOptions options;
  options.term = "tmux-256color";
  options.directory = suite.path();
  options.env = {{"SUITE_CONTEXT", suite.File("SUITE.CTX")},
                 {"SUITE_SOUND", "off"},
                 {"TZ", "UTC"},
                 {"LOGNAME", "tester"}};
  TmuxSession tmux({UNITPROF_BINARY}, options);
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
  tmux.SendKeys({"1"});
  ASSERT_TRUE(tmux.WaitForCursor(10)) << tmux.Screen();
  tmux.SendText("F2A");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("Press F2 for the history of this Flat.")) << tmux.Screen();
  EXPECT_NE(tmux.Row(21).find("Press F2 for the history of this Flat."), std::string::npos);
  ASSERT_TRUE(tmux.WaitForCursor(12)) << tmux.Screen();
  tmux.SendText("3 keys");
  ASSERT_TRUE(tmux.WaitForText("3 keys")) << tmux.Screen();
  const std::string before_box = tmux.Screen();

  tmux.SendKeys({"F2"});
  ASSERT_TRUE(tmux.WaitForText("History of Flat F2A")) << tmux.Screen();
  // Newest first: u30's save at 09:30, one line per changed field.
  EXPECT_NE(tmux.Row(3).find("2025-01-06 09:30 u30      Parking bay      Bay 29"),
            std::string::npos)
      << tmux.Screen();
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(tmux.WaitUntil([&](const std::string&) {
    return tmux.Row(3).find(" u29 ") != std::string::npos;
  })) << tmux.Screen();
  tmux.SendKeys({"NPage"});
  ASSERT_TRUE(tmux.WaitUntil([&](const std::string&) {
    return tmux.Row(3).find(" u17 ") != std::string::npos;  // the last page: lines 14 to 30
  })) << tmux.Screen();
  EXPECT_NE(tmux.Row(19).find(" u1 "), std::string::npos) << tmux.Screen();
  tmux.SendKeys({"Home"});
  ASSERT_TRUE(tmux.WaitUntil([&](const std::string&) {
    return tmux.Row(3).find(" u30 ") != std::string::npos;
  })) << tmux.Screen();

  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitUntil([&](const std::string& screen) { return screen == before_box; }))
      << tmux.Screen() << "\nbefore:\n"
      << before_box;
  // The field being edited and its text as they were: more typed, then saved.
  ASSERT_TRUE(tmux.WaitForCursor(12)) << tmux.Screen();
  tmux.SendKeys({"End"});
  tmux.SendText(", 1 fob");
  ASSERT_TRUE(tmux.WaitForText("3 keys, 1 fob")) << tmux.Screen();
  tmux.SendKeys({"F10"});
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
  ProfileRecord expected = record;
  expected.Field(1) = "3 keys, 1 fob";
  EXPECT_EQ(suite.Read("DATA/UNITDS.DAT").substr(261), EncodeProfile(expected));
  const std::string after = suite.Read("DATA/UNITHIST.DAT");
  ASSERT_EQ(after.substr(0, history.size()), history);
  EXPECT_NE(after.find("\"user\":\"tester\"", history.size()), std::string::npos)
      << after.substr(history.size());
}

}  // namespace
}  // namespace unitprof
