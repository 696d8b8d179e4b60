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

// Decodes the UTF-8 character at `offset` of `utf8` into `ch` and moves `offset` past it;
// false, with `offset` unchanged, on a malformed or overlong sequence.
bool Utf8Decode(std::string_view utf8, size_t& offset, char32_t& ch);

// Decodes UTF-8 text to CP437 bytes; on a malformed sequence or a character that code
// page 437 lacks returns false and sets `bad_offset` to the byte offset of the problem.
bool Utf8ToCp437(std::string_view utf8, std::string& out, size_t& bad_offset);

// Encodes CP437 bytes as UTF-8 through their glyphs.
std::string Cp437ToUtf8(std::string_view cp437);

// The capital of a letter when code page 437 has it: a-z, and the accented letters with a
// capital of their own (e acute gives E acute, u umlaut U umlaut, n tilde N tilde); any other
// byte as it is (a acute, whose capital code page 437 lacks, stays a acute).
unsigned char Cp437Capital(unsigned char code);

// A byte as a search compares it: a letter in lower case and without its accent (E acute and
// e acute give e, the capital A ring gives a), any other byte as it is.
unsigned char Cp437SearchFold(unsigned char code);

}  // namespace unitprof
