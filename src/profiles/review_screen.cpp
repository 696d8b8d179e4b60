// The review screen: number entry, search, the framed assignment block, the seven captioned
// fields and their edit loop.
#include "profiles/review_screen.h"

#include <string>
#include <vector>

#include "frame/key_box.h"
#include "frame/keys.h"
#include "frame/line_numbers.h"
#include "frame/messages.h"
#include "frame/profile_menu.h"
#include "profiles/assignment.h"
#include "profiles/format_phone.h"
#include "profiles/history_box.h"
#include "profiles/profile_file.h"
#include "profiles/profile_history.h"
#include "profiles/unit_finder.h"
#include "screen/packed_date.h"

namespace unitprof {
namespace {

const std::string kEscapeKey(1, kEscape);
// Exit keys of the edit loop in the field editor's key coding: F10 ("D") and Esc.
const std::string kEditExitKeys = std::string("D") + static_cast<char>(kEscape);
// Exit keys of the number entry: Esc, and F2 and Down, which open the unit finder.
const std::string kNumberExitKeys =
    kEscapeKey + static_cast<char>(kScanF2) + static_cast<char>(kScanDown);

bool OpensTheFinder(const std::string& end_key) {
  return end_key == std::string(1, static_cast<char>(kScanF2)) ||
         end_key == std::string(1, static_cast<char>(kScanDown));
}

KeyBox NumberEntryKeys(const SuiteContext& context) {
  KeyBox box{"Keys of the number entry",
             {{"Letters, digits", "the " + context.UnitNoun + "'s number, as the suite lists it"},
              {context.EnterKeyName, "open its profile (a seventh character needs none)"},
              {"F2 \x19", "search by name or text"}}};
  for (const KeyBoxLine& line : FieldEditingKeys()) box.lines.push_back(line);
  box.lines.push_back({"Esc", "return to the " + context.UnitNoun + " Profile Menu"});
  box.lines.push_back({"F1", "show this box"});
  return box;
}

KeyBox ReviewKeys(const SuiteContext& context) {
  KeyBox box = RowsScreenKeys("Keys of the profile", context.EnterKeyName, "field", {}, true,
                              "save the profile and return to the menu",
                              "return to the menu without saving");
  // Before the last line, F1's own.
  box.lines.insert(box.lines.end() - 1, {"F2", "the " + context.UnitNoun + "'s history of saves"});
  return box;
}

// F2 at any key wait of the edit loop shows the unit's history box over the screen, as F1
// shows the key box: the field edit goes on as it was, cursor and all, when it closes.
class HistoryKeyInstalled {
 public:
  HistoryKeyInstalled(Program& program, int r) : console_(program.console) {
    console_.InstallViewKey(ExtendedKey(kScanF2), [&program, r] {
      HistoryBox(program, r);
      return true;
    });
  }
  ~HistoryKeyInstalled() { console_.InstallViewKey("", nullptr); }
  HistoryKeyInstalled(const HistoryKeyInstalled&) = delete;
  HistoryKeyInstalled& operator=(const HistoryKeyInstalled&) = delete;

