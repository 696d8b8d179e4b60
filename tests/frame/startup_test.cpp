// Start-up through to the first profile menu: the captions file, the record file, the
// title lines and their centring.
#include "frame/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/keys.h"
#include "program_run.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::ColorsAre;
using testing::ProgramRun;
using testing::ReadFile;
using testing::TextAt;
using testing::WriteFile;

const std::string kEsc(1, kEscape);

TEST(StartUp, AMissingCaptionsFileIsCreatedWithTheDefaultsAndNothingIsShown) {
  ProgramRun run;
  run.backend.InstallProgram("MENU.EXE");
  run.backend.Script({kEsc});
  EXPECT_EQ(run.Run(), "MENU.EXE");
  std::string defaults;
  for (int i = 1; i <= 7; ++i) {
    defaults += "Field number " + std::to_string(i) + "\r\n";
    EXPECT_EQ(run.program.FieldLabels[i], "Field number " + std::to_string(i));
  }
  EXPECT_EQ(ReadFile(run.DataFile("UPROF.DAT")), defaults);
  EXPECT_TRUE(std::filesystem::exists(run.DataFile("UNITDS.DAT")));
  EXPECT_TRUE(run.backend.Pauses().empty());
  EXPECT_TRUE(run.backend.Tones().empty());
  ASSERT_EQ(run.backend.waits.size(), 1u);
  EXPECT_EQ(run.backend.waits[0].RowText(25), std::string(80, ' '));
  EXPECT_EQ(run.program.MenuChoice, 4);
}

TEST(StartUp, AShortCaptionsFileIsReadQuietly) {
  ProgramRun run;
  const std::string three_lines = "North wing\r\n\"Quoted\", with commas\r\n  Blanks  \r\n";
  WriteFile(run.DataFile("UPROF.DAT"), three_lines);
  run.backend.InstallProgram("MENU.EXE");
  run.backend.Script({kEsc});
  EXPECT_EQ(run.Run(), "MENU.EXE");
  const std::vector<std::string> expected = {
      "", "North wing", "\"Quoted\", with commas", "  Blanks  ", "", "", "", ""};
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(run.program.FieldLabels[i], expected[i]) << i;
  EXPECT_EQ(ReadFile(run.DataFile("UPROF.DAT")), three_lines);
  EXPECT_TRUE(run.backend.Pauses().empty());
  EXPECT_TRUE(run.backend.Tones().empty());
  ASSERT_EQ(run.backend.waits.size(), 1u);
  EXPECT_EQ(run.backend.waits[0].RowText(25), std::string(80, ' '));
}

TEST(StartUp, TitleLinesAreCentredOnColumn42) {
  struct Case {
    int length;
    int column;
  };
  const std::vector<Case> cases = {{30, 27}, {31, 26}, {20, 32}, {21, 31},
                                   {1, 41},  {2, 41},  {82, 1}};
  for (const Case& c : cases) {
    ProgramRun run;
    run.context.TitleLine1 = std::string(c.length, 'A');
    run.context.TitleLine2 = std::string(c.length, 'B');
    run.backend.InstallProgram("MENU.EXE");
    run.backend.Script({kEsc});
    EXPECT_EQ(run.Run(), "MENU.EXE") << c.length;
    ASSERT_EQ(run.backend.waits.size(), 1u) << c.length;
    const ScreenBuffer& menu = run.backend.waits[0];
    const int on_row = std::min(c.length, 80 - c.column + 1);
    for (int row : {3, 4}) {
      const char letter = row == 3 ? 'A' : 'B';
      EXPECT_EQ(TextAt(menu, row, c.column, on_row), std::string(on_row, letter)) << c.length;
      if (c.column > 1) {
        EXPECT_EQ(menu.At(row, c.column - 1).ch, ' ') << c.length;
      }
      EXPECT_TRUE(ColorsAre(menu, row, c.column, on_row, run.context.ColorHeading, 0)) << c.length;
    }
  }
}

TEST(StartUp, EmptyTitleLinesLeaveRows3And4Blank) {
  ProgramRun run;
  run.context.TitleLine1 = "";
  run.context.TitleLine2 = "";
  run.backend.InstallProgram("MENU.EXE");
  run.backend.Script({kEsc});
  EXPECT_EQ(run.Run(), "MENU.EXE");
  ASSERT_EQ(run.backend.waits.size(), 1u);
  EXPECT_EQ(run.backend.waits[0].RowText(3), std::string(80, ' '));
  EXPECT_EQ(run.backend.waits[0].RowText(4), std::string(80, ' '));
}

}  // namespace
}  // namespace unitprof
