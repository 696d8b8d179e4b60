// The stand-ins draw the suite's title lines where the profile menu draws them, so that
// they stand still on every hand-off between the two; the stand-in main menu is legible.
#include "standin_titles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frame/program_run.h"
#include "suite_context_demo.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

TEST(StandinTitles, StandWhereTheProfileMenuHasThem) {
  struct Case {
    const char* line1;
    const char* line2;
  };
  // Lengths odd and even, short and long.
  for (const Case& c :
       {Case{"Harbour View Estates", "Property Management Suite"}, Case{"X", "Of"},
        Case{"Harbourside Gardens Residents' Association", "Unit Profiles and Leases, 1996"}}) {
    SCOPED_TRACE(c.line1);
    testing::ProgramRun run;
    run.context.TitleLine1 = c.line1;
    run.context.TitleLine2 = c.line2;
    EXPECT_EQ(run.Run(), "");
    ASSERT_FALSE(run.backend.waits.empty());
    const ScreenBuffer& menu = run.backend.waits[0];

    testing::TestProgram standin;
    standin.context.TitleLine1 = c.line1;
    standin.context.TitleLine2 = c.line2;
    standin::DrawTitleLines(standin.console, standin.context);
    for (int row : {3, 4}) {
      EXPECT_EQ(standin.console.Screen().RowText(row), menu.RowText(row)) << "row " << row;
    }
  }
}

// The contrast of two of the sixteen colours as the PC colour display shows them (the
// luminance ratio of WCAG: 1 for the same, 21 for white on black).
double Contrast(int fg, int bg) {
  static const int kRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  auto luminance = [](int rgb) {
    auto linear = [](int channel) {
      const double c = channel / 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb >> 16) + 0.7152 * linear((rgb >> 8) & 0xFF) +
           0.0722 * linear(rgb & 0xFF);
  };
  const double a = luminance(kRgb[fg & 15]) + 0.05;
  const double b = luminance(kRgb[bg & 15]) + 0.05;
  return a > b ? a / b : b / a;
}

// Every character of the stand-in main menu stands out from its background in the demo
// suite's colours, its heading "Main Menu" included (dark blue on black did not).
TEST(StandinMainMenu, IsLegibleInTheDemoColours) {
  testing::TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteDemoSuite(dir.File("suite"), error)) << error;
  testing::TestProgram standin;
  ASSERT_TRUE(LoadSuiteContext(dir.File("suite") + "/" + kDemoContextFile, standin.context, error))
      << error;
  standin::DrawMainMenu(standin.console, standin.context);
  const ScreenBuffer& screen = standin.console.Screen();
  EXPECT_NE(screen.RowText(8).find(" Main Menu "), std::string::npos);
  EXPECT_NE(screen.RowText(11).find("P - Unit profiles"), std::string::npos);
  int shown = 0;
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    for (int column = 1; column <= ScreenBuffer::kColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      if (cell.ch == ' ') continue;
      ++shown;
      EXPECT_GE(Contrast(cell.fg, cell.bg), 3.0) << "row " << row << ", column " << column << ": "
                                                 << int{cell.fg} << " on " << int{cell.bg};
    }
  }
  EXPECT_GT(shown, 60);
}

}  // namespace
}  // namespace unitprof
