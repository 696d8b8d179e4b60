// CP437 glyphs for the terminal, with line-drawing and ASCII stand-ins outside UTF-8.
#include "frame/terminal/terminal_glyphs.h"

#include <climits>
#include <cwchar>

#include "frame/cp437.h"

namespace unitprof {
namespace {

// Look-alikes of the codes 0x00-0x1F, 0x80-0xAF and 0xE0-0xFF; the box range is done by shape.
constexpr char kLowLookAlikes[] = " @@*****#o#mfdd*><|!PS_|^v><L-^v";
constexpr char kLetterLookAlikes[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>";
constexpr char kMathLookAlikes[] = "aBGpSsutFTOd8fen=+><()/~o..Vn2# ";

// The VT100 line-drawing character that stands for each group of codes. Double lines become
// single ones: the line-drawing set has no double lines.
struct LineDrawing {
  const char* codes;
  char line;
};
constexpr LineDrawing kLineDrawings[] = {
    {"\xB3\xBA", 'x'},
    {"\xC4\xCD", 'q'},
    {"\xDA\xC9\xD6\xD5", 'l'},
    {"\xBF\xBB\xB7\xB8", 'k'},
    {"\xC0\xC8\xD3\xD4", 'm'},
    {"\xD9\xBC\xBD\xBE", 'j'},
    {"\xC3\xCC\xC7\xC6", 't'},
    {"\xB4\xB9\xB6\xB5", 'u'},
    {"\xC2\xCB\xD2\xD1", 'w'},
    {"\xC1\xCA\xD0\xCF", 'v'},
    {"\xC5\xCE\xD7\xD8", 'n'},
    {"\xB0\xB1\xB2", 'a'},
    {"\xDB\xFE", '0'},
    {"\xF8", 'f'},
    {"\xF1", 'g'},
    {"\x07\xF9\xFA", '~'},
    {"\x1B\x11", ','},
    {"\x1A\x10", '+'},
    {"\x18", '-'},
    {"\x19", '.'},
    {"\xF3", 'y'},
    {"\xF2", 'z'},
    {"\xE3", '{'},
    {"\x9C", '}'},
    {"\x04", '`'},
};

char LineDrawingFor(unsigned char code) {
  for (const LineDrawing& group : kLineDrawings) {
    for (const char* c = group.codes; *c != '\0'; ++c) {
      if (static_cast<unsigned char>(*c) == code) return group.line;
    }
  }
  return 0;
}

// The glyph in the current locale's character set, when it has it as one narrow character.
bool LocaleBytes(char32_t glyph, std::string& bytes) {
  const auto wide = static_cast<wchar_t>(glyph);
  if (wcwidth(wide) != 1) return false;
  char buffer[MB_LEN_MAX];
  std::mbstate_t state{};
  const size_t length = std::wcrtomb(buffer, wide, &state);
  if (length == static_cast<size_t>(-1) || length == 0) return false;
  bytes.assign(buffer, length);
  return true;
}

}  // namespace

char AsciiLookAlike(unsigned char code) {
  if (code < 0x20) return kLowLookAlikes[code];
  if (code < 0x7F) return static_cast<char>(code);
  if (code == 0x7F) return '^';
  if (code < 0xB0) return kLetterLookAlikes[code - 0x80];
  if (code >= 0xE0) return kMathLookAlikes[code - 0xE0];
  if (code <= 0xB2 || code >= 0xDB) return '#';
  if (code == 0xB3 || code == 0xBA) return '|';
  if (code == 0xC4) return '-';
  if (code == 0xCD) return '=';
  return '+';
}

GlyphTable BuildGlyphTable(GlyphEncoding encoding, const TerminalCaps& caps) {
  GlyphTable table;
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<unsigned char>(code);
    const char32_t glyph = Cp437Glyph(byte);
    TerminalGlyph& out = table[code];
    if (glyph < 0x80) {
      out.bytes = std::string(1, static_cast<char>(glyph));
      continue;
    }
    if (encoding == GlyphEncoding::kUtf8) {
      out.bytes = Utf8Encode(glyph);
      continue;
    }
    if (encoding == GlyphEncoding::kLocale && LocaleBytes(glyph, out.bytes)) continue;
    const char line = LineDrawingFor(byte);
    if (line != 0 && caps.acs[static_cast<unsigned char>(line)] != 0) {
      out.bytes = std::string(1, caps.acs[static_cast<unsigned char>(line)]);
      out.line_drawing = true;
      continue;
    }
    out.bytes = std::string(1, AsciiLookAlike(byte));
  }
  return table;
}

}  // namespace unitprof
