// The profile menu pass, its dispatch and the hand-offs.
#include "frame/profile_menu.h"

#include <string>

#include "frame/keys.h"
#include "frame/line_numbers.h"
#include "profiles/field_labels.h"
#include "profiles/profile_file.h"
#include "profiles/review_screen.h"
#include "reports/report_selection.h"

namespace unitprof {
namespace {

// The fixed editing settings every screen relies on.
void ResetEditParams(Program& program) {
  EditParams& edit = program.edit;
  const SuiteContext& context = program.context;
  edit.FieldStyle = 1;
  edit.Justify = 3;
  edit.AutoExit = 1;
  edit.InputMode = 0;
  edit.EditFg = context.ColorTitle;
  edit.EditBg = 7;
  edit.DoneFg = context.ColorText;
  edit.DoneBg = 0;
  edit.AllowChars.clear();
  edit.RejectChars.clear();
}

void SetMenuParams(Program& program) {
  MenuParams& menu = program.menu;
  const SuiteContext& context = program.context;
  menu.Mode = "124567";
  menu.BoxTop = 6;
  menu.BoxWidth = 47;
  menu.BoxLeft = 0;
  menu.ItemCount = 4;
  menu.AltFromItem = 4;
  menu.FrameFg = context.ColorFrame;
  menu.FrameBg = 0;
  menu.ItemFg = context.ColorItem;
  menu.ItemBg = 0;
  menu.AltItemFg = context.ColorLabel;
  menu.AltItemBg = 0;
  menu.PromptFg = context.ColorLabel;
  menu.PromptBg = 0;
  menu.TitleFg = context.ColorTitle;
  menu.HighlightFg = 0;
  menu.HighlightBg = context.ColorText;
  menu.MenuTitle = context.UnitNoun + " Profile Menu";
  menu.MenuItems[1] = "   1 - Review or change a " + context.UnitNoun + " Profile.";
  menu.MenuItems[2] = "   2 - Print the " + context.UnitNoun + " Reports.";
  menu.MenuItems[3] = "   3 - Set up the initial fields.          ";
  menu.MenuItems[4] = " Esc - Return to the Main Menu.";
  menu.ChoiceKeys = std::string("123") + static_cast<char>(kEscape);
  menu.Choice = program.MenuChoice;
}

KeyBox MenuKeys(const SuiteContext& context) {
  return {"Keys of the " + context.UnitNoun + " Profile Menu",
          {{"1 2 3", "choose that item at once"},
           {"\x18 \x19", "move the bar"},
           {context.EnterKeyName, "choose the item under the bar"},
           {"Esc", "return to the Main Menu"},
           {"F1", "show this box"}}};
}

// Centred on column 42: column floor(42 - L/2). A line too long for that gives a column
// below 1, which the console refuses with error 5.
void WriteTitleLine(Console& console, int row, const std::string& title) {
  const int length = static_cast<int>(title.size());
  console.MoveCursor(row, 42 - (length + 1) / 2);
  console.WriteLine(title);
}

// Closes the record file and starts `name`. When the hand-off fails, the trap has shown
// its message and unwinds to the menu or the restart; the program goes on, so the
// record file is opened again when it was open before.
void StartInPlace(Program& program, int line_number, const char* name) {
  Console& console = program.console;
  LineScope line(console, line_number);
  const bool profile_file_was_open = console.IsOpen(kProfileChannel);
  CloseProfileFile(program);
  program.ProgramName = name;
  try {
    console.HandOff(program.ProgramName);
  } catch (const BackToMenu&) {
    if (profile_file_was_open) OpenProfileFile(program);
    throw;
  } catch (const RestartSuite&) {
    if (profile_file_was_open) OpenProfileFile(program);
    throw;
  }
}

}  // namespace

void ProfileMenu(Program& program) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  console.SetLine(lines::kStartUp);
  ResetEditParams(program);
  SetMenuParams(program);
  program.ScreenKeys = MenuKeys(context);
  console.SetColor(7, 0);
  console.Clear();
  console.SetColor(context.ColorHeading, 0);
  WriteTitleLine(console, 3, context.TitleLine1);
  WriteTitleLine(console, 4, context.TitleLine2);
  console.SetColor(7, 0);
  RunMenuSelector(program);
  program.MenuChoice = program.menu.Choice;
  console.SetColor(7, 0);
  switch (program.MenuChoice) {
    case 1:
      ReviewScreen(program);
      break;
    case 2:
      ReportSelectionScreen(program);
      break;
    case 3:
      FieldLabelsScreen(program);
      break;
    case 4:
      HandOffToMenu(program);
      break;
    default:  // the menu returns 1 to 4 only
      break;
  }
}

void HandOffToMenu(Program& program) {
  StartInPlace(program, lines::kHandOffToMenu, "MENU.EXE");
}

void HandOffToRestart(Program& program) {
  StartInPlace(program, lines::kHandOffToRestart, "START.EXE");
}

void RunMenuSelector(Program& program) {
  LineScope line(program.console, lines::kMenuSelector);
  MenuSelector(program.console, program.menu);
}

void RunFieldEditor(Program& program) {
  EditParams& edit = program.edit;
  const SuiteContext& context = program.context;
  LineScope line(program.console, lines::kFieldEditor);
  edit.CursorTopOverwrite = context.CursorTopOverwrite;
  edit.CursorBottom = context.CursorBottom;
  edit.CursorTopInsert = context.CursorTopInsert;
  FieldEditor(program.console, edit);
}

}  // namespace unitprof
