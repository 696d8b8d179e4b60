// The page layout: printer bytes laid out on 66-line pages.
#include "frame/printer/page_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/printer_bytes.h"

namespace unitprof {
namespace {

using namespace printer_bytes;

TEST(PageLayout, ControlBytesSetTheStyleAndTakeNoColumn) {
  struct Case {
    std::string bytes;
    std::vector<GlyphRun> runs;  // of page 1
  };
  const Case cases[] = {
      {"AB\r\n CD", {{1, 1, false, false, "AB"}, {2, 2, false, false, "CD"}}},
      // Double width to the end of the line, each character two columns.
      {"  " + kWide + "AB C\r\nD", {{1, 3, false, true, "AB C"}, {2, 1, false, false, "D"}}},
      {kWide + "AB\x14"
               "C",
       {{1, 1, false, true, "AB"}, {1, 5, false, false, "C"}}},
      {kBoldOn + "AB" + kBoldOff + "C\r\n" + kBoldOn + "D",
       {{1, 1, true, false, "AB"}, {1, 3, false, false, "C"}, {2, 1, true, false, "D"}}},
      {kBoldOn + "A\r\nB" + "\x1B@" + "C",
       {{1, 1, true, false, "A"}, {2, 1, true, false, "B"}, {2, 2, false, false, "C"}}},
      // Other control bytes, and the letter after another ESC, print nothing.
      {std::string("A\x07\x00\x7F", 4) + "\x1B"
                                         "xB",
       {{1, 1, false, false, "AB"}}},
      // CR returns to column 1 of the same line; LF alone starts the next line.
      {"ABC\rX", {{1, 1, false, false, "ABC"}, {1, 1, false, false, "X"}}},
      {"AB\nC", {{1, 1, false, false, "AB"}, {2, 1, false, false, "C"}}},
      // Blanks take their columns; runs keep the inner ones only.
      {"   A  B   \r\n", {{1, 4, false, false, "A  B"}}},
      // Code page 437 bytes are characters.
      {"\xDA\xC4\xBF\xFE", {{1, 1, false, false, "\xDA\xC4\xBF\xFE"}}},
      // Past column 80 the line goes on at the start of the next, in single width.
      {std::string(81, 'X'),
       {{1, 1, false, false, std::string(80, 'X')}, {2, 1, false, false, "X"}}},
      {kWide + std::string(41, 'W'),
       {{1, 1, false, true, std::string(40, 'W')}, {2, 1, false, false, "W"}}},
  };
  for (const Case& c : cases) {
    const std::vector<PrintedPage> pages = LayOutPages(c.bytes);
    ASSERT_EQ(pages.size(), 1u) << c.bytes;
    EXPECT_EQ(pages[0].runs, c.runs) << c.bytes;
  }
}

TEST(PageLayout, PagesAreFedOutByFormFeedsAndByTheSixtySeventhLine) {
  struct Case {
    std::string bytes;
    size_t pages;
  };
  const Case cases[] = {
      {"", 0},
      {"\r\n\x1B"
       "E",
       0},  // nothing printed
      {"A", 1},
      {"A" + kFormFeed, 1},           // the run's own form feed gives no blank page after it
      {"A" + kFormFeed + "\r\n", 1},  // nor does the line end after it (a suspended run)
      {"A" + kFormFeed + "   " + kFormFeed, 2},  // a sheet fed out blank is a page
      {kFormFeed + "A", 2},
      {NumberedLines(1, 66), 1},
      {NumberedLines(1, 67), 2},
      {NumberedLines(1, 70), 2},
      {NumberedLines(1, 66) + kFormFeed, 1},  // a full page, then the run's form feed
      {NumberedLines(1, 132) + kFormFeed, 2},
      {NumberedLines(1, 66) + kFormFeed + kFormFeed + "A", 3},
      // The 81st character of line 66 runs onto the next sheet and prints there: a form
      // feed after it feeds that sheet out.
      {std::string(65, '\n') + std::string(81, 'A') + kFormFeed, 2},
      {std::string(65, '\n') + std::string(81, 'A') + kFormFeed + "B", 3},
      {std::string(65, '\n') + kWide + std::string(41, 'A') + kFormFeed + "B", 3},
      {ReportBytes(20), 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LayOutPages(c.bytes).size(), c.pages) << c.bytes.substr(0, 40);
  }
}

TEST(PageLayout, LinePastTheSixtySixthStartsTheNextPageAtItsTop) {
  const std::vector<PrintedPage> pages = LayOutPages(NumberedLines(1, 70));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].runs.back(), (GlyphRun{66, 1, false, false, "LINE 66"}));
  EXPECT_EQ(pages[1].runs.front(), (GlyphRun{1, 1, false, false, "LINE 67"}));
  EXPECT_EQ(pages[1].runs.size(), 4u);
}

TEST(PageLayout, BoldLastsOverLinesAndPagesUntilTurnedOff) {
  const std::vector<PrintedPage> pages =
      LayOutPages(kBoldOn + "A" + kFormFeed + "B" + kBoldOff + "C");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(pages[0].runs[0].bold);
  EXPECT_EQ(pages[1].runs,
            (std::vector<GlyphRun>{{1, 1, true, false, "B"}, {1, 2, false, false, "C"}}));
}

TEST(PageLayout, PositionsAreWholeUnitsOfThePageGrid) {
  const GlyphRun first{1, 1, false, false, "A"};
  const GlyphRun last{66, 80, false, false, "Z"};
  EXPECT_EQ(first.LeftUnits(), 0);
  EXPECT_EQ(first.TopUnits(), 0);
  EXPECT_EQ(last.LeftUnits() + kColumnUnits, kGridWidthUnits);
  EXPECT_EQ(last.TopUnits() + kLineUnits, kGridHeightUnits);
  EXPECT_EQ(kGridWidthUnits, 8 * kUnitsPerInch);
  EXPECT_EQ(kGridHeightUnits, 11 * kUnitsPerInch);
}

}  // namespace
}  // namespace unitprof
