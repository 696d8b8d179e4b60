// What the terminal is sent for each CP437 code, in UTF-8 and without it, and what typed
// characters become.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "frame/cp437.h"
#include "frame/keys.h"
#include "frame/terminal/terminal_caps.h"
#include "frame/terminal/terminal_glyphs.h"
#include "frame/terminal/terminal_keys.h"

namespace unitprof {
namespace {

TEST(Glyphs, Utf8SendsEveryCodeAsItsGlyph) {
  TerminalCaps caps;
  ASSERT_TRUE(LoadTerminalCaps("xterm-256color", caps));
  const GlyphTable table = BuildGlyphTable(GlyphEncoding::kUtf8, caps);
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(table[code].bytes, Utf8Encode(Cp437Glyph(static_cast<unsigned char>(code)))) << code;
    EXPECT_FALSE(table[code].line_drawing) << code;
  }
  EXPECT_EQ(table[17].bytes, "◄");  // the low codes as glyphs, not as controls
  EXPECT_EQ(table[0].bytes, " ");
  EXPECT_EQ(table[255].bytes, " ");
}

// Without UTF-8 nothing but printable ASCII or the terminal's line-drawing set goes out.
TEST(Glyphs, WithoutUtf8OnlyAsciiAndLineDrawing) {
  std::setlocale(LC_CTYPE, "C");
  struct Case {
    const char* term;  // "" for a terminal without a line-drawing set
    GlyphEncoding encoding;
  };
  for (const Case& c : {Case{"vt100", GlyphEncoding::kAscii}, Case{"linux", GlyphEncoding::kLocale},
                        Case{"", GlyphEncoding::kAscii}}) {
    SCOPED_TRACE(c.term);
    TerminalCaps caps;
    if (*c.term != '\0') {
      ASSERT_TRUE(LoadTerminalCaps(c.term, caps));
    }
    const GlyphTable table = BuildGlyphTable(c.encoding, caps);
    for (int code = 0; code < 256; ++code) {
      ASSERT_EQ(table[code].bytes.size(), 1u) << code;
      const auto byte = static_cast<unsigned char>(table[code].bytes[0]);
      EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << code;
    }
    const bool has_line_drawing = !caps.smacs.empty();
    EXPECT_EQ(table[0xC9].line_drawing, has_line_drawing);  // ╔
    EXPECT_EQ(table[0xC9].bytes, has_line_drawing ? "l" : "+");
    EXPECT_EQ(table[0xCD].bytes, has_line_drawing ? "q" : "=");  // ═
    EXPECT_EQ(table[0xB3].bytes, has_line_drawing ? "x" : "|");  // │
    EXPECT_EQ(table[0x82].bytes, "e");                           // é
    EXPECT_EQ(table['A'].bytes, "A");
  }
}

TEST(TypedCharacters, BecomeTheirCodePage437Bytes) {
  struct Case {
    char32_t typed;
    std::string key;
  };
  const Case cases[] = {
      {U'a', "a"},
      {U'~', "~"},
      {127, "\b"},
      {8, "\b"},
      {13, "\r"},
      {10, "\n"},
      {27, "\x1B"},
      {3, "\x03"},
      {U'é', "\x82"},
      {U'║', "\xBA"},
      {U'½', "\xAB"},
      {0xA0, "\xFF"},  // the no-break space
      // No code page 437 form, or one that is a control code's (Esc, Enter, code 1) or 127's:
      // the key every screen refuses, never Esc or Enter.
      {U'€', kUntypableKey},
      {U'中', kUntypableKey},
      {U'ø', kUntypableKey},
      {U'←', kUntypableKey},
      {U'♪', kUntypableKey},
      {U'☺', kUntypableKey},
      {U'⌂', kUntypableKey},
      {0x85, kUntypableKey},  // a C1 control code
      {0, std::string("\0\x03", 2)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalKeys::ForCharacter(c.typed), c.key) << uint32_t(c.typed);
  }
}

}  // namespace
}  // namespace unitprof
