// The PC's colours in the 256-colour palette, and the setting that asks for them.
#include "frame/terminal/terminal_palette.h"

#include <array>
#include <cstdlib>

namespace unitprof {
namespace {

// The colour display's sixteen colours, in the screen's numbering (1 blue, 4 red, 6 brown).
constexpr int kPcColors[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Colour `index` (16-255) of the xterm 256-colour palette as 0xRRGGBB.
constexpr int XtermColorRgb(int index) {
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return grey << 16 | grey << 8 | grey;
  }
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  const int cube = index - 16;
  return kLevels[cube / 36] << 16 | kLevels[cube / 6 % 6] << 8 | kLevels[cube % 6];
}

constexpr int DistanceSquared(int a, int b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = ((a >> shift) & 0xFF) - ((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

}  // namespace

bool PaletteFromEnvironment(TerminalPalette& palette, std::string& error) {
  const char* value = std::getenv("SUITE_PALETTE");
  const std::string setting = value == nullptr ? "" : value;
  if (setting.empty() || setting == "pc") {
    palette = TerminalPalette::kPc;
  } else if (setting == "terminal") {
    palette = TerminalPalette::kTerminal;
  } else {
    error = "SUITE_PALETTE is '" + setting + "'; it may be pc (the default) or terminal.";
    return false;
  }
  return true;
}

int PcColorRgb(int dos) {
  return kPcColors[dos & 15];
}

int PcColorIndex(int dos) {
  // Worked out by the compiler: the search would cost every start a few thousand steps.
  static constexpr std::array<int, 16> kIndexes = [] {
    std::array<int, 16> indexes{};
    for (int colour = 0; colour < 16; ++colour) {
      const int wanted = kPcColors[colour];
      int best = 16;
      for (int index = 17; index < 256; ++index) {
        if (DistanceSquared(XtermColorRgb(index), wanted) <
            DistanceSquared(XtermColorRgb(best), wanted)) {
          best = index;
        }
      }
      indexes[colour] = best;
    }
    return indexes;
  }();
  return kIndexes[dos & 15];
}

}  // namespace unitprof
