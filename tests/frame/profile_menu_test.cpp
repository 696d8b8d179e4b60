// The profile menu: its exact layout and colours, the remembered choice, the keys that act
// at once, the wrapping highlight, the refused key, the reset of the shared fields and the
// hand-off on Esc.
#include "frame/profile_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frame/keys.h"
#include "program_run.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::ColorsAre;
using testing::ProgramRun;
using testing::SkippingHandler;
using testing::TestProgram;

const std::string kEsc(1, kEscape);
const std::string kEnterKey(1, kEnter);
const std::string kUp = ExtendedKey(kScanUp);
const std::string kDown = ExtendedKey(kScanDown);
const std::vector<ToneRecord> kErrorTone = {{1100, 1}, {32767, 1}, {1000, 1}};

// The menu of the sample context (UnitNoun "Unit"), as its text dump.
std::string ExpectedMenuText() {
  std::vector<std::string> rows(25, std::string(80, ' '));
  auto put = [&rows](int row, int column, const std::string& text) {
    rows[row - 1].replace(column - 1, text.size(), text);
  };
  put(3, 32, "Harbour View Estates");
  put(4, 29, "Property Management Suite");
  put(6, 17, "\xD6" + std::string(47, '\xDC') + "\xB7");
  put(7, 17,
      "\xBA" + std::string(15, '\xDB') + "Unit Profile Menu " + std::string(14, '\xDB') + "\xBA");
  for (int row = 8; row <= 14; ++row) {
    put(row, 17, "\xBA");
    put(row, 65, "\xBA");
  }
  put(9, 19, "   1 - Review or change a Unit Profile.");
  put(10, 19, "   2 - Print the Unit Reports.");
  put(11, 19, "   3 - Set up the initial fields.          ");
  put(12, 19, " Esc - Return to the Main Menu.");
  put(13, 17, "\xC7" + std::string(47, '\xC4') + "\xB6");
  put(14, 20, "Make selection, use \x18 or \x19, then press \x11\xC4\xD9  ");
  put(15, 17, "\xC8" + std::string(47, '\xCD') + "\xBC");
  std::string dump;
  for (const std::string& row : rows) dump += row + "\n";
  return dump;
}

// The item row that carries the highlight bar, or 0.
int HighlightedRow(const ScreenBuffer& screen, int highlight_bg) {
  for (int row = 9; row <= 12; ++row) {
    if (ColorsAre(screen, row, 19, 45, 0, highlight_bg)) return row;
  }
  return 0;
}

TEST(ProfileMenu, IsDrawnAsTheWorkedExamplePlacesIt) {
  ProgramRun run;
  run.backend.InstallProgram("MENU.EXE");
  run.backend.Script({kEsc});
  EXPECT_EQ(run.Run(), "MENU.EXE");
  ASSERT_EQ(run.backend.waits.size(), 1u);
  const ScreenBuffer& menu = run.backend.waits[0];
  EXPECT_EQ(menu.TextDump(), ExpectedMenuText());
  const SuiteContext& c = run.context;
  EXPECT_TRUE(ColorsAre(menu, 3, 32, 20, c.ColorHeading, 0));
  EXPECT_TRUE(ColorsAre(menu, 4, 29, 25, c.ColorHeading, 0));
  EXPECT_TRUE(ColorsAre(menu, 6, 17, 49, c.ColorFrame, 0));
  EXPECT_TRUE(ColorsAre(menu, 7, 18, 15, c.ColorFrame, 0));
  EXPECT_TRUE(ColorsAre(menu, 7, 33, 18, c.ColorTitle, c.ColorFrame));  // title and its blank
  EXPECT_TRUE(ColorsAre(menu, 7, 51, 14, c.ColorFrame, 0));
  EXPECT_TRUE(ColorsAre(menu, 15, 17, 49, c.ColorFrame, 0));
  EXPECT_TRUE(ColorsAre(menu, 9, 19, 45, 0, c.ColorText));  // the highlight on item 1
  EXPECT_TRUE(ColorsAre(menu, 10, 19, 30, c.ColorItem, 0));
  EXPECT_TRUE(ColorsAre(menu, 11, 19, 43, c.ColorItem, 0));
  EXPECT_TRUE(ColorsAre(menu, 12, 19, 31, c.ColorLabel, 0));  // the Esc line
  EXPECT_TRUE(ColorsAre(menu, 14, 20, 44, c.ColorLabel, 0));
}

