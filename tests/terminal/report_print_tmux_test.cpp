// The real unitprof binary in an 80 x 25 tmux pane prints the profile report: choice 2,
// fields marked, F10, a key at the printer box, and the printer file holds the report.
#include <gtest/gtest.h>
#include <signal.h>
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
#include "support/pdf_text.h"
#include "support/test_program.h"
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

// The two flats: F1 let to Jo Oakley, F2 not in use; captions, profiles and occupants.
void WriteSuite(const SuiteFolder& suite) {
  std::filesystem::create_directory(suite.File("DATA"));
  suite.Write("SUITE.CTX", kContext);
  suite.Write("DATA/UPROF.DAT",
              "Owner\r\nPets\r\nParking\r\nKeys\r\nAlarm\r\nNotes\r\nRemarks\r\n");
  suite.Write("DATA/UNITDS.DAT", Profile("F1", "Oakley", "Quiet") + Profile("F2", "", "Empty"));
  suite.Write("TENANTS.DAT", Padded("Jo Oakley", 15) + Padded("2JO", 6) + std::string(94, ' ') +
                                 Padded("5551234567", 10) + std::string(125, ' '));
  suite.Write("LEASES.DAT", "");
}

TmuxOptions SuiteOptions(const SuiteFolder& suite, const std::string& printer) {
  TmuxOptions options;
  options.term = "tmux-256color";
  options.directory = suite.path();
  options.env = {{"SUITE_CONTEXT", suite.File("SUITE.CTX")},
                 {"SUITE_SOUND", "off"},
                 {"SUITE_PRINTER", printer}};
  return options;
}

// The pages' texts of the PDF at `pdf`, once it is there (for ten seconds at most).
std::vector<std::string> WaitForPdfPages(const std::string& pdf) {
  std::vector<std::string> pages;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((pages = PdfPageTexts(pdf)).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return pages;
}

// Choice 2 on the menu, fields 1 and 7 marked, F10, a key at the printer box, and `after`
// on the screen: the menu, when the run has ended.
void PrintFieldsOneAndSeven(TmuxSession& tmux,
                            const std::string& after = "Return to the Main Menu") {
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
  tmux.SendKeys({"2"});
  ASSERT_TRUE(tmux.WaitForText("To print reports, select each field to be printed"))
      << tmux.Screen();
  // Field 1, then Up twice (from row 1 it wraps to row 7) and field 7, and back to field 1.
  // The editor drops keys typed before it starts, so each key waits for the cursor on the
  // row it leads to.
  ASSERT_TRUE(tmux.WaitForCursorOn("Owner ----------------- ▌N▐")) << tmux.Screen();
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"y", "Pets ------------------ ▌N▐"},
      {"Up", "Owner ----------------- ▌Y▐"},
      {"Up", "Remarks --------------- ▌N▐"},
      {"y", "Owner ----------------- ▌Y▐"},
  };
  for (const auto& [key, screen] : steps) {
    tmux.SendKeys({key});
    ASSERT_TRUE(tmux.WaitForCursorOn(screen)) << key << "\n" << tmux.Screen();
  }
  EXPECT_NE(tmux.Screen().find("Remarks ---------------  YES"), std::string::npos);
  tmux.SendKeys({"F10"});
  ASSERT_TRUE(tmux.WaitForText("Prepare the printer")) << tmux.Screen();
  // Waited for, not looked at once: the box comes in one write, but tmux may have read only
  // its title when the screen is taken.
  EXPECT_TRUE(tmux.WaitForText("■ - Press any key to continue.")) << tmux.Screen();
  tmux.SendKeys({"x"});
  ASSERT_TRUE(tmux.WaitForText(after)) << tmux.Screen();
}

