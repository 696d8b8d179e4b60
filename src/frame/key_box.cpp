// The key box: a single frame centred on the screen, a line per key, the screen put back.
#include "frame/key_box.h"

#include <algorithm>
#include <utility>

#include "frame/profile_menu.h"
#include "frame/program.h"

namespace unitprof {
namespace {

constexpr int kWidestInside = 76;
constexpr char kClosingLine[] = "Any key closes this box.";

int Length(const std::string& text) {
  return static_cast<int>(text.size());
}

}  // namespace

std::vector<KeyBoxLine> FieldEditingKeys() {
  return {{"\x1B \x1A End", "move in the field"},
          {"Ins", "switch between overwrite and insert"},
          {"Del Backspace", "delete a character"},
          {"Ctrl+End", "delete to the end"}};
}

KeyBox RowsScreenKeys(const std::string& title, const std::string& enter_key_name,
                      const std::string& row, std::vector<KeyBoxLine> first, bool editing,
                      const std::string& f10_does, const std::string& esc_does) {
  KeyBox box{title, std::move(first)};
  box.lines.push_back({enter_key_name + " Tab \x19", "next " + row});
  box.lines.push_back({"\x18 Shift+Tab", row + " before"});
  box.lines.push_back({"Home", "first " + row});
  if (editing) {
    for (const KeyBoxLine& line : FieldEditingKeys()) box.lines.push_back(line);
  }
  box.lines.push_back({"F10", f10_does});
  box.lines.push_back({"Esc", esc_does});
  box.lines.push_back({"F1", "show this box"});
  return box;
}

bool ShowKeyBox(Program& program) {
  const KeyBox& box = program.ScreenKeys;
  if (box.lines.empty()) return false;
  Console& console = program.console;
  const SuiteContext& context = program.context;
  const ScreenBuffer screen_before = console.Screen();
  const MenuParams menu_before = program.menu;

  int keys_width = 0;
  int text_width = Length(kClosingLine);
  for (const KeyBoxLine& line : box.lines) keys_width = std::max(keys_width, Length(line.keys));
  for (const KeyBoxLine& line : box.lines) {
    text_width = std::max(text_width, keys_width + 2 + Length(line.does));
  }
  // One blank column inside each border, as the screens' boxes have; a box too wide for the
  // screen (a very long word of the suite's) has its lines cut.
  const int width = std::min(kWidestInside, std::max(text_width + 2, Length(box.title) + 6));
  const int item_count = static_cast<int>(box.lines.size()) + 2;  // a blank line, the closing one

  MenuParams& menu = program.menu;
  menu.Mode = "13";
  menu.BoxLeft = 0;
  menu.BoxWidth = static_cast<int16_t>(width);
  menu.ItemCount = static_cast<int16_t>(item_count);
  menu.HeaderRows = 1;
  menu.BoxTop = static_cast<int16_t>((ScreenBuffer::kRows - (item_count + 3)) / 2 + 1);
  menu.FrameFg = context.ColorFrame;
  menu.FrameBg = 0;
  menu.TitleFg = context.ColorText;
  menu.TitleBg = context.ColorTitle;
  menu.MenuTitle = box.title.substr(0, kWidestInside - 4);
  console.HideCursor();
  RunMenuSelector(program);

  // The frame leaves the inside as it was: blank it first.
  const int left = menu.BoxLeft;
  const int inside = menu.BoxWidth;
  const int line_width = inside - 2;
  console.SetColor(context.ColorText, 0);
  for (int row = menu.BoxTop + 1; row <= menu.BoxTop + menu.HeaderRows + item_count; ++row) {
    console.MoveCursor(row, left + 1);
    console.Write(std::string(inside, ' '));
  }
  int row = menu.BoxTop + menu.HeaderRows + 1;
  for (const KeyBoxLine& line : box.lines) {
    console.MoveCursor(row++, left + 2);
    std::string keys = line.keys;
    keys.resize(keys_width, ' ');
    const std::string shown = (keys + "  " + line.does).substr(0, line_width);
    console.SetColor(context.ColorItem, 0);
    console.Write(shown.substr(0, std::min<size_t>(keys_width, shown.size())));
    console.SetColor(context.ColorText, 0);
    if (shown.size() > static_cast<size_t>(keys_width)) console.Write(shown.substr(keys_width));
  }
  console.SetColor(context.ColorLabel, 0);
  console.MoveCursor(row + 1, left + 2);
  console.Write(std::string(kClosingLine).substr(0, line_width));
  console.HideCursor();

  console.WaitKey();
  console.RestoreScreen(screen_before);
  program.menu = menu_before;
  return true;
}

}  // namespace unitprof
