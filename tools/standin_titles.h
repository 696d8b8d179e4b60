// The suite's title lines as the stand-ins draw them (where the profile menu has them, so
// that they stand still on every hand-off between the two), and the stand-in main menu.
#pragma once

#include <string>

#include "frame/console.h"
#include "frame/suite_context.h"

namespace unitprof::standin {

// Clears the screen and writes the suite's two title lines centred on rows 3 and 4.
void DrawTitleLines(Console& console, const SuiteContext& context);

// Writes `text` centred on `row` in `fg` on `bg`: from column floor(42 - L/2), the profile
// menu's rule.
void WriteCentred(Console& console, int row, const std::string& text, int fg, int bg = 0);

// The stand-in main menu's screen: the title lines, its heading in the colours of the
// profile menu's title band, and its two choices.
void DrawMainMenu(Console& console, const SuiteContext& context);

}  // namespace unitprof::standin
