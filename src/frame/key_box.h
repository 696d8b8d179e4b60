// The key box that F1 shows: the keys of the screen in use, in a frame over it.
#pragma once

#include <string>
#include <vector>

namespace unitprof {

struct Program;

// One line of a key box: the keys, and what they do on the screen.
struct KeyBoxLine {
  std::string keys;
  std::string does;
};

// The keys of one screen. No lines: F1 is no key of the screen (a print run).
struct KeyBox {
  std::string title;
  std::vector<KeyBoxLine> lines;
};

// The editing keys of a field, for the boxes of the screens that edit one.
std::vector<KeyBoxLine> FieldEditingKeys();

// The box of a screen that edits its rows one after another (the profile's fields, the
// captions, the report's marks): its own `first` lines, the keys that move between the rows
// (named `row`), the field's editing keys when `editing`, then what F10 and Esc do there, and
// F1.
KeyBox RowsScreenKeys(const std::string& title, const std::string& enter_key_name,
                      const std::string& row, std::vector<KeyBoxLine> first, bool editing,
                      const std::string& f10_does, const std::string& esc_does);

// Shows the box of program.ScreenKeys over the screen until a key comes (which closes it and
// is used up), then puts back the screen and the menu's parameters as they were. False,
// showing nothing, when the screen has no key box.
bool ShowKeyBox(Program& program);

}  // namespace unitprof
