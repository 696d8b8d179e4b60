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

// A script entry is a string, so the key character is wrapped in one of length 1.
const std::string kEsc(1, kEscape);

// A single Esc is scripted. Run returns "" if the program asks for another key, so getting
// MENU.EXE back shows that the first menu was reached and left with that one key.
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
  // One blocking wait means that only the menu asked for a key; an error message waiting for one
  // would add a second.
  ASSERT_EQ(run.backend.waits.size(), 1u);
  EXPECT_EQ(run.backend.waits[0].RowText(25), std::string(80, ' '));
  EXPECT_EQ(run.program.MenuChoice, 4);
}

TEST(StartUp, AShortCaptionsFileIsReadQuietly) {
  ProgramRun run;
  // Three captions of the seven, with quotes, a comma and outer blanks, which must come through as
  // plain text and not be parsed or trimmed.
  const std::string three_lines = "North wing\r\n\"Quoted\", with commas\r\n  Blanks  \r\n";
  WriteFile(run.DataFile("UPROF.DAT"), three_lines);
  run.backend.InstallProgram("MENU.EXE");
  run.backend.Script({kEsc});
  EXPECT_EQ(run.Run(), "MENU.EXE");
  // Element 0 is a filler so that the indexes match FieldLabels, which is checked from 1; captions
  // 4 to 7 have no line and stay empty.
  const std::vector<std::string> expected = {
      "", "North wing", "\"Quoted\", with commas", "  Blanks  ", "", "", "", ""};
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(run.program.FieldLabels[i], expected[i]) << i;
  // The short file is not filled up with the default captions.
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
  // The column is 42 less half the length, rounded up: 30 gives 42 - 15 = 27, 31 gives 42 - 16 =
  // 26, and 1 gives 41. Length 82 gives column 1, the last length that does not fall off the left
  // edge.
  const std::vector<Case> cases = {{30, 27}, {31, 26}, {20, 32}, {21, 31},
                                   {1, 41},  {2, 41},  {82, 1}};
  for (const Case& c : cases) {
    ProgramRun run;
    // Changed after ProgramRun has built its Program, so the titles must be taken from the context
    // during the run.
    run.context.TitleLine1 = std::string(c.length, 'A');
    run.context.TitleLine2 = std::string(c.length, 'B');
    run.backend.InstallProgram("MENU.EXE");
    run.backend.Script({kEsc});
    EXPECT_EQ(run.Run(), "MENU.EXE") << c.length;
    ASSERT_EQ(run.backend.waits.size(), 1u) << c.length;
    const ScreenBuffer& menu = run.backend.waits[0];
    // The part that fits on the row: 30 letters from column 27 all do, while of 82 letters from
    // column 1 only 80 are compared.
    const int on_row = std::min(c.length, 80 - c.column + 1);
    for (int row : {3, 4}) {
      const char letter = row == 3 ? 'A' : 'B';
      EXPECT_EQ(TextAt(menu, row, c.column, on_row), std::string(on_row, letter)) << c.length;
      // A blank just before the title shows that it does not start further left; at column 1 there
      // is no cell to look at.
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

// The data file names are DataPath and the file name joined as they stand: no separator is
// put between them, and an empty DataPath names the current directory.
TEST(StartUp, TheDataFilesAreNamedByDataPathAndTheFileNameJoinedAsTheyStand) {
  struct Case {
    const char* name;
    std::string data_path;  // after the temp folder's path, or "" for no folder at all
    std::string prefix;     // what stands before UPROF.DAT and UNITDS.DAT in the folder
  };
  const std::vector<Case> cases = {
      {"with its separator", "/", ""},
      {"without a separator, glued to the name", "/DATA", "DATA"},
      {"empty: the current directory", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    const std::filesystem::path folder = run.data.path();
    // The working directory belongs to the whole process, so it is put back straight after the
    // run, before any check and before the temporary folder is removed.
    const std::filesystem::path working = std::filesystem::current_path();
    if (c.data_path.empty()) {
      std::filesystem::current_path(folder);
      run.context.DataPath = "";
    } else {
      run.context.DataPath = folder.string() + c.data_path;
    }
    run.backend.InstallProgram("MENU.EXE");
    run.backend.Script({kEsc});
    const std::string handed_to = run.Run();
    std::filesystem::current_path(working);
    EXPECT_EQ(handed_to, "MENU.EXE");
    EXPECT_TRUE(std::filesystem::exists(folder / (c.prefix + "UPROF.DAT")));
    EXPECT_TRUE(std::filesystem::exists(folder / (c.prefix + "UNITDS.DAT")));
    EXPECT_EQ(run.program.DataFileName, run.context.DataPath + "UNITDS.DAT");
    EXPECT_EQ(run.program.FieldLabels[1], "Field number 1");
    EXPECT_TRUE(run.backend.Pauses().empty());
  }
}

}  // namespace
}  // namespace unitprof
