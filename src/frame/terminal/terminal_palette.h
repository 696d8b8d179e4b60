// Which colours the screen's sixteen colours become on the terminal: where it has 256, the
// PC's colour display's, as the suite's colour numbers were chosen for it, or the terminal's
// own sixteen (as the user or the theme has tuned them).
#pragma once

#include <string>

namespace unitprof {

enum class TerminalPalette {
  kTerminal,  // the terminal's colours 0-15
  kPc,        // the nearest of the 256-colour palette to the PC's (brown as brown)
};

// SUITE_PALETTE: "pc" (or unset) or "terminal". False, with `error` set, for anything else.
bool PaletteFromEnvironment(TerminalPalette& palette, std::string& error);

// The PC's colour `dos` (0-15) as 0xRRGGBB: the colour display's palette, brown (6) 0xAA5500.
int PcColorRgb(int dos);

// The index among colours 16-255 of the xterm 256-colour palette (the colour cube and the
// grey ramp, which themes leave alone) nearest to the PC's colour `dos`.
int PcColorIndex(int dos);

}  // namespace unitprof