 private:
  Console& console_;
};

// Lines 3190 and 3200: the prompt, the hint lines and the empty entry.
void DrawNumberEntry(Program& program) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  console.SetLine(lines::kReviewOpening);
  program.ScreenKeys = NumberEntryKeys(context);
  console.SetColor(7, 0);  // as the profile menu leaves it, also when the finder went back
  console.Clear();
  EscHintLine(program);
  // Below the Esc hint, in its colours: the key of the finder.
  console.MoveCursor(24, 23);
  console.SetColor(context.ColorHeading, 0);
  console.Write("Press F2 or \x19 to search by name or text.");
  // The prompt ends in column 46 whatever the noun's length.
  console.SetColor(context.ColorLabel, 0);
  console.MoveCursor(10, 33 - static_cast<int>(context.UnitNoun.size()));
  console.Write("Enter " + context.UnitNoun + " number:");
  console.SetLine(lines::kReviewNumberEntry);
}

// Lines 3190 and 3200: asks for a unit's number until one in the suite's list is typed, or
// is chosen in the unit finder. Returns its position r, or 0 when the user pressed Esc.
int EnterUnitNumber(Program& program) {
  const SuiteContext& context = program.context;
  EditParams& edit = program.edit;

  program.console.SetLine(lines::kReviewOpening);
  edit.NavigationKeys = 0;
  edit.AutoExit = 1;
  edit.AllowChars.clear();
  edit.RejectChars.clear();
  edit.Justify = 3;
  edit.FieldStyle = 1;
  program.menu.BoxLeft = 2;
  std::string entered_number;
  DrawNumberEntry(program);
  for (;;) {
    edit.ExitKeys = kNumberExitKeys;
    edit.FieldText = entered_number;
    edit.Row = 10;
    edit.Column = 48;
    edit.Width = 7;
    edit.UpperCase = 1;
    RunFieldEditor(program);
    entered_number = edit.FieldText;
    if (edit.EndKey == kEscapeKey) return 0;
    if (OpensTheFinder(edit.EndKey)) {
      // What was typed so far is where the search starts.
      const int chosen = UnitFinder(program, entered_number);
      if (chosen != 0) return chosen;
      entered_number.clear();
      DrawNumberEntry(program);
      continue;
    }
    if (entered_number.empty()) {
      ErrorTone(program);
      continue;
    }
    if (const int found = UnitPosition(context, entered_number); found != 0) return found;
    edit.MessagePending = 2;
    NotValidMessage(program, entered_number);
    entered_number.clear();
  }
}

// Lines 3200 and 3300: the profile of unit r as stored, or a blank one when its record is
// absent or not valid. `damaged` tells bytes at the record's place that are no valid record
// (a bad mark, another unit's key, a partial record at the end), unless they are the gap a
// write past the end leaves.
ProfileRecord LoadWorkingProfile(Program& program, int r, bool& damaged) {
  Console& console = program.console;
  const std::string& identifier = program.context.UnitNumbers[r];
  RefreshProfileFile(program);
  damaged = false;
  const long start = static_cast<long>(r - 1) * kProfileRecordLength;
  const long length = console.FileLength(kProfileChannel);
  if (length > start) {
    // A partial record reads blank-padded: a valid record only when it is whole.
    ProfileRecord record = ReadProfile(program, r);
    if (IsProfilePresent(program, r) && IsValidProfile(record, identifier)) return record;
    damaged = !IsRecordGap(EncodeProfile(record));
  }
  console.SetLine(lines::kReviewBlankProfile);
  return BlankProfile(identifier);
}

// Line 3310: the frame, who is assigned to unit r, and the term's dates. Written in the
// frame's colour, which the menu selector leaves in force.
void DrawAssignment(Program& program, int r) {
  Console& console = program.console;
  SuiteContext& context = program.context;
  MenuParams& menu = program.menu;

  console.SetLine(lines::kReviewFrame);
  console.Clear();
  menu.TitleBg = context.ColorTitle;
  menu.TitleFg = context.ColorText;
  menu.MenuTitle =
      "Review or change the profile for " + context.UnitNoun + " " + context.UnitNumbers[r];
  menu.ItemCount = 15;
  menu.BoxTop = 3;
  menu.BoxWidth = 74;
  menu.HeaderRows = 0;
  menu.Mode = "13";
  RunMenuSelector(program);

  ReadOccupantRecord(console, context, r);
  const std::string salutation_and_name = SalutationAndName(program);
  console.MoveCursor(4, 4);
  if (!IsAssigned(context)) {
    console.WriteLine(NobodyAssignedText(context));
    return;
  }
  console.WriteLine("Currently assigned to:");
  console.MoveCursor(6, 4);
  console.WriteLine(salutation_and_name);
  for (int row = 7; row <= 9; ++row) {
    console.MoveCursor(row, 4);
    console.WriteLine(OccupantField(context, row - 4));
  }
  console.MoveCursor(10, 4);
  console.WriteLine("Phone number: " + FormatPhone(OccupantField(context, 7)));

  // Both colons stand in column 51 + the length of TermNoun.
  ReadTermRecord(console, context, r);
  std::string start = context.TermStart;
  std::string end = context.TermEnd;
  UnpackDate(start);
  UnpackDate(end);
  console.MoveCursor(6, 40);
  console.WriteLine(context.TermNoun + " start date: " + start);
  console.MoveCursor(7, 42);
  console.WriteLine(context.TermNoun + " end date: " + end);
}

// Caption i as the review screen shows it, cut to the 20 characters it has room for.
std::string CaptionOf(const Program& program, int i) {
  return program.FieldLabels[i].substr(0, 20);
}

// Line 3323: the help lines, the captions with their dashes (21 characters ending in column 24) and
// the fields as loaded. A caption longer than 20 characters, which only a captions file edited by
// hand can hold, is cut to 20 so that it does not run under its field.
void DrawFields(Program& program, const ProfileRecord& profile) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  const int left = program.menu.BoxLeft;

