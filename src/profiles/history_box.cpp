// The review screen's history box: the unit's saves read from the history, one line per
// changed field, scrolled in a frame over the screen, which comes back as it was.
#include "profiles/history_box.h"

#include <algorithm>

#include "frame/cp437.h"
#include "frame/key_box.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/profile_menu.h"
#include "frame/save_source.h"
#include "profiles/profile_file.h"

namespace unitprof {
namespace {

constexpr int kTopRow = 2;      // the frame's top border
constexpr int kFirstLine = 3;   // the first row of lines
constexpr int kLineRows = 17;   // rows 3 to 19
constexpr int kKeysRow = 20;    // the box's own keys
constexpr int kLineWidth = 77;  // columns 2 to 78
// The parts of a line: the mark, the time, the user, the caption, the text before, the
// arrow, the text after.
constexpr int kTimeWidth = 16;
constexpr int kUserWidth = 8;
constexpr int kCaptionWidth = 16;
constexpr int kTextWidth = 15;
constexpr char kCutMark = '\xAF';    // » ends a text cut to fit
constexpr char kArrow[] = " \x1A ";  // →

// `text` in exactly `width` places: padded with blanks, or cut with » in its last place.
std::string Fitted(const std::string& text, int width) {
  if (static_cast<int>(text.size()) <= width) return text + std::string(width - text.size(), ' ');
  return text.substr(0, width - 1) + kCutMark;
}

// The system's UTF-8 names as the screen shows them: a character code page 437 lacks is "?".
std::string ScreenText(const std::string& utf8) {
  std::string cp437;
  size_t bad = 0;
  if (Utf8ToCp437(utf8, cp437, bad)) return cp437;
  std::string shown;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      shown += c;
    else if ((byte & 0xC0) != 0x80)
      shown += '?';
  }
  return shown;
}

std::string BoxLine(const TracedEntry& traced, const std::string& caption,
                    const std::string& before, const std::string& after) {
  const HistoryEntry& entry = traced.entry;
  return std::string(traced.landed ? " " : "*") +
         Fitted(LocalTimeText(entry.utc_ms, false), kTimeWidth) + " " +
         Fitted(ScreenText(entry.source.user), kUserWidth) + " " + Fitted(caption, kCaptionWidth) +
         " " + Fitted(before, kTextWidth) + kArrow + Fitted(after, kTextWidth);
}

// Record n's bytes in the record file now, read on a descriptor of its own; false when they
// cannot be read.
bool RecordBytesNow(FileSystem& files, const std::string& path, int n, std::string& bytes,
                    int& error) {
  bytes.clear();
  OpenFile file;
  error = files.Open(path, FileMode::kTextInput, file);
  if (error == kFileNotFound) {
    error = 0;
    return true;
  }
  if (error != 0) return false;
  error = files.ReadAt(file, static_cast<long>(n - 1) * kProfileRecordLength, kProfileRecordLength,
                       bytes);
  FileSystem::ForceClose(file);
  return error == 0;
}

// Lines 2 to 21 in the review screen's frame style, title set into the top border.
void DrawFrame(Program& program, const std::string& title) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  const MenuParams kept = program.menu;  // the review screen goes on with its own
  MenuParams& menu = program.menu;
  const int title_length = static_cast<int>(title.size());
  menu.Mode = "13";
  menu.BoxTop = kTopRow;
  menu.BoxLeft = 1;
  // The frame selector centres the title in a width of the title's parity: 77 or 78, so
  // that the right border stands in column 79 or 80.
  menu.BoxWidth = static_cast<int16_t>(78 - (78 - title_length) % 2);
  menu.ItemCount = kLineRows + 1;
  menu.HeaderRows = 0;
  menu.MenuTitle = title;
  menu.TitleFg = context.ColorText;
  menu.TitleBg = context.ColorTitle;
  console.SetColor(context.ColorText, 0);
  for (int row = kTopRow; row <= kKeysRow + 1; ++row) {
    console.MoveCursor(row, 1);
    console.Write(std::string(80, ' '));
  }
  RunMenuSelector(program);
  program.menu = kept;
}

