// Code page 437: the one text encoding inside the program, and its Unicode glyphs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace unitprof {

// The Unicode glyph a DOS screen shows for byte `code` (codes 0 and 255 show as blanks).
char32_t Cp437Glyph(unsigned char code);

// The byte for a Unicode character: its glyph, or for U+0000..U+001F and U+007F the
// control code itself. Empty when code page 437 has no such character.
std::optional<unsigned char> Cp437FromUnicode(char32_t ch);

// UTF-8 encoding of one character, appended to `out` or as a string of its own.
void AppendUtf8(std::string& out, char32_t ch);
std::string Utf8Encode(char32_t ch);

// Decodes UTF-8 text to CP437 bytes; on a malformed sequence or a character that code
// page 437 lacks returns false and sets `bad_offset` to the byte offset of the problem.
bool Utf8ToCp437(std::string_view utf8, std::string& out, size_t& bad_offset);

// Encodes CP437 bytes as UTF-8 through their glyphs.
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace unitprof