TEST(ReportPrintInTmux, PrintsTheMarkedFieldsOfEveryProfileToThePrinterFile) {
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  WriteSuite(suite);
  TmuxSession tmux({UNITPROF_BINARY}, SuiteOptions(suite, suite.File("PRINTER.OUT")));
  ASSERT_TRUE(tmux.ok());
  PrintFieldsOneAndSeven(tmux);
  if (::testing::Test::HasFatalFailure()) return;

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

// The lines of a page's text as pdftotext -layout gives them, blank ones dropped, trailing
// blanks cut, and a run of blanks inside a line (which pdftotext may narrow) made one.
std::vector<std::string> TextLines(const std::string& page) {
  std::vector<std::string> lines;
  std::istringstream text(page);
  for (std::string line; std::getline(text, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    const size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) continue;
    for (size_t at; (at = line.find("  ", indent)) != std::string::npos;) line.erase(at, 1);
    lines.push_back(line);
  }
  return lines;
}

// With SUITE_PRINTER=pdf:PATH the same run is a PDF a user can read and search.
TEST(ReportPrintInTmux, PrintsTheReportAsAPdfWithPdfPrinter) {
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  WriteSuite(suite);
  const std::string pdf = suite.File("REPORT.PDF");
  TmuxSession tmux({UNITPROF_BINARY}, SuiteOptions(suite, "pdf:" + pdf));
  ASSERT_TRUE(tmux.ok());
  PrintFieldsOneAndSeven(tmux);
  if (::testing::Test::HasFatalFailure()) return;

  // The PDF is renamed into place whole when the run ends, which the menu's return follows.
  const std::vector<std::string> pages = WaitForPdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u) << "no PDF with one page at " << pdf;
  // pdftotext places a line's indent by its own estimate, close to the printed one but not
  // always to the column: the title lines (twice as wide) and the heading are compared by
  // their words, the lines from column 1 and 7 whole.
  const std::vector<std::string> lines = TextLines(pages[0]);
  ASSERT_EQ(lines.size(), 9u) << pages[0];
  EXPECT_NE(lines[0].find("Harbour View Estates"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("Property Management Suite"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("Printing the Flat Profile as of 04-01-1996"), std::string::npos)
      << lines[2];
  const std::vector<std::string> rest(lines.begin() + 3, lines.end());
  EXPECT_EQ(rest, (std::vector<std::string>{
                      "Flat:F1 In use by:J.O. Jo Oakley Phone number:(555)123-4567",
                      "      Owner ---------------:Oakley",
                      "      Remarks -------------:Quiet",
                      "Flat:F2, Not in use.",
                      "      Owner ---------------:",
                      "      Remarks -------------:Empty",
                  }));
}

// The report's lines in a PDF, as the test above reads them.
void ExpectWholeReport(const std::string& pdf) {
  const std::vector<std::string> pages = WaitForPdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u) << "no PDF with one page at " << pdf;
  const std::vector<std::string> lines = TextLines(pages[0]);
  ASSERT_EQ(lines.size(), 9u) << pages[0];
  EXPECT_NE(lines[0].find("Harbour View Estates"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[3], "Flat:F1 In use by:J.O. Jo Oakley Phone number:(555)123-4567");
  EXPECT_EQ(lines[8], "      Remarks -------------:Empty");
}

// pdf:|command pipes the run's PDF into the command, as a print queue takes it.
TEST(ReportPrintInTmux, PrintsTheReportAsAPdfThroughACommand) {
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  WriteSuite(suite);
  const std::string queued = suite.File("QUEUED.PDF");
  TmuxSession tmux({UNITPROF_BINARY}, SuiteOptions(suite, "pdf:|cat > '" + queued + "'"));
  ASSERT_TRUE(tmux.ok());
  PrintFieldsOneAndSeven(tmux);
  if (::testing::Test::HasFatalFailure()) return;
  ExpectWholeReport(queued);
}

// The PDF filter is found beside the program. When it is missing, fails or is killed, the
// run ends at the printer prompt with nothing written; Enter once the fault is gone renders
// the whole run.
TEST(ReportPrintInTmux, PdfFilterFaultsShowThePrinterPromptAndEnterRendersTheWholeRun) {
  struct Case {
    std::string name;
    std::string filter;  // the unitprof-pdf beside the program: a script, "" for none
  };
  const Case cases[] = {
      {"missing", ""},
      {"failing", "#!/bin/sh\ncat >/dev/null\nprintf '%%PDF-1.5 half'\nexit 1\n"},
      {"killed", "#!/bin/sh\nhead -c 100 >/dev/null\nprintf '%%PDF-1.5 half'\nkill -9 $$\n"},
  };
  const std::string prompt = "Please check the Printer, press Enter for retry, Esc for the Menu.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteFolder suite;
    ASSERT_FALSE(suite.path().empty());
    WriteSuite(suite);
    // A copy of the program with the filter beside it (or none), and none on PATH.
    std::filesystem::create_directory(suite.File("bin"));
    std::filesystem::copy_file(UNITPROF_BINARY, suite.File("bin/unitprof"));
    const std::string filter = suite.File("bin/unitprof-pdf");
    if (!c.filter.empty()) {
      suite.Write("bin/unitprof-pdf", c.filter);
      std::filesystem::permissions(filter, std::filesystem::perms::owner_all);
    }
    std::filesystem::create_directory(suite.File("REPORTS"));
    TmuxOptions options = SuiteOptions(suite, "pdf:" + suite.File("REPORTS/"));
    options.env.push_back({"PATH", "/usr/bin:/bin"});
    TmuxSession tmux({suite.File("bin/unitprof")}, options);
    ASSERT_TRUE(tmux.ok());
    PrintFieldsOneAndSeven(tmux, prompt);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(std::filesystem::is_empty(suite.File("REPORTS")));
    // The fault is gone: the real filter beside the program.
    std::filesystem::remove(filter);
    std::filesystem::copy_file(UNITPROF_PDF, filter);
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(suite.File("REPORTS")), {}), 1);
    ExpectWholeReport(std::filesystem::directory_iterator(suite.File("REPORTS"))->path());
  }
}

