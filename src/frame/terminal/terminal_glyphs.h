// What the terminal is sent for each CP437 code: its Unicode glyph, or the nearest thing a
// terminal without UTF-8 can show.
#pragma once

#include <array>
#include <string>

#include "frame/terminal/terminal_caps.h"

namespace unitprof {

enum class GlyphEncoding {
  kUtf8,    // the terminal takes UTF-8: every code as its Unicode glyph
  kLocale,  // another multibyte or 8-bit locale: the glyphs its character set has
  kAscii,   // plain ASCII
};

struct TerminalGlyph {
  std::string bytes;
  bool line_drawing = false;  // sent in the terminal's line-drawing set (smacs ... rmacs)
};

using GlyphTable = std::array<TerminalGlyph, 256>;

// Outside UTF-8, a glyph the locale lacks becomes the terminal's line-drawing character
// where it has one, else a look-alike ASCII character.
GlyphTable BuildGlyphTable(GlyphEncoding encoding, const TerminalCaps& caps);

// The ASCII look-alike of a CP437 code ('+' for corners, '#' for blocks, 'e' for 'é').
char AsciiLookAlike(unsigned char code);

}  // namespace unitprof
