// Code page 437 glyphs and the UTF-8 conversion of the context file.
#include "frame/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace unitprof {
namespace {

TEST(Cp437, EveryByteHasItsOwnGlyphBut0And255ShowBlank) {
  std::set<char32_t> seen;
  for (int code = 1; code < 255; ++code) {
    EXPECT_TRUE(seen.insert(Cp437Glyph(static_cast<unsigned char>(code))).second) << code;
  }
  EXPECT_EQ(Cp437Glyph(0), U' ');
  EXPECT_EQ(Cp437Glyph(255), U' ');
  const std::vector<std::pair<int, char32_t>> known = {
      {17, U'◄'},  {24, U'↑'},  {25, U'↓'},   {127, U'⌂'}, {176, U'░'}, {182, U'╢'},
      {199, U'╟'}, {205, U'═'}, {214, U'╓'},  {219, U'█'}, {220, U'▄'}, {221, U'▌'},
      {222, U'▐'}, {254, U'■'}, {0x80, U'Ç'}, {0xE1, U'ß'}};
  for (const auto& [code, glyph] : known) {
    EXPECT_EQ(Cp437Glyph(static_cast<unsigned char>(code)), glyph) << code;
  }
}

TEST(Cp437, Utf8RoundTripsEveryByte) {
  std::string all;
  for (int code = 1; code < 256; ++code) all += static_cast<char>(code);
  std::string back;
  size_t bad = 0;
  ASSERT_TRUE(Utf8ToCp437(Cp437ToUtf8(all), back, bad));
  EXPECT_EQ(back, all);
}

TEST(Cp437, RefusesWhatItCannotHoldAndSaysWhere) {
  const std::vector<std::pair<std::string, size_t>> cases = {
      {"ab\u20AC", 2},      // the euro sign is not in code page 437
      {"ok\xC3", 2},        // a sequence cut short
      {"=\xC0\x80", 1},     // an overlong NUL
      {"\xE0\x81\x81", 0},  // an overlong A
      {"x\xFFy", 1},        // not UTF-8 at all
      {"\xE2\x94", 0},      // cut short at the end
      {"a\xC3(", 1},        // a bad continuation byte
  };
  for (const auto& [text, offset] : cases) {
    std::string out;
    size_t bad = 99;
    EXPECT_FALSE(Utf8ToCp437(text, out, bad)) << text;
    EXPECT_EQ(bad, offset) << text;
  }
  std::string out;
  size_t bad = 0;
  ASSERT_TRUE(Utf8ToCp437("Müller ╟──╢", out, bad));
  EXPECT_EQ(out, "M\x81ller \xC7\xC4\xC4\xB6");
}

}  // namespace
}  // namespace unitprof