// The PDF has no name until it is whole: a kill while the filter runs leaves nothing in the
// reports folder.
TEST(ReportPrintInTmux, KillWhileThePdfIsRenderedLeavesNothingBehind) {
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  WriteSuite(suite);
  std::filesystem::create_directory(suite.File("bin"));
  std::filesystem::copy_file(UNITPROF_BINARY, suite.File("bin/unitprof"));
  // The real filter writes the whole PDF, then this one says so and waits to be killed.
  const std::string marker = suite.File("filter.pid");
  suite.Write("bin/unitprof-pdf", "#!/bin/sh\n'" + std::string(UNITPROF_PDF) +
                                      "' \"$@\"\necho $$ > '" + marker + ".new'\nmv '" + marker +
                                      ".new' '" + marker + "'\nexec sleep 30\n");
  std::filesystem::permissions(suite.File("bin/unitprof-pdf"), std::filesystem::perms::owner_all);
  std::filesystem::create_directory(suite.File("REPORTS"));
  for (const std::string& printer : {suite.File("REPORTS/"), suite.File("REPORTS/report.pdf")}) {
    SCOPED_TRACE(printer);
    std::filesystem::remove(marker);
    TmuxSession tmux({suite.File("bin/unitprof")}, SuiteOptions(suite, "pdf:" + printer));
    ASSERT_TRUE(tmux.ok());
    PrintFieldsOneAndSeven(tmux, "Press the spacebar to suspend printing.");
    if (::testing::Test::HasFatalFailure()) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(std::filesystem::exists(marker));
    kill(tmux.ProgramPid(), SIGKILL);
    int pid = 0;
    std::ifstream(marker) >> pid;
    if (pid > 0) kill(pid, SIGKILL);
    int status = 0;
    tmux.WaitForExit(status);
    EXPECT_TRUE(std::filesystem::is_empty(suite.File("REPORTS")));
  }
}

}  // namespace
}  // namespace unitprof
