// Test harness for the field editor: key notation, tone text, and one edit on the headless
// backend over a patterned screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "frame/console.h"
#include "frame/headless_backend.h"
#include "frame/keys.h"
#include "screen/field_editor.h"
#include "screen/field_editor_checks.h"

namespace unitprof::testing {

// Key notation: every character is the ordinary key of that character; {Name} is a named
// key (Enter, CtrlEnter, Bksp, Esc, Tab, F10, Home, Up, Left, Right, End, Down, Ins, Del,
// CtrlEnd, ShiftTab), {#n} the ordinary key of code n and {^n} the extended key of scan
// code n.
inline std::string NamedKey(std::string_view name) {
  struct Named {
    std::string_view name;
    std::string key;
  };
  static const std::vector<Named> kNames = {
      {"Enter", "\r"},
      {"CtrlEnter", "\n"},
      {"Bksp", "\b"},
      {"Esc", "\x1b"},
      {"Tab", "\t"},
      {"F10", ExtendedKey(kScanF10)},
      {"Home", ExtendedKey(kScanHome)},
      {"Up", ExtendedKey(kScanUp)},
      {"Left", ExtendedKey(kScanLeft)},
      {"Right", ExtendedKey(kScanRight)},
      {"End", ExtendedKey(kScanEnd)},
      {"Down", ExtendedKey(kScanDown)},
      {"Ins", ExtendedKey(kScanIns)},
      {"Del", ExtendedKey(kScanDel)},
      {"CtrlEnd", ExtendedKey(kScanCtrlEnd)},
      {"ShiftTab", ExtendedKey(kScanShiftTab)},
  };
  if (name.size() > 1 && name[0] == '#') {
    return std::string(1, static_cast<char>(std::stoi(std::string(name.substr(1)))));
  }
  if (name.size() > 1 && name[0] == '^') {
    return ExtendedKey(static_cast<unsigned char>(std::stoi(std::string(name.substr(1)))));
  }
  for (const Named& named : kNames) {
    if (named.name == name) return named.key;
  }
  ADD_FAILURE() << "unknown key name " << name;
  return "";
}

inline std::vector<std::string> Keys(std::string_view notation) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < notation.size(); ++i) {
    if (notation[i] == '{') {
      const size_t close = notation.find('}', i);
      keys.push_back(NamedKey(notation.substr(i + 1, close - i - 1)));
      i = close;
    } else {
      keys.push_back(std::string(1, notation[i]));
    }
  }
  return keys;
}

// The EndKey coding of keys in the notation: an extended key as its scan-code character.
inline std::string EndKeyOf(std::string_view notation) {
  std::string coded;
  for (const std::string& key : Keys(notation)) coded += IsExtendedKey(key) ? key.substr(1) : key;
  return coded;
}

// The tones heard, one letter per sound: E the error tone (1100, silence, 1000), S the
// short tone (1000), ? anything else.
inline std::string ToneText(const std::vector<ToneRecord>& tones) {
  std::string text;
  for (size_t i = 0; i < tones.size(); ++i) {
    if (i + 2 < tones.size() && tones[i] == ToneRecord{1100, 1} &&
        tones[i + 1] == ToneRecord{32767, 1} && tones[i + 2] == ToneRecord{1000, 1}) {
      text += 'E';
      i += 2;
    } else if (tones[i] == ToneRecord{1000, 1}) {
      text += 'S';
    } else {
      text += '?';
    }
  }
  return text;
}

// The settings the program's screens use, on a ten-place field at row 5, column 20.
inline EditParams ProgramFieldParams() {
  EditParams params;
  params.NavigationKeys = 1;
  params.InputMode = 0;
  params.FieldStyle = 1;
  params.Row = 5;
  params.Column = 20;
  params.Width = 10;
  params.Justify = 3;
  params.EditFg = 1;
  params.EditBg = 7;
  params.DoneFg = 15;
  params.DoneBg = 0;
  params.AutoExit = 1;
  params.CursorTopOverwrite = 6;
  params.CursorBottom = 7;
  params.CursorTopInsert = 3;
  params.ExitKeys =
      "\x1b"
      "D";  // Escape, F10
  return params;
}

// One edit: a console over the headless backend whose screen is filled with a pattern.
struct EditorHarness {
  HeadlessBackend backend;
  Console console{backend};
  EditParams params = ProgramFieldParams();

  EditorHarness() { FillPattern(console); }

  // Runs the editor over the keys: true when it returned, false when it was still waiting
  // for a key when they ran out.
  bool Run(std::string_view notation) {
    backend.Script(Keys(notation));
    try {
      FieldEditor(console, params);
    } catch (const ScriptExhausted&) {
      return false;
    }
    return true;
  }

  const ScreenBuffer& Screen() const { return console.Screen(); }
  std::string Tones() const { return ToneText(backend.Tones()); }

  // The cells of row `row` from `first` to `last` column.
  std::string Cells(int row, int first, int last) const {
    return Screen().RowText(row).substr(first - 1, last - first + 1);
  }
  // The field's places and the columns of its markers.
  std::string FieldWindow() const {
    return Cells(params.Row, params.Column - 1, params.Column + params.Width);
  }
  // The field's places only.
  std::string FieldPlaces() const {
    return Cells(params.Row, params.Column, params.Column + params.Width - 1);
  }
  // True when every cell of the row from `first` to `last` has these colours.
  bool ColoursAre(int row, int first, int last, int fg, int bg) const {
    for (int column = first; column <= last; ++column) {
      const Cell& cell = Screen().At(row, column);
      if (cell.fg != fg || cell.bg != bg) return false;
    }
    return true;
  }
  bool IsPattern(int row, int column) const { return IsPatternCell(Screen(), row, column); }
};

}  // namespace unitprof::testing
