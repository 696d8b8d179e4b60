// The unit finder: reading the listed units, the framed list with its search line, and the
// keys that search, move through the list and choose.
#include "profiles/unit_finder.h"

#include <algorithm>
#include <map>

#include "frame/key_box.h"
#include "frame/keys.h"
#include "frame/line_numbers.h"
#include "frame/messages.h"
#include "frame/profile_menu.h"
#include "profiles/assignment.h"
#include "profiles/profile_file.h"
#include "screen/field_editor.h"

namespace unitprof {
namespace {

// The frame: rows 2 to 21, from column 2, as wide as the review screen's.
constexpr int kBoxTop = 2;
constexpr int kBoxLeft = 2;
constexpr int kBoxWidth = 74;
constexpr int kBoxRows = 18;
// Inside it: the search line, the headings, then the list.
constexpr int kSearchRow = 3;
constexpr int kSearchColumn = 13;
constexpr int kSearchWidth = 40;
constexpr int kHeadingRow = 4;
constexpr int kFirstListRow = 5;
constexpr int kListRows = 16;
constexpr int kTextLeft = 4;
constexpr int kTextRight = 75;
constexpr int kHintRow = 23;
constexpr int kHintColumn = 23;
// The widest the identifier and the assigned columns grow; the found column takes the rest.
constexpr int kWidestIdentifier = 12;
constexpr int kWidestAssigned = 35;

const std::string kEscapeKey(1, kEscape);
const std::string kEnterKey(1, kEnter);
const std::string kBackspaceKey(1, kBackspace);

int Length(const std::string& text) {
  return static_cast<int>(text.size());
}

// One cell of a list row before it is written: a byte in its colours.
struct RowCell {
  char ch = ' ';
  int fg = 0;
  int bg = 0;
};

// The finder's working state; nothing of it outlives the finder.
struct Finder {
  Program& program;
  std::vector<SearchUnit> units;
  std::string search;
  std::vector<std::string> words;
  std::vector<int> found;  // positions in `units` of the units that hold every word
  int current = 0;         // the row under the bar, a position in `found`
  int top = 0;             // the position in `found` of the list's first row
  int identifier_width = 0;
  int assigned_width = 0;
};

int AssignedColumn(const Finder& finder) {
  return kTextLeft + finder.identifier_width + 1;
}

int FoundColumn(const Finder& finder) {
  return AssignedColumn(finder) + finder.assigned_width + 1;
}

KeyBox FinderKeys(const SuiteContext& context) {
  return {"Keys of the " + context.UnitNoun + " finder",
          {{"Letters, digits", "search; blanks part words that must all occur"},
           {"Backspace", "take back the search's last character"},
           {"\x18 \x19", "move the bar"},
           {"PgUp PgDn", "move the bar a page"},
           {"Home End", "first or last " + context.UnitNoun + " of the list"},
           {context.EnterKeyName, "open the " + context.UnitNoun + " under the bar"},
           {"Esc", "return to the number entry"},
           {"F1", "show this box"}}};
}

// The column widths: the longest identifier and the longest name (or the words where nobody
// is assigned), each with room for its heading.
void TakeWidths(Finder& finder) {
  const SuiteContext& context = finder.program.context;
  finder.identifier_width = Length(context.UnitNoun);
  finder.assigned_width = Length(context.OccupantNoun);
  for (const SearchUnit& unit : finder.units) {
    finder.identifier_width = std::max(finder.identifier_width, Length(unit.identifier));
    finder.assigned_width = std::max(finder.assigned_width, Length(unit.assigned));
  }
  finder.identifier_width = std::min(finder.identifier_width, kWidestIdentifier);
  finder.assigned_width = std::min(finder.assigned_width, kWidestAssigned);
}

void Filter(Finder& finder) {
  finder.words = SearchWords(finder.search);
  FilterUnits(finder.units, finder.search, finder.found);
  finder.current = 0;
  finder.top = 0;
}

// The frame, the search line's label and field, the headings and the hint.
void DrawFrame(Finder& finder) {
  Program& program = finder.program;
  Console& console = program.console;
  const SuiteContext& context = program.context;
  MenuParams& menu = program.menu;
  console.SetColor(context.ColorText, 0);
  console.Clear();
  menu.Mode = "13";
  menu.BoxTop = kBoxTop;
  menu.BoxLeft = kBoxLeft;
  menu.BoxWidth = kBoxWidth;
  menu.ItemCount = kBoxRows;
  menu.HeaderRows = 0;
  menu.TitleFg = context.ColorText;
  menu.TitleBg = context.ColorTitle;
  menu.MenuTitle = context.UnitNoun + " finder";
  RunMenuSelector(program);

  console.SetColor(context.ColorLabel, 0);
  console.MoveCursor(kSearchRow, kTextLeft);
  console.Write("Search:");
  console.MoveCursor(kHeadingRow, kTextLeft);
  console.Write(context.UnitNoun.substr(0, finder.identifier_width));
  console.MoveCursor(kHeadingRow, AssignedColumn(finder));
  console.Write(context.OccupantNoun.substr(0, finder.assigned_width));
  console.MoveCursor(kHeadingRow, FoundColumn(finder));
  console.Write("Found in");
  console.SetColor(context.ColorHeading, 0);
  console.MoveCursor(kHintRow, kHintColumn);
  const std::string hint =
      "Press " + context.EnterKeyName + " to open, Esc to go back, F1 for the keys.";
  console.Write(hint.substr(0, ScreenBuffer::kColumns - kHintColumn + 1));
  const EditParams& edit = program.edit;
  console.SetColor(edit.EditFg, edit.EditBg);
  console.MoveCursor(kSearchRow, kSearchColumn - 1);
  console.Write("\xDD" + std::string(kSearchWidth, ' ') + "\xDE");
  console.SetColor(context.ColorText, 0);
}

// The search in the field's edit colours, and how many units hold it.
void DrawSearch(Finder& finder) {
  Console& console = finder.program.console;
  const SuiteContext& context = finder.program.context;
  const EditParams& edit = finder.program.edit;
  console.HideCursor();
  console.SetColor(edit.EditFg, edit.EditBg);
  console.MoveCursor(kSearchRow, kSearchColumn);
  std::string shown = finder.search;
  shown.resize(kSearchWidth, ' ');
  console.Write(shown);
  std::string count =
      std::to_string(finder.found.size()) + " of " + std::to_string(finder.units.size());
  count.insert(0, std::max(0, 14 - Length(count)), ' ');
  console.SetColor(context.ColorLabel, 0);
  console.MoveCursor(kSearchRow, kTextRight - Length(count) + 1);
  console.Write(count);
  console.SetColor(context.ColorText, 0);
}

// Puts `text` into `cells` from `at`, at most `width` bytes, in `fg` on `bg`, and the parts of
// it that `ranges` (positions in text, from `offset` on) cover in the match colours.
void PutText(std::vector<RowCell>& cells, int at, int width, const std::string& text, int fg,
             int bg, const std::vector<std::pair<size_t, size_t>>& ranges, size_t offset,
             const SuiteContext& context) {
  for (int i = 0; i < width && i < Length(text) && at + i < static_cast<int>(cells.size()); ++i) {
    const size_t place = offset + static_cast<size_t>(i);
    const bool matched = std::any_of(ranges.begin(), ranges.end(), [&](const auto& range) {
      return place >= range.first && place < range.first + range.second;
    });
    cells[at + i] = {text[i], matched ? context.ColorItem : fg,
                     matched ? context.ColorAccentBack : bg};
  }
}

const SearchPlace* PlaceOf(const SearchUnit& unit, PlaceKind kind) {
  for (const SearchPlace& place : unit.places) {
    if (place.kind == kind) return &place;
  }
  return nullptr;
}

// Where the found column's text starts: at the text's start when the first match shows from
// there, else a little before the match, after "..".
size_t ExcerptStart(const std::vector<std::pair<size_t, size_t>>& ranges, int room) {
  if (ranges.empty()) return 0;
  const auto [start, length] = ranges.front();
  if (static_cast<int>(start + length) <= room) return 0;
  return start >= 3 ? start - 3 : 0;
}

// List row `row` showing unit `unit`: the identifier, who is assigned and where the words
// were found, the matches in the accent colours; under the bar in the highlight colours.
void DrawRow(Finder& finder, int row, const SearchUnit& unit, bool under_bar) {
  Program& program = finder.program;
  const SuiteContext& context = program.context;
  const int fg = under_bar ? program.menu.HighlightFg : context.ColorText;
  const int bg = under_bar ? program.menu.HighlightBg : 0;
  const int label_fg = under_bar ? fg : context.ColorLabel;
  std::vector<RowCell> cells(kTextRight - kTextLeft + 1, RowCell{' ', fg, bg});
  const auto to_cell = [](int column) { return column - kTextLeft; };

  const std::vector<std::pair<size_t, size_t>> none;
  const SearchPlace* identifier = PlaceOf(unit, PlaceKind::kIdentifier);
  PutText(cells, 0, finder.identifier_width, unit.identifier, fg, bg,
          identifier ? MatchRanges(*identifier, finder.words) : none, 0, context);
  const SearchPlace* name = PlaceOf(unit, PlaceKind::kName);
  PutText(cells, to_cell(AssignedColumn(finder)), finder.assigned_width, unit.assigned, fg, bg,
          name ? MatchRanges(*name, finder.words) : none, 0, context);

  if (const SearchPlace* place = FoundPlace(unit, finder.words)) {
    const int width = kTextRight - FoundColumn(finder) + 1;
    std::string label = place->kind == PlaceKind::kAddress ? "Address"
                        : place->kind == PlaceKind::kPhone ? "Phone number"
                                                           : program.FieldLabels[place->field];
    label = label.substr(0, std::max(0, width - 10)) + ": ";
    int at = to_cell(FoundColumn(finder));
    PutText(cells, at, width, label, label_fg, bg, none, 0, context);
    at += Length(label);
    int room = width - Length(label);
    const std::vector<std::pair<size_t, size_t>> ranges = MatchRanges(*place, finder.words);
    const size_t start = ExcerptStart(ranges, room);
    if (start > 0) {
      PutText(cells, at, room, "..", fg, bg, none, 0, context);
      at += 2;
      room -= 2;
    }
    PutText(cells, at, room, place->text.substr(start), fg, bg, ranges, start, context);
  }

  Console& console = program.console;
  console.MoveCursor(row, kTextLeft);
  for (size_t i = 0; i < cells.size();) {
    size_t end = i;
    std::string run;
    while (end < cells.size() && cells[end].fg == cells[i].fg && cells[end].bg == cells[i].bg) {
      run += cells[end++].ch;
    }
    console.SetColor(cells[i].fg, cells[i].bg);
    console.Write(run);
    i = end;
  }
  console.SetColor(context.ColorText, 0);
}

// The list's rows from `top` on, blank below its end.
void DrawList(Finder& finder) {
  Console& console = finder.program.console;
  const SuiteContext& context = finder.program.context;
  console.HideCursor();
  for (int i = 0; i < kListRows; ++i) {
    const int row = kFirstListRow + i;
    const int position = finder.top + i;
    if (position < static_cast<int>(finder.found.size())) {
      DrawRow(finder, row, finder.units[finder.found[position]], position == finder.current);
      continue;
    }
    console.SetColor(context.ColorText, 0);
    console.MoveCursor(row, kTextLeft);
    console.Write(std::string(kTextRight - kTextLeft + 1, ' '));
    if (i == 0 && finder.found.empty()) {
      console.SetColor(context.ColorLabel, 0);
      console.MoveCursor(row, kTextLeft);
      console.Write("No " + context.UnitNoun + " holds every word of the search.");
      console.SetColor(context.ColorText, 0);
    }
  }
}

void ShowSearchCursor(Finder& finder) {
  Console& console = finder.program.console;
  const SuiteContext& context = finder.program.context;
  console.MoveCursor(kSearchRow, kSearchColumn + std::min(Length(finder.search), kSearchWidth - 1));
  console.ShowCursor(context.CursorTopOverwrite, context.CursorBottom);
}

// Moves the bar to `position` (kept inside the list) and scrolls the list to show it; the
// error tone when the bar cannot move that way.
void MoveBar(Finder& finder, int position) {
  const int last = static_cast<int>(finder.found.size()) - 1;
  position = std::clamp(position, 0, std::max(last, 0));
  if (finder.found.empty() || position == finder.current) {
    ErrorTone(finder.program);
    return;
  }
  finder.current = position;
  if (finder.current < finder.top) finder.top = finder.current;
  if (finder.current >= finder.top + kListRows) finder.top = finder.current - kListRows + 1;
  DrawList(finder);
}

// The search's own key: a typed character joins it, Backspace takes its last one back.
void EditSearch(Finder& finder, const std::string& key) {
  static const EditParams kTextField;  // a field that takes what the review screen's take
  if (key == kBackspaceKey) {
    if (finder.search.empty()) {
      ErrorTone(finder.program);
      return;
    }
    finder.search.pop_back();
  } else if (key.size() == 1 && AcceptsTypedCharacter(kTextField, key[0]) &&
             Length(finder.search) < kSearchWidth) {
    finder.search += key;
  } else {
    ErrorTone(finder.program);
    return;
  }
  Filter(finder);
  DrawSearch(finder);
  DrawList(finder);
}

// Line 3250: the keys, until Enter on a unit (its position r) or Esc (0).
int RunFinder(Finder& finder) {
  Console& console = finder.program.console;
  LineScope line(console, lines::kUnitFinder);
  DrawFrame(finder);
  DrawSearch(finder);
  DrawList(finder);
  for (;;) {
    ShowSearchCursor(finder);
    const std::string key = console.WaitKey();
    if (key == kEscapeKey) return 0;
    if (key == kEnterKey) {
      if (!finder.found.empty()) return finder.units[finder.found[finder.current]].record;
      ErrorTone(finder.program);
    } else if (IsExtendedKey(key)) {
      const int current = finder.current;
      switch (static_cast<unsigned char>(key[1])) {
        case kScanUp:
          MoveBar(finder, current - 1);
          break;
        case kScanDown:
          MoveBar(finder, current + 1);
          break;
        case kScanPgUp:
          MoveBar(finder, current - kListRows);
          break;
        case kScanPgDn:
          MoveBar(finder, current + kListRows);
          break;
        case kScanHome:
          MoveBar(finder, 0);
          break;
        case kScanEnd:
          MoveBar(finder, static_cast<int>(finder.found.size()) - 1);
          break;
        default:
          ErrorTone(finder.program);
      }
    } else {
      EditSearch(finder, key);
    }
  }
}

}  // namespace

std::vector<SearchUnit> ReadFinderUnits(Program& program) {
  Console& console = program.console;
  SuiteContext& context = program.context;
  LineScope line(console, lines::kUnitFinderReading);
  // An identifier listed twice opens its later position, as typing it does.
  std::map<std::string, int> last_position;
  for (int r = 1; r <= context.UnitCount; ++r) last_position[context.UnitNumbers[r]] = r;
  RefreshProfileFile(program);
  const long file_length = console.FileLength(kProfileChannel);
  std::vector<SearchUnit> units;
  for (int r = 1; r <= context.UnitCount; ++r) {
    const std::string& identifier = context.UnitNumbers[r];
    // An empty entry is no unit anyone can open.
    if (identifier.find_first_not_of(' ') == std::string::npos) continue;
    if (last_position[identifier] != r) continue;
    SearchUnit unit;
    unit.record = r;
    unit.identifier = identifier;
    unit.places.push_back(MakePlace(PlaceKind::kIdentifier, 0, identifier));
    ReadOccupantRecord(console, context, r);
    if (IsAssigned(context)) {
      unit.assigned = WithoutTrailingBlanks(SalutationAndName(program));
      unit.places.push_back(MakePlace(PlaceKind::kName, 0, unit.assigned));
      for (int field = 3; field <= 5; ++field) {
        std::string address = WithoutTrailingBlanks(OccupantField(context, field));
        if (!address.empty()) unit.places.push_back(MakePlace(PlaceKind::kAddress, 0, address));
      }
      std::string digits;
      for (char c : OccupantField(context, 7)) {
        if (c >= '0' && c <= '9') digits += c;
      }
      if (!digits.empty()) unit.places.push_back(MakePlace(PlaceKind::kPhone, 0, digits));
    } else {
      unit.assigned = NobodyAssignedText(context);
    }
    if (static_cast<long>(r) * kProfileRecordLength <= file_length) {
      const ProfileRecord record = ReadProfile(program, r);
      if (IsValidProfile(record, identifier)) {
        for (int field = 1; field <= kProfileFieldCount; ++field) {
          std::string text = WithoutTrailingBlanks(record.Field(field));
          if (!text.empty()) unit.places.push_back(MakePlace(PlaceKind::kField, field, text));
        }
      }
    }
    IndexUnit(unit);
    units.push_back(std::move(unit));
  }
  return units;
}

int UnitFinder(Program& program, const std::string& search) {
  Console& console = program.console;
  const MenuParams menu_before = program.menu;
  program.ScreenKeys = FinderKeys(program.context);
  Finder finder{program, ReadFinderUnits(program), search, {}, {}, 0, 0, 0, 0};
  finder.search = finder.search.substr(0, kSearchWidth);
  TakeWidths(finder);
  Filter(finder);
  const int chosen = RunFinder(finder);
  // The menu's fields as the number entry left them; the colours and the cursor as it leaves
  // them when it has found a unit.
  program.menu = menu_before;
  console.SetColor(program.edit.DoneFg, program.edit.DoneBg);
  console.HideCursor();
  return chosen;
}

}  // namespace unitprof
