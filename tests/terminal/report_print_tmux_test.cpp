// The real unitprof binary in an 80 x 25 tmux pane prints the profile report: choice 2,
// fields marked, F10, a key at the printer box, and the printer file holds the report.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "profiles/profile_record.h"
#include "small_suite.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

using testing::Padded;
using testing::SuiteFolder;
using testing::TmuxOptions;
using testing::TmuxSession;

const std::string kContext = testing::SmallSuiteContext({"F1", "F2"});

std::string Profile(const std::string& identifier, const std::string& first,
                    const std::string& seventh) {
  ProfileRecord record = BlankProfile(identifier);
  record.Field(1) = first;
  record.Field(7) = seventh;
  return EncodeProfile(record);
}

TEST(ReportPrintInTmux, PrintsTheMarkedFieldsOfEveryProfileToThePrinterFile) {
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  std::filesystem::create_directory(suite.File("DATA"));
  suite.Write("SUITE.CTX", kContext);
  suite.Write("DATA/UPROF.DAT",
              "Owner\r\nPets\r\nParking\r\nKeys\r\nAlarm\r\nNotes\r\nRemarks\r\n");
  suite.Write("DATA/UNITDS.DAT", Profile("F1", "Oakley", "Quiet") + Profile("F2", "", "Empty"));
  suite.Write("TENANTS.DAT", Padded("Jo Oakley", 15) + Padded("2JO", 6) + std::string(94, ' ') +
                                 Padded("5551234567", 10) + std::string(125, ' '));
  suite.Write("LEASES.DAT", "");

  TmuxOptions options;
  options.term = "tmux-256color";
  options.directory = suite.path();
  options.env = {{"SUITE_CONTEXT", suite.File("SUITE.CTX")},
                 {"SUITE_SOUND", "off"},
                 {"SUITE_PRINTER", suite.File("PRINTER.OUT")}};
  TmuxSession tmux({UNITPROF_BINARY}, options);
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
  tmux.SendKeys({"2"});
  ASSERT_TRUE(tmux.WaitForText("To print reports, select each field to be printed"))
      << tmux.Screen();
  // Field 1, then Up twice (from row 1 it wraps to row 7) and field 7. The editor drops
  // keys typed before it starts, so each key waits for the screen it leads to.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"y", "Pets ------------------ ▌N▐"},
      {"Up", "Owner ----------------- ▌Y▐"},
      {"Up", "Remarks --------------- ▌N▐"},
      {"y", "Remarks ---------------  YES"},
  };
  for (const auto& [key, screen] : steps) {
    tmux.SendKeys({key});
    ASSERT_TRUE(tmux.WaitForText(screen)) << key << "\n" << tmux.Screen();
  }
  tmux.SendKeys({"F10"});
  ASSERT_TRUE(tmux.WaitForText("Prepare the printer")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("■ - Press any key to continue."), std::string::npos);
  tmux.SendKeys({"x"});
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();

  const std::string crlf = "\r\n";
  const std::string expected = std::string(20, ' ') + "\x0E" + "Harbour View Estates" + crlf +
                               std::string(15, ' ') + "\x0E" + "Property Management Suite" + crlf +
                               std::string(18, ' ') + "Printing the Flat Profile as of 04-01-1996" +
                               crlf + crlf +  //
                               "\x1B"
                               "EFlat:F1" +
                               std::string(12, ' ') + "In use by:J.O. " + Padded("Jo Oakley", 15) +
                               "Phone number:(555)123-4567" +
                               "\x1B"
                               "F" +
                               crlf +  //
                               "      Owner ---------------:" + Padded("Oakley", 30) + crlf +
                               "      Remarks -------------:" + Padded("Quiet", 50) + crlf +  //
                               "\x1B"
                               "EFlat:F2, Not in use." +
                               "\x1B"
                               "F" +
                               crlf +  //
                               "      Owner ---------------:" + Padded("", 30) + crlf +
                               "      Remarks -------------:" + Padded("Empty", 50) + crlf + "\x0C";
  // The file is complete once the job has ended, which the menu's return follows.
  std::string printed;
  for (int tries = 0; tries < 100 && printed != expected; ++tries) {
    printed = suite.Read("PRINTER.OUT");
    if (printed != expected) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(printed, expected);
}

}  // namespace
}  // namespace unitprof