  console.SetLine(lines::kReviewFields);
  program.ScreenKeys = ReviewKeys(context);
  EditParams& edit = program.edit;
  edit.ExitKeys = kEditExitKeys;
  edit.NavigationKeys = 1;
  HelpLines(program);
  console.SetColor(context.ColorLabel, 0);
  for (int i = 1; i <= kProfileFieldCount; ++i) {
    const std::string caption = CaptionOf(program, i);
    console.MoveCursor(i + 11, left + 2);
    console.Write(caption + " " + std::string(20 - caption.size(), '-'));
  }
  console.SetColor(context.ColorText, 0);
  for (int i = 1; i <= kProfileFieldCount; ++i) {
    console.MoveCursor(i + 11, left + 24);
    console.Write(profile.Field(i));
  }
  // Row 21, which the screen leaves empty: the key of the history box.
  console.SetColor(context.ColorHeading, 0);
  console.MoveCursor(21, 1);
  console.Write("Press F2 for the history of this " + context.UnitNoun + ".");
  console.SetColor(context.ColorText, 0);
}

// Row 25, in the place and colours of the disk messages: the stored record of this unit is
// there but not valid, so the screen shows a blank profile; F10 writes a new one over it and
// the history keeps the old bytes. The next key erases it, as the field editor erases a
// pending message.
void DamagedRecordMessage(Program& program) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  EditParams& edit = program.edit;
  edit.MessageText = "Damaged record, shown blank: F10 saves anew, old bytes go to history.";
  edit.MessageRow = 25;
  edit.MessageColumn = 10;
  edit.MessagePending = 2;
  console.SetColor(context.ColorItem, 0);
  console.MoveCursor(edit.MessageRow, edit.MessageColumn);
  console.Write(edit.MessageText);
  ShortTone(program);
  console.SetColor(context.ColorText, 0);
}

// Line 3330: another copy of the program saved unit r since this screen loaded it, and changed
// fields this user changed too. A box over rows 20 to 24, in the frame's and the fields'
// colours, names those fields by caption and shows the other copy's text of the first; row
// 25 asks, in the place and colours of the disk messages. True for F10 (this user's text is
// saved in those fields), false for Esc (the other copy's is kept there); other keys are
// dropped.
bool ChangedElsewhereQuestion(Program& program, const std::vector<int>& conflicts,
                              const ProfileRecord& theirs) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  const MenuParams screen_menu = program.menu;
  MenuParams& menu = program.menu;
  menu.TitleBg = context.ColorTitle;
  menu.TitleFg = context.ColorText;
  menu.MenuTitle = "Changed here and at another terminal";
  menu.ItemCount = 3;
  menu.BoxTop = 20;
  menu.BoxLeft = 2;
  menu.BoxWidth = 74;
  menu.HeaderRows = 0;
  menu.Mode = "13";
  RunMenuSelector(program);
  const int inside = menu.BoxLeft + 1;
  const int width = menu.BoxWidth;
  program.menu = screen_menu;

  std::string captions;
  for (const int field : conflicts) {
    captions += (captions.empty() ? "" : ", ") + CaptionOf(program, field);
  }
  const int first = conflicts.front();
  const std::string lines[3] = {captions, CaptionOf(program, first) + " at the other terminal:",
                                "  " + WithoutTrailingBlanks(theirs.Field(first))};
  for (int i = 0; i < 3; ++i) {
    console.SetColor(i < 2 ? context.ColorLabel : context.ColorText, 0);
    console.MoveCursor(21 + i, inside);
    std::string line = " " + lines[i];
    line.resize(static_cast<size_t>(width), ' ');
    console.Write(line);
  }

  StartDiskStyleMessage(program);
  console.Write("Changed at another terminal");
  ShortTone(program);
  console.Write(", F10 to save yours, Esc to keep theirs.");
  console.SetColor(context.ColorText, 0);
  bool mine = false;
  for (;;) {
    const std::string key = console.WaitKey();
    if (key == kEscapeKey) break;
    if (key == ExtendedKey(kScanF10)) {
      mine = true;
      break;
    }
  }
  EraseDiskStyleMessage(program);
  return mine;
}

