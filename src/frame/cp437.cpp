// Code page 437 to Unicode and back.
#include "frame/cp437.h"

#include <array>

namespace unitprof {
namespace {

// Glyphs of the bytes 0x00-0x1F and 0x7F-0xFF; 0x20-0x7E are ASCII.
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr std::array<char32_t, 129> kHigh = {
    0x2302,  // 0x7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The true glyph of every byte (byte 255 is the no-break space, 0 has no glyph).
char32_t TrueGlyph(unsigned char code) {
  if (code < 0x20) return code == 0 ? 0 : kLow[code];
  if (code < 0x7F) return code;
  return kHigh[code - 0x7F];
}

// The letters of code page 437 above 127: the capital it has for each, and the letter a search
// takes it for.
struct LetterForms {
  unsigned char code;
  unsigned char capital;  // the capital code page 437 has, or the byte itself
  unsigned char base;     // the letter a search takes it for
};
constexpr LetterForms kLetters[] = {
    {0x80, 0x80, 'c'},   // C cedilla
    {0x81, 0x9A, 'u'},   // u umlaut
    {0x82, 0x90, 'e'},   // e acute
    {0x83, 0x83, 'a'},   // a circumflex
    {0x84, 0x8E, 'a'},   // a umlaut
    {0x85, 0x85, 'a'},   // a grave
    {0x86, 0x8F, 'a'},   // a ring
    {0x87, 0x80, 'c'},   // c cedilla
    {0x88, 0x88, 'e'},   // e circumflex
    {0x89, 0x89, 'e'},   // e umlaut
    {0x8A, 0x8A, 'e'},   // e grave
    {0x8B, 0x8B, 'i'},   // i umlaut
    {0x8C, 0x8C, 'i'},   // i circumflex
    {0x8D, 0x8D, 'i'},   // i grave
    {0x8E, 0x8E, 'a'},   // A umlaut
    {0x8F, 0x8F, 'a'},   // A ring
    {0x90, 0x90, 'e'},   // E acute
    {0x91, 0x92, 0x91},  // ae
    {0x92, 0x92, 0x91},  // AE
    {0x93, 0x93, 'o'},   // o circumflex
    {0x94, 0x99, 'o'},   // o umlaut
    {0x95, 0x95, 'o'},   // o grave
    {0x96, 0x96, 'u'},   // u circumflex
    {0x97, 0x97, 'u'},   // u grave
    {0x98, 0x98, 'y'},   // y umlaut
    {0x99, 0x99, 'o'},   // O umlaut
    {0x9A, 0x9A, 'u'},   // U umlaut
    {0xA0, 0xA0, 'a'},   // a acute
    {0xA1, 0xA1, 'i'},   // i acute
    {0xA2, 0xA2, 'o'},   // o acute
    {0xA3, 0xA3, 'u'},   // u acute
    {0xA4, 0xA5, 'n'},   // n tilde
    {0xA5, 0xA5, 'n'},   // N tilde
    {0xE4, 0xE4, 0xE5},  // capital sigma
    {0xE5, 0xE4, 0xE5},  // small sigma
    {0xE8, 0xE8, 0xED},  // capital phi
    {0xED, 0xE8, 0xED},  // small phi
};

// Capitals and search folds of all 256 bytes, made once from the letters above.
struct ByteTables {
  std::array<unsigned char, 256> capital;
  std::array<unsigned char, 256> fold;
};
constexpr ByteTables MakeByteTables() {
  ByteTables tables{};
  for (int code = 0; code < 256; ++code) {
    tables.capital[code] =
        static_cast<unsigned char>(code >= 'a' && code <= 'z' ? code - 32 : code);
    tables.fold[code] = static_cast<unsigned char>(code >= 'A' && code <= 'Z' ? code + 32 : code);
  }
  for (const LetterForms& forms : kLetters) {
    tables.capital[forms.code] = forms.capital;
    tables.fold[forms.code] = forms.base;
  }
  return tables;
}
constexpr ByteTables kByteTables = MakeByteTables();

}  // namespace

char32_t Cp437Glyph(unsigned char code) {
  if (code == 0 || code == 0xFF) return U' ';
  return TrueGlyph(code);
}

std::optional<unsigned char> Cp437FromUnicode(char32_t ch) {
  if (ch < 0x20 || ch == 0x7F) return static_cast<unsigned char>(ch);
  if (ch < 0x7F) return static_cast<unsigned char>(ch);
  for (int code = 1; code < 256; ++code) {
    if (code >= 0x20 && code < 0x7F) continue;
    if (TrueGlyph(static_cast<unsigned char>(code)) == ch) return static_cast<unsigned char>(code);
  }
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string Utf8Encode(char32_t ch) {
  std::string out;
  AppendUtf8(out, ch);
  return out;
}

bool Utf8Decode(std::string_view utf8, size_t& offset, char32_t& ch) {
  const auto lead = static_cast<unsigned char>(utf8[offset]);
  int extra = 0;
  if (lead < 0x80) {
    ch = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    ch = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    ch = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    ch = lead & 0x07;
  } else {
    return false;
  }
  if (offset + extra >= utf8.size() && extra > 0) return false;
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(utf8[offset + k]);
    if ((next & 0xC0) != 0x80) return false;
    ch = (ch << 6) | (next & 0x3F);
  }
  // An overlong form (a character spelled with more bytes than it needs) is no UTF-8.
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (ch < kSmallest[extra]) return false;
  offset += extra + 1;
  return true;
}

bool Utf8ToCp437(std::string_view utf8, std::string& out, size_t& bad_offset) {
  out.clear();
  size_t i = 0;
  while (i < utf8.size()) {
    const size_t start = i;
    char32_t ch = 0;
    const auto code = Utf8Decode(utf8, i, ch) ? Cp437FromUnicode(ch) : std::nullopt;
    if (!code) {
      bad_offset = start;
      return false;
    }
    out += static_cast<char>(*code);
  }
  return true;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);  // most text is ASCII, the rest two bytes or three
  for (char c : cp437) AppendUtf8(out, TrueGlyph(static_cast<unsigned char>(c)));
  return out;
}

unsigned char Cp437Capital(unsigned char code) {
  return kByteTables.capital[code];
}

unsigned char Cp437SearchFold(unsigned char code) {
  return kByteTables.fold[code];
}

}  // namespace unitprof