TEST(ProfileMenu, ItsKeysActAtOnceAndTheMenuReopensOnTheItemChosen) {
  struct Case {
    std::string key;
    int row, column;     // where the chosen screen shows
    std::string screen;  // this text
    std::string leave;   // the key that leaves it
  };
  // Choice 1, the review screen, and the menu it comes back to on item 1: the review
  // screen's tests.
  const std::vector<Case> cases = {
      {"2", 16, 16, "Select by Y/N - Press F10 to Enter - Esc for Menu.", kEsc},
      {"3", 4, 20, "Current field name      Change to field name", kEsc},
  };
  for (const Case& c : cases) {
    ProgramRun run;
    run.backend.Script({c.key, c.leave});
    EXPECT_EQ(run.Run(), "") << c.key;
    ASSERT_EQ(run.backend.waits.size(), 3u) << c.key;
    EXPECT_EQ(
        testing::TextAt(run.backend.waits[1], c.row, c.column, static_cast<int>(c.screen.size())),
        c.screen)
        << c.key;
    const int item = c.key[0] - '0';
    EXPECT_EQ(run.program.MenuChoice, item);
    EXPECT_EQ(run.backend.waits[2].TextDump(), ExpectedMenuText()) << c.key;
    EXPECT_EQ(HighlightedRow(run.backend.waits[2], run.context.ColorText), 8 + item) << c.key;
  }
}

TEST(ProfileMenu, EscHandsOffToTheMainMenuWithTheRecordFileClosed) {
  ProgramRun run;
  testing::WriteFile(run.DataFile("OCCUPANT.DAT"), std::string(20, ' '));
  testing::WriteFile(run.DataFile("TERM.DAT"), std::string(6, ' '));
  ASSERT_TRUE(run.console.OpenSharedRecordFile(1, run.DataFile("OCCUPANT.DAT"), 20));
  ASSERT_TRUE(run.console.OpenSharedRecordFile(2, run.DataFile("TERM.DAT"), 6));
  run.backend.InstallProgram("MENU.EXE");
  run.backend.Script({kEsc});
  EXPECT_EQ(run.Run(), "MENU.EXE");
  EXPECT_EQ(run.backend.HandOffs(), (std::vector<std::string>{"MENU.EXE"}));
  EXPECT_EQ(run.program.ProgramName, "MENU.EXE");
  EXPECT_FALSE(run.console.IsOpen(4));
  // The suite's own channels go on open to the next program.
  EXPECT_TRUE(run.console.IsOpen(1));
  EXPECT_TRUE(run.console.IsOpen(2));
}

TEST(ProfileMenu, UpAndDownWrapAndEnterChoosesTheHighlightedItem) {
  struct Case {
    std::vector<std::string> keys;
    int choice;
  };
  const std::vector<Case> cases = {
      {{kUp, kEnterKey}, 4},
      {{kUp, kDown, kEnterKey}, 1},
      {{kDown, kDown, kDown, kDown, kEnterKey}, 1},
      {{kDown, kDown, kEnterKey}, 3},
  };
  for (const Case& c : cases) {
    ProgramRun run;
    run.backend.InstallProgram("MENU.EXE");
    run.backend.Script(c.keys);
    run.Run();
    EXPECT_EQ(run.program.MenuChoice, c.choice) << c.keys.size();
    EXPECT_EQ(run.backend.HandOffs().size(), c.choice == 4 ? 1u : 0u) << c.keys.size();
  }
  // Up on the first item moves the bar to the last.
  ProgramRun run;
  run.backend.Script({kUp});
  run.Run();
  ASSERT_EQ(run.backend.waits.size(), 2u);
  EXPECT_EQ(HighlightedRow(run.backend.waits[1], run.context.ColorText), 12);
  EXPECT_EQ(run.backend.waits[1].TextDump(), ExpectedMenuText());
}

