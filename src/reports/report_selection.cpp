// The report field selection screen: its frame, captions and marks, and the Y/N loop.
#include "reports/report_selection.h"

#include <algorithm>
#include <string>

#include "frame/key_box.h"
#include "frame/keys.h"
#include "frame/line_numbers.h"
#include "frame/profile_menu.h"
#include "reports/report_flags.h"
#include "reports/report_print.h"

namespace unitprof {
namespace {

constexpr int kFieldCount = 7;

KeyBox SelectionKeys(const SuiteContext& context) {
  return RowsScreenKeys("Keys of the report selection", context.EnterKeyName, "field",
                        {{"Y N", "print this field, or not"}}, false, "print the fields marked YES",
                        "return to the menu; the marks are forgotten");
}

// Line 3810: the frame, the captions with their dashes, seven "NO" and the key line.
void DrawSelection(Program& program, ReportFlags& flags) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  MenuParams& menu = program.menu;
  menu.ItemCount = kFieldCount;
  menu.BoxWidth = 54;
  menu.BoxLeft = 0;
  menu.BoxTop = 6;
  menu.HeaderRows = 1;
  menu.FrameFg = context.ColorFrame;
  menu.FrameBg = 0;
  menu.TitleFg = context.ColorText;
  menu.TitleBg = context.ColorTitle;
  menu.MenuTitle = "To print reports, select each field to be printed";
  menu.Mode = "13";
  program.edit.ExitKeys = std::string("D") + static_cast<char>(kEscape);
  program.ScreenKeys = SelectionKeys(context);

  console.SetColor(7, 0);
  console.Clear();
  RunMenuSelector(program);  // widens the box to 55 for the odd title: columns 14 to 70

  const int left = menu.BoxLeft;
  console.SetColor(context.ColorLabel, 0);
  for (int i = 1; i <= kFieldCount; ++i) {
    const std::string& caption = program.FieldLabels[i];
    const int dashes = std::max(0, 22 - static_cast<int>(caption.size()));
    console.MoveCursor(i + menu.BoxTop + 1, left + 10);
    console.Write(caption + " " + std::string(dashes, '-'));
  }
  console.SetColor(context.ColorText, 0);
  for (int i = 1; i <= kFieldCount; ++i) {
    flags[i] = "N";
    console.MoveCursor(i + 7, left + 35);
    console.Write("NO");
  }
  console.SetColor(context.ColorLabel, 0);
  console.MoveCursor(16, left + 2);
  console.Write("Select by Y/N - Press F10 to Enter - Esc for Menu.");
}

// Line 3820, one pass: edits flag `field` and shows its mark.
void EditFlag(Program& program, ReportFlags& flags, int field) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  EditParams& edit = program.edit;
  const int row = field + 7;
  // The end of an earlier " YES " or " NO  ", which the editor's markers do not cover.
  console.MoveCursor(row, program.menu.BoxLeft + 37);
  console.Write("  ");
  edit.FieldText = flags[field];
  edit.Row = static_cast<int16_t>(row);
  edit.Column = 49;
  edit.Width = 1;
  edit.UpperCase = 1;
  edit.NavigationKeys = 1;
  edit.AllowChars = "YN";
  RunFieldEditor(program);
  flags[field] = edit.FieldText;
  console.MoveCursor(row, 48);
  if (flags[field] == "Y") {
    console.SetColor(context.ColorItem, context.ColorAccentBack);
    console.WriteLine(" YES ");
    console.SetColor(context.ColorText, 0);
  } else {
    console.SetColor(context.ColorText, 0);
    console.WriteLine(" NO  ");
  }
}

}  // namespace

void ReportSelectionScreen(Program& program) {
  Console& console = program.console;
  ReportFlags flags;
  console.SetLine(lines::kSelectionDrawing);
  DrawSelection(program, flags);
  console.SetLine(lines::kSelectionLoop);
  int field = 1;
  for (;;) {
    if (field < 1) field = kFieldCount;
    if (field > kFieldCount) field = 1;
    EditFlag(program, flags, field);
    const std::string& end_key = program.edit.EndKey;
    if (end_key == "G") {
      field = 1;
    } else if (end_key == "H" || end_key == std::string(1, static_cast<char>(kScanShiftTab))) {
      --field;
    } else if (end_key == "P") {
      ++field;
    } else if (end_key == std::string(1, kEscape)) {
      return;  // the marks are dropped with the screen
    } else if (end_key == "D") {
      if (PrinterPrepScreen(program)) PrintRun(program, flags);
      return;
    } else {
      ++field;
    }
  }
}

}  // namespace unitprof
