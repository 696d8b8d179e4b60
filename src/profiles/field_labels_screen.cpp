// The caption set-up screen, choice 3 of the profile menu: the seven captions renamed in
// place, F10 writing them to the captions file, Esc reading it again.
#include <string>

#include "frame/key_box.h"
#include "frame/keys.h"
#include "frame/line_numbers.h"
#include "frame/messages.h"
#include "frame/profile_menu.h"
#include "profiles/field_labels.h"

namespace unitprof {
namespace {

KeyBox SetUpKeys(const SuiteContext& context) {
  return RowsScreenKeys("Keys of the caption set-up", context.EnterKeyName, "caption", {}, true,
                        "save the seven captions and return to the menu",
                        "drop this visit's changes and return to the menu");
}

// Line 2050: the frame with its two-part title, the help lines and the captions as they
// stand now in the left column, which stays as drawn while the screen is open.
void DrawSetUpScreen(Program& program) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  MenuParams& menu = program.menu;
  console.SetLine(lines::kSetUpDrawing);
  program.ScreenKeys = SetUpKeys(context);
  console.Clear();
  menu.BoxLeft = 0;
  menu.TitleBg = context.ColorTitle;
  menu.TitleFg = context.ColorText;
  menu.MenuTitle = "Current field name      Change to field name";
  menu.ItemCount = 8;
  menu.BoxTop = 4;
  menu.BoxWidth = 54;
  menu.HeaderRows = 0;
  menu.Mode = "13";
  program.edit.FieldStyle = 1;
  RunMenuSelector(program);
  HelpLines(program);
  console.SetColor(context.ColorLabel, 0);
  for (int i = 1; i <= kLabelCount; ++i) {
    console.MoveCursor(i + menu.BoxTop + 1, menu.BoxLeft + 6);
    console.WriteLine(program.FieldLabels[i]);
  }
  console.SetColor(context.ColorText, 0);
}

// Line 2190: caption `label_index` edited on its own row, in the right half of the box.
void EditCaption(Program& program, int label_index) {
  EditParams& edit = program.edit;
  program.console.SetLine(lines::kSetUpEditCaption);
  edit.FieldText = program.FieldLabels[label_index];
  edit.InputMode = 0;
  edit.UpperCase = 0;
  edit.RejectChars.clear();
  edit.AllowChars.clear();
  edit.Row = static_cast<int16_t>(label_index + 5);
  edit.Column = 45;
  edit.Width = 20;
  RunFieldEditor(program);
  // Kept also when the edit ended with Esc or F10: F10 saves it, Esc reads the file again.
  program.FieldLabels[label_index] = edit.FieldText;
}

// The field editor's one-character code of an extended key, as EndKey holds it.
std::string EndKeyOf(ScanCode scan) {
  return std::string(1, static_cast<char>(scan));
}

// F10: the captions saved. False when the user gave up the wait for another copy's caption
// save: every edit stays, for F10 again. A save given up at the disk message leaves the file
// as it was, and the captions are read from it again, so that every screen shows what is
// stored.
bool SaveCaptions(Program& program) {
  OtherCopyWait wait(program, "the captions");
  try {
    return SaveFieldLabels(program, &wait);
  } catch (const GivenUp&) {
    program.console.Release(kLabelsChannel);
    LoadFieldLabels(program);
    throw;
  }
}

}  // namespace

void FieldLabelsScreen(Program& program) {
  DrawSetUpScreen(program);
  EditParams& edit = program.edit;
  edit.NavigationKeys = 1;
  edit.ExitKeys = std::string(1, kEscape) + EndKeyOf(kScanF10);
  int label_index = 1;
  for (;;) {
    if (label_index < 1) label_index = kLabelCount;
    if (label_index > kLabelCount) label_index = 1;
    EditCaption(program, label_index);
    // Line 2370: the key that ended the edit.
    program.console.SetLine(lines::kSetUpEndKey);
    const std::string& key = edit.EndKey;
    if (key == EndKeyOf(kScanHome)) {
      label_index = 1;
    } else if (key == EndKeyOf(kScanUp) || key == EndKeyOf(kScanShiftTab)) {
      --label_index;
    } else if (key == std::string(1, kEscape)) {
      LoadFieldLabels(program);  // every change of this visit is dropped
      return;
    } else if (key == EndKeyOf(kScanF10)) {
      if (SaveCaptions(program)) return;
      // The wait for another copy's save given up: the same caption is edited again.
    } else {  // Enter, Tab, Down, or the field filled up
      ++label_index;
    }
  }
}

}  // namespace unitprof