TEST(ProfileMenu, ARefusedKeyBeepsAndChangesNothing) {
  ProgramRun run;
  run.backend.Script({"9", ExtendedKey(61), "q"});  // 9, F3, q
  run.Run();
  std::vector<ToneRecord> three_beeps;
  for (int i = 0; i < 3; ++i)
    three_beeps.insert(three_beeps.end(), kErrorTone.begin(), kErrorTone.end());
  EXPECT_EQ(run.backend.Tones(), three_beeps);
  ASSERT_EQ(run.backend.waits.size(), 4u);
  for (const ScreenBuffer& shown : run.backend.waits) {
    EXPECT_EQ(shown.TextDump(), ExpectedMenuText());
    EXPECT_EQ(HighlightedRow(shown, run.context.ColorText), 9);
  }
  EXPECT_EQ(run.program.MenuChoice, 1);
}

TEST(ProfileMenu, EveryPassResetsTheSharedEditingAndMenuFields) {
  ProgramRun run;
  EditParams& edit = run.program.edit;
  edit.FieldStyle = 0;
  edit.Justify = 0;
  edit.AutoExit = 0;
  edit.InputMode = 1;
  edit.EditFg = 2;
  edit.EditBg = 2;
  edit.DoneFg = 2;
  edit.DoneBg = 2;
  edit.AllowChars = "YN";
  edit.RejectChars = "-";
  edit.Width = 33;  // not the menu's to reset
  MenuParams& menu = run.program.menu;
  menu.BoxLeft = 5;
  menu.HeaderRows = 7;
  menu.AltFromItem = 1;
  menu.TitleBg = 6;  // not the menu's to reset
  menu.MenuItems[5] = "left over";
  run.backend.InstallProgram("MENU.EXE");
  run.backend.Script({kEsc});
  EXPECT_EQ(run.Run(), "MENU.EXE");
  const SuiteContext& c = run.context;
  EXPECT_EQ(edit.FieldStyle, 1);
  EXPECT_EQ(edit.Justify, 3);
  EXPECT_EQ(edit.AutoExit, 1);
  EXPECT_EQ(edit.InputMode, 0);
  EXPECT_EQ(edit.EditFg, c.ColorTitle);
  EXPECT_EQ(edit.EditBg, 7);
  EXPECT_EQ(edit.DoneFg, c.ColorText);
  EXPECT_EQ(edit.DoneBg, 0);
  EXPECT_EQ(edit.AllowChars, "");
  EXPECT_EQ(edit.RejectChars, "");
  EXPECT_EQ(edit.Width, 33);
  EXPECT_EQ(menu.BoxLeft, 17);
  EXPECT_EQ(menu.BoxWidth, 47);
  EXPECT_EQ(menu.HeaderRows, 2);
  EXPECT_EQ(menu.Choice, 4);
  EXPECT_EQ(menu.TitleBg, 6);
  EXPECT_EQ(menu.ChoiceKeys, "123\x1B");
  EXPECT_EQ(menu.MenuTitle, "Unit Profile Menu");
  EXPECT_EQ(menu.MenuItems[1].size(), 39u);
  EXPECT_EQ(run.backend.waits[0].TextDump(), ExpectedMenuText());
}

TEST(ProfileMenu, TheFieldEditorRunsUnderLine6000WithTheSuitesCursorShapes) {
  TestProgram t;
  SkippingHandler handler;
  t.console.InstallErrorHandler(&handler);
  t.context.CursorTopOverwrite = 12;
  t.context.CursorBottom = 13;
  t.context.CursorTopInsert = 4;
  EditParams& edit = t.program.edit;
  edit.Row = 5;
  edit.Column = 10;
  edit.Width = 8;
  edit.FieldStyle = 1;
  edit.FieldText = "abc";
  edit.EditFg = 40;  // out of range: the editor's colour fails
  t.backend.Script({kEnterKey});
  t.console.SetLine(3330);
  RunFieldEditor(t.program);
  ASSERT_FALSE(handler.seen.empty());
  EXPECT_EQ(handler.seen.front(), std::make_pair(5, 6000));
  EXPECT_EQ(edit.CursorTopOverwrite, 12);
  EXPECT_EQ(edit.CursorBottom, 13);
  EXPECT_EQ(edit.CursorTopInsert, 4);
  EXPECT_EQ(edit.EndKey, kEnterKey);
  EXPECT_EQ(t.console.Line(), 3330);
  t.console.InstallErrorHandler(nullptr);
}

}  // namespace
}  // namespace unitprof