// The rows under the frame as the edit loop shows them, and the seven fields as `profile`
// now holds them (another copy's changes merged in), after a save that was given up.
void RedrawEditRows(Program& program, const ProfileRecord& profile) {
  Console& console = program.console;
  console.SetColor(program.context.ColorText, 0);
  for (int row = 20; row <= 21; ++row) {
    console.MoveCursor(row, 1);
    console.Write(std::string(80, ' '));
  }
  HelpLines(program);
  for (int i = 1; i <= kProfileFieldCount; ++i) {
    std::string text = profile.Field(i).substr(0, ProfileFieldWidth(i));
    text.resize(static_cast<size_t>(ProfileFieldWidth(i)), ' ');
    console.MoveCursor(i + 11, program.menu.BoxLeft + 24);
    console.Write(text);
  }
}

// Line 3330: F10's save of record r, merged with what another copy saved meanwhile. A field
// both changed asks the user: F10 saves this user's text there, Esc the other copy's, and
// either way this user's other changes are saved. True once saved; false when the user gave
// up the wait for another copy's save of the unit, with every edit kept for F10 again.
bool SaveEditedProfile(Program& program, int r, ProfileRecord& loaded, ProfileRecord& profile) {
  OtherCopyWait wait(program, "this " + program.context.UnitNoun);
  for (;;) {
    const ProfileSave save = SaveProfile(program, r, loaded, profile, &wait);
    if (save.result == ProfileSave::kSaved) return true;
    if (save.result == ProfileSave::kGivenUp) return false;
    // `loaded` is the record as stored now, `profile` the merge with this user's text in the
    // fields both changed.
    if (!ChangedElsewhereQuestion(program, save.merge.conflicts, loaded)) {
      for (const int field : save.merge.conflicts) profile.Field(field) = loaded.Field(field);
    }
  }
}

// Line 3330: edits the fields one after another until F10 (the profile is saved as record r,
// merged with what another copy saved meanwhile) or Esc (nothing is written).
void EditProfile(Program& program, int r, const ProfileRecord& as_loaded, ProfileRecord& profile) {
  Console& console = program.console;
  EditParams& edit = program.edit;

  console.SetLine(lines::kReviewEditLoop);
  const HistoryKeyInstalled history_key(program, r);
  // The mark and the key go back as loaded, from the valid record or the blank one.
  ProfileRecord loaded = as_loaded;
  int field = 1;
  for (;;) {
    if (field < 1) field = kProfileFieldCount;
    if (field > kProfileFieldCount) field = 1;
    edit.FieldText = profile.Field(field);
    edit.Row = static_cast<int16_t>(field + 11);
    edit.Column = static_cast<int16_t>(program.menu.BoxLeft + 24);
    edit.Width = static_cast<int16_t>(ProfileFieldWidth(field));
    edit.UpperCase = 0;
    RunFieldEditor(program);
    profile.Field(field) = edit.FieldText;
    const std::string& key = edit.EndKey;
    if (key == "G") {
      field = 1;
    } else if (key == "H" || key == std::string(1, static_cast<char>(kScanShiftTab))) {
      --field;
    } else if (key == "P") {
      ++field;
    } else if (key == kEscapeKey) {
      return;
    } else if (key == "D") {
      if (SaveEditedProfile(program, r, loaded, profile)) return;
      RedrawEditRows(program, profile);  // given up: the same field is edited again
    } else {  // Enter, Tab, the field filled up, Ctrl+End on an empty field
      ++field;
    }
  }
}

}  // namespace

void ReviewScreen(Program& program) {
  const int r = EnterUnitNumber(program);
  if (r == 0) return;
  bool damaged = false;
  ProfileRecord profile = LoadWorkingProfile(program, r, damaged);
  const ProfileRecord loaded = profile;
  DrawAssignment(program, r);
  DrawFields(program, profile);
  if (damaged) DamagedRecordMessage(program);
  EditProfile(program, r, loaded, profile);
}

}  // namespace unitprof