void DrawLines(Program& program, const std::vector<std::string>& lines, int top) {
  Console& console = program.console;
  console.SetColor(program.context.ColorText, 0);
  for (int i = 0; i < kLineRows; ++i) {
    const size_t index = static_cast<size_t>(top + i);
    console.MoveCursor(kFirstLine + i, 2);
    console.Write(index < lines.size() ? Fitted(lines[index], kLineWidth)
                                       : std::string(kLineWidth, ' '));
  }
}

}  // namespace

std::vector<std::string> HistoryBoxLines(const std::vector<TracedEntry>& entries) {
  std::vector<std::string> lines;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const HistoryEntry& entry = it->entry;
    // A save that replaced what was no valid record shows those bytes first.
    if (entry.was == RecordWas::kNotValid) {
      lines.push_back(BoxLine(*it, "(old record)", entry.replaced, ""));
    }
    for (const HistoryChange& change : entry.changes) {
      lines.push_back(BoxLine(*it, change.caption, change.before, change.after));
    }
  }
  return lines;
}

void HistoryBox(Program& program, int r) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  const ScreenBuffer screen = console.Screen();
  // F1 over the box shows the box's own keys.
  const KeyBox screen_keys = program.ScreenKeys;
  program.ScreenKeys = {"Keys of the history",
                        {{"\x18 \x19", "one line up or down"},
                         {"PgUp PgDn", "a page up or down"},
                         {"Home End", "the newest or the oldest save"},
                         {"Esc F2", "close the box, back to the field"},
                         {"F1", "show this box"}}};
  const std::string& identifier = context.UnitNumbers[r];
  const std::string records_path = context.DataPath + kProfileFileName;
  FileSystem& files = console.Files();

  std::vector<TracedEntry> entries;
  int record_error = 0;
  const int history_error = ReadUnitHistory(
      files, context.DataPath + kHistoryFileName, identifier,
      [&](int n) {
        std::string bytes;
        if (record_error == 0) RecordBytesNow(files, records_path, n, bytes, record_error);
        return bytes;
      },
      entries);
  std::vector<std::string> lines;
  if (history_error != 0 || record_error != 0) {
    lines.push_back(" The history of saves cannot be read (error" +
                    NumberText(history_error != 0 ? history_error : record_error) + ").");
  } else {
    lines = HistoryBoxLines(entries);
    if (lines.empty()) {
      lines.push_back(" No save of this " + context.UnitNoun + " is in the history yet.");
    }
  }

  DrawFrame(program, "History of " + context.UnitNoun + " " + identifier);
  console.SetColor(context.ColorHeading, 0);
  console.MoveCursor(kKeysRow, 3);
  console.Write("\x18 \x19 PgUp PgDn Home End to scroll - Esc to close - * never saved");
  console.HideCursor();
  const int last_top = std::max(0, static_cast<int>(lines.size()) - kLineRows);
  int top = 0;
  for (;;) {
    DrawLines(program, lines, top);
    const std::string key = console.WaitKey();
    if (key == std::string(1, kEscape) || key == ExtendedKey(kScanF2)) break;
    if (key == ExtendedKey(kScanUp)) {
      top = std::max(0, top - 1);
    } else if (key == ExtendedKey(kScanDown)) {
      top = std::min(last_top, top + 1);
    } else if (key == ExtendedKey(kScanPgUp)) {
      top = std::max(0, top - kLineRows);
    } else if (key == ExtendedKey(kScanPgDn)) {
      top = std::min(last_top, top + kLineRows);
    } else if (key == ExtendedKey(kScanHome)) {
      top = 0;
    } else if (key == ExtendedKey(kScanEnd)) {
      top = last_top;
    } else {
      ErrorTone(program);
    }
  }
  console.RestoreScreen(screen);
  program.ScreenKeys = screen_keys;
}

}  // namespace unitprof
