// The stand-ins draw the suite's title lines where the profile menu draws them, so that
// they stand still on every hand-off between the two.
#include "standin_titles.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/program_run.h"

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

}  // namespace
}  // namespace unitprof
