// The program-wide state that every screen works on, passed by reference.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame/console.h"
#include "frame/key_box.h"
#include "frame/suite_context.h"
#include "screen/field_editor.h"
#include "screen/menu_selector.h"

namespace unitprof {

struct Program {
  Program(Console& console_in, SuiteContext& context_in)
      : console(console_in), context(context_in) {}

  Console& console;
  SuiteContext& context;
  MenuParams menu;
  EditParams edit;
  std::array<std::string, 8> FieldLabels;  // captions 1..7
  int16_t MenuChoice = 0;
  std::string ProgramName;   // the program a hand-off is trying to start
  std::string DataFileName;  // the data file the file steps last named
  int16_t SavedRow = 0;      // the cursor row when the error trap was entered
  KeyBox ScreenKeys;         // the keys of the screen in use, which F1 shows
};

}  // namespace unitprof
