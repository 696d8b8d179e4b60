// The print run: the printer's bytes compared whole for a small suite, the screen echo,
// page breaks, the spacebar suspend, printer faults and the end of the printer's job.
#include "reports/report_print.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/keys.h"
#include "reports/report_run.h"

namespace unitprof {
namespace {

using testing::BottomRowWith;
using testing::ColorsAre;
using testing::KeysToPrint;
using testing::Padded;
using testing::ReportRun;
using testing::ReportUnit;
using testing::TextAt;

const std::string kEnterKey(1, kEnter);
const std::string kBoldOn =
    "\x1B"
    "E";
const std::string kBoldOff =
    "\x1B"
    "F";
const std::string kCrLf = "\r\n";

// The small suite: a unit in use, an empty identifier (whose blank-keyed record would pass
// the validity test), a foreign record, a unit not in use, a record without the mark and a
// unit whose record is absent.
std::vector<ReportUnit> SmallSuite() {
  return {
      {.identifier = "A101",
       .name = "Margaret Oakley",  // 15 characters: runs into "Phone number:"
       .code = "3MO",
       .phone = "5551234567",
       .fields = {"Oakley family", "One cat", "Bay 12", "Two keys", "4711", "Repainted 2025",
                  "Quiet"}},
      {.identifier = "", .name = "Nobody Here", .fields = {"empty identifier"}},
      {.identifier = "B201",
       .record = ReportUnit::Record::kForeign,
       .name = "Tom Foreign",
       .fields = {"foreign"}},
      {.identifier = "B202", .name = "", .phone = "5550000", .fields = {"Vacant"}},
      {.identifier = "B203",
       .record = ReportUnit::Record::kBadMark,
       .name = "Bad Mark",
       .fields = {"bad mark"}},
      {.identifier = "C301", .name = "Absent Record", .fields = {"absent"}},
  };
}
constexpr int kSmallSuiteAbsentFrom = 6;

// What every run prints first: the title lines in double width and the heading.
std::string ReportHead() {
  return std::string(20, ' ') + "\x0E" + "Harbour View Estates" + kCrLf +  //
         std::string(15, ' ') + "\x0E" + "Property Management Suite" + kCrLf +
         std::string(18, ' ') + "Printing the Unit Profile as of 12-22-2026" + kCrLf + kCrLf;
}

// A field line: at print position 7, colon in column 28, the value at its full width.
std::string FieldLine(const std::string& caption_and_dashes, const std::string& value,
                      size_t width) {
  return std::string(6, ' ') + caption_and_dashes + ":" + Padded(value, width) + kCrLf;
}

const std::string kA101Header = kBoldOn + "Unit:A101" + std::string(10, ' ') +
                                "In use by:M.O. Margaret Oakley" + "Phone number:(555)123-4567" +
                                kBoldOff + kCrLf;
const std::string kB202Header = kBoldOn + "Unit:B202" + ", Not in use." + kBoldOff + kCrLf;

struct PrintCase {
  std::string name;
  std::vector<int> fields;
  std::string expected;
};

std::vector<PrintCase> PrintCases() {
  return {
      {"AllSeven",
       {1, 2, 3, 4, 5, 6, 7},
       ReportHead() + kA101Header +                                           //
           FieldLine("Owner " + std::string(15, '-'), "Oakley family", 30) +  //
           FieldLine("Pets " + std::string(16, '-'), "One cat", 30) +
           FieldLine("Parking " + std::string(13, '-'), "Bay 12", 30) +
           FieldLine("Keys " + std::string(16, '-'), "Two keys", 30) +
           FieldLine("Alarm code " + std::string(10, '-'), "4711", 30) +
           FieldLine("Notes " + std::string(15, '-'), "Repainted 2025", 50) +
           FieldLine("Remarks " + std::string(13, '-'), "Quiet", 50) +  //
           kB202Header +                                                //
           FieldLine("Owner " + std::string(15, '-'), "Vacant", 30) +
           FieldLine("Pets " + std::string(16, '-'), "", 30) +
           FieldLine("Parking " + std::string(13, '-'), "", 30) +
           FieldLine("Keys " + std::string(16, '-'), "", 30) +
           FieldLine("Alarm code " + std::string(10, '-'), "", 30) +
           FieldLine("Notes " + std::string(15, '-'), "", 50) +
           FieldLine("Remarks " + std::string(13, '-'), "", 50) + "\x0C"},
      {"OnlyTheSixth",
       {6},
       ReportHead() + kA101Header +
           FieldLine("Notes " + std::string(15, '-'), "Repainted 2025", 50) + kB202Header +
           FieldLine("Notes " + std::string(15, '-'), "", 50) + "\x0C"},
  };
}

TEST(ReportPrint, ThePrinterGetsTheseBytesForTheSmallSuite) {
  for (const PrintCase& test : PrintCases()) {
    SCOPED_TRACE(test.name);
    ReportRun run;
    run.WriteSuite(SmallSuite(), kSmallSuiteAbsentFrom);
    run.backend.Script(KeysToPrint(test.fields));
    run.Run();
    EXPECT_EQ(run.backend.Printed(), test.expected);
    EXPECT_EQ(run.backend.PrinterJobsEnded(), 1);
    // The menu again.
    EXPECT_EQ(TextAt(run.backend.waits.back(), 10, 19, 30), "   2 - Print the Unit Reports.");
  }
}

TEST(ReportPrint, EachPrinterStatementIsOneOutput) {
  ReportRun run;
  run.WriteSuite(SmallSuite(), kSmallSuiteAbsentFrom);
  run.backend.Script(KeysToPrint({6}));
  run.Run();
  const std::vector<std::string> expected = {
      std::string(20, ' '),
      "\x0E"
      "Harbour View Estates" +
          kCrLf,
      std::string(15, ' '),
      "\x0E"
      "Property Management Suite" +
          kCrLf,
      std::string(18, ' ') + "Printing the Unit Profile as of 12-22-2026" + kCrLf,
      kCrLf,
      kBoldOn + "Unit:A101",
      std::string(10, ' ') + "In use by:M.O. Margaret Oakley",
      "Phone number:(555)123-4567",
      kBoldOff + kCrLf,
      FieldLine("Notes " + std::string(15, '-'), "Repainted 2025", 50),
      kBoldOn + "Unit:B202",
      ", Not in use.",
      kBoldOff + kCrLf,
      FieldLine("Notes " + std::string(15, '-'), "", 50),
      "\x0C",
  };
  EXPECT_EQ(run.backend.outputs, expected);
}

TEST(ReportPrint, TheScreenEchoesEachUnitWithoutTheTitlesAndHeading) {
  ReportRun run;
  run.WriteSuite(SmallSuite(), kSmallSuiteAbsentFrom);
  run.backend.Script(KeysToPrint({1, 7}));
  run.Run();
  const ScreenBuffer& echo = run.backend.screen_at_last_output;
  std::vector<std::string> rows(25, std::string(80, ' '));
  auto put = [&rows](int row, int column, const std::string& text) {
    rows[row - 1].replace(column - 1, text.size(), text);
  };
  put(1, 1, "Unit:A101 M.O. Margaret OakleyPhone number:(555)123-4567");
  put(2, 7, "Owner " + std::string(15, '-') + ":Oakley family");
  put(3, 7, "Remarks " + std::string(13, '-') + ":Quiet");
  put(4, 1, "Unit:B202, Not in use.");
  put(5, 7, "Owner " + std::string(15, '-') + ":Vacant");
  put(6, 7, "Remarks " + std::string(13, '-') + ":");
  put(25, 20, " Press the spacebar to suspend printing. ");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(echo.RowText(row), rows[row - 1]) << row;
  const SuiteContext& c = run.context;
  EXPECT_TRUE(ColorsAre(echo, 1, 1, 80, c.ColorText, 0));
  EXPECT_TRUE(ColorsAre(echo, 25, 20, 41, c.ColorTitle, c.ColorErrorBack));
  EXPECT_EQ(echo.CursorRow(), 7);
  EXPECT_EQ(echo.CursorColumn(), 1);
}

// Units U1 .. U`count`, all with a valid profile, none in use.
std::vector<ReportUnit> ManyUnits(int count) {
  std::vector<ReportUnit> units;
  for (int n = 1; n <= count; ++n) units.push_back({.identifier = "U" + std::to_string(n)});
  return units;
}

// The number of header lines on each page of `printed`.
std::vector<int> UnitsPerPage(const std::string& printed) {
  std::vector<int> pages(1, 0);
  for (size_t i = 0; i < printed.size(); ++i) {
    if (printed[i] == '\x0C') pages.push_back(0);
    if (printed.compare(i, kBoldOn.size(), kBoldOn) == 0) ++pages.back();
  }
  if (pages.back() == 0) pages.pop_back();  // after the closing form feed
  return pages;
}

TEST(ReportPrint, PagesBreakBetweenUnitsAtSixtyTwoLines) {
  struct Case {
    std::vector<int> fields;
    int units;
    std::vector<int> pages;
  };
  const std::vector<Case> cases = {
      {{4}, 100, {29, 31, 31, 9}},
      {{1, 2, 3, 4, 5, 6, 7}, 30, {7, 7, 7, 7, 2}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.fields.size());
    ReportRun run;
    run.WriteSuite(ManyUnits(test.units));
    run.backend.Script(KeysToPrint(test.fields));
    run.Run();
    const std::string& printed = run.backend.Printed();
    EXPECT_EQ(UnitsPerPage(printed), test.pages);
    // The break is the form feed alone, straight after a field line's line end, and the
    // heading is not repeated.
    const size_t first_break = printed.find('\x0C');
    ASSERT_NE(first_break, std::string::npos);
    EXPECT_EQ(printed.substr(first_break - 2, 2 + 1 + kBoldOn.size()), kCrLf + "\x0C" + kBoldOn);
    EXPECT_EQ(printed.find("Printing the"), printed.rfind("Printing the"));
    EXPECT_EQ(printed.back(), '\x0C');
  }
}

TEST(ReportPrint, TheEchoScrollsRowsOneToTwentyFourAndRowTwentyFiveStays) {
  ReportRun run;
  run.WriteSuite(ManyUnits(30));
  run.backend.Script(KeysToPrint({1, 2, 3, 4, 5, 6, 7}));
  run.Run();
  const ScreenBuffer& echo = run.backend.screen_at_last_output;
  // The last unit's eight lines end on row 23; its last line end scrolled, leaving row 24
  // empty with the cursor at its start.
  EXPECT_EQ(TextAt(echo, 16, 1, 22), "Unit:U30, Not in use. ");
  EXPECT_EQ(TextAt(echo, 15, 1, 28), "      Remarks -------------:");  // U29's last line
  EXPECT_EQ(TextAt(echo, 17, 1, 28), "      Owner ---------------:");
  EXPECT_EQ(TextAt(echo, 23, 1, 28), "      Remarks -------------:");
  EXPECT_EQ(echo.RowText(24), std::string(80, ' '));
  EXPECT_EQ(echo.RowText(25), BottomRowWith(20, " Press the spacebar to suspend printing. "));
  EXPECT_EQ(echo.CursorRow(), 24);
  EXPECT_EQ(echo.CursorColumn(), 1);
}

// A field whose stored text ends in ESC: the line end after it still ends the line, and the
// next unit's header stays whole ("In use by:" at position 20, on the header's own line).
TEST(ReportPrint, FieldEndingInEscapeLeavesTheNextHeaderWhole) {
  ReportRun run;
  const std::string escaped = std::string(29, 'x') + "\x1B";
  run.WriteSuite({{.identifier = "A1", .name = "Jo Pike", .code = "1J", .fields = {escaped}},
                  {.identifier = "A2", .name = "Ann Lee", .code = "1A", .fields = {"plain"}}});
  run.backend.Script(KeysToPrint({1}));
  run.Run();
  const std::string field_line = FieldLine("Owner " + std::string(15, '-'), escaped, 30);
  const std::string second_header = kBoldOn + "Unit:A2" + std::string(12, ' ') + "In use by:";
  EXPECT_NE(run.backend.Printed().find(field_line + second_header), std::string::npos)
      << run.backend.Printed();
  // Each unit is its header line and one field line: no line is broken or added.
  const std::string& printed = run.backend.Printed();
  size_t lines = 0;
  for (size_t at = 0; (at = printed.find(kCrLf, at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 4u + 2 * 2);  // the head's four, then two lines a unit
}

TEST(ReportPrint, AnEmptySuitePrintsTheHeadAndTheFormFeed) {
  ReportRun run;
  run.WriteSuite({});
  run.backend.Script(KeysToPrint({1}));
  run.Run();
  EXPECT_EQ(run.backend.Printed(), ReportHead() + "\x0C");
}

TEST(ReportPrint, LongAndEmptyTitleLinesAndAnOddHeading) {
  ReportRun run;
  run.context.TitleLine1 = std::string(40, 'T');
  run.context.TitleLine2 = "";
  run.context.AsOfDate = "1-2-2026";  // a heading of 40 characters: tab 20
  run.WriteSuite({});
  run.backend.Script(KeysToPrint({1}));
  run.Run();
  EXPECT_EQ(run.backend.Printed(), "\x0E" + std::string(40, 'T') + kCrLf + std::string(40, ' ') +
                                       "\x0E" + kCrLf + std::string(19, ' ') +
                                       "Printing the Unit Profile as of 1-2-2026" + kCrLf + kCrLf +
                                       "\x0C");
  for (const auto& [date, tab] : std::vector<std::pair<std::string, int>>{
           {"1-2-20261", 20},      // 41 characters: a half, 20.5, to the even 20
           {"1-2-202612", 19},     // 42: 21
           {"1-2-2026123", 18},    // 43: 21.5 to the even 22
           {"1-2-202612345", 18},  // 45: 22.5 to the even 22
       }) {
    ReportRun odd;
    odd.context.AsOfDate = date;
    odd.WriteSuite({});
    odd.backend.Script(KeysToPrint({1}));
    odd.Run();
    const std::string& printed = odd.backend.Printed();
    const size_t heading = printed.find("Printing");
    ASSERT_NE(heading, std::string::npos);
    EXPECT_EQ(heading - printed.rfind(kCrLf, heading) - 2, static_cast<size_t>(tab - 1)) << date;
  }
}

}  // namespace
}  // namespace unitprof
