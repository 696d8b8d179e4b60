// Fuzzes the small text forms of the screens and the report: packed dates both ways, the
// phone layout and the salutation builder, each against what its description promises.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "profiles/format_phone.h"
#include "screen/packed_date.h"
#include "screen/salutation.h"

namespace unitprof::fuzz {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string TwoDigits(int number) {
  return std::string{static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
}

// Any packed date unpacks to ten blanks or to digits and hyphens of the MM-DD-19YY shape;
// a date of the suite's years (1948-1999) packs back to the same three bytes.
void CheckUnpack(std::string_view packed) {
  std::string date(packed);
  UnpackDate(date);
  const std::string detail =
      "packed \"" + Escaped(packed) + "\" unpacked \"" + Escaped(date) + "\"";
  if (std::string(packed) <= "   ") {
    FUZZ_CHECK(date == std::string(10, ' '), detail);
    return;
  }
  FUZZ_CHECK(date.size() >= 10, detail);
  for (char c : date) FUZZ_CHECK(IsDigit(c) || c == '-', detail);
  const auto year = packed.empty() ? 0 : static_cast<unsigned char>(packed[0]);
  const auto month = packed.size() < 2 ? 0 : static_cast<unsigned char>(packed[1]);
  const auto day = packed.empty() ? 0 : static_cast<unsigned char>(packed.back());
  if (packed.size() == 3 && year >= 33 && year <= 84 && month >= 65 && month <= 76 && day >= 65 &&
      day <= 95) {
    FUZZ_CHECK(date == TwoDigits(month - 64) + "-" + TwoDigits(day - 64) + "-19" +
                           std::to_string(year + 15),
               detail);
    PackDate(date);
    FUZZ_CHECK(date == packed, detail + " packed again \"" + Escaped(date) + "\"");
  }
}

// Any text packs to three bytes; blanks and nothing pack to three blanks.
void CheckPack(std::string_view text) {
  std::string date(text);
  PackDate(date);
  const std::string detail = "text \"" + Escaped(text) + "\" packed \"" + Escaped(date) + "\"";
  FUZZ_CHECK(date.size() == 3, detail);
  if (text.empty() || text == std::string(10, ' ')) FUZZ_CHECK(date == "   ", detail);
}

// Always 13 characters: "(" three ")" three "-" four, from the number padded to ten places
// in front, or its first six and its last four.
void CheckPhone(std::string_view number) {
  const std::string shown = FormatPhone(std::string(number));
  const std::string detail = "number \"" + Escaped(number) + "\" shown \"" + Escaped(shown) + "\"";
  FUZZ_CHECK(shown.size() == 13, detail);
  std::string ten(number);
  if (ten.size() < 10) ten.insert(0, 10 - ten.size(), ' ');
  FUZZ_CHECK(
      shown == "(" + ten.substr(0, 3) + ")" + ten.substr(3, 3) + "-" + ten.substr(ten.size() - 4),
      detail);
}

// The salutation written out from its description: at each of the first two places a
// title digit gives its title (the first joined to a second by "and "); every capital
// anywhere gives "X."; one blank ends the texts unless they are empty. The title text
// holds what came before the initial of the second place.
void CheckSalutation(std::string_view code) {
  static const char* const kTitles[] = {"Mr. ", "Mrs. ", "Ms. ", "Dr. ", "Fam. "};
  auto is_title = [&](size_t i) { return i < code.size() && code[i] >= '1' && code[i] <= '5'; };
  std::string expected;  // titles and initials in the order of their places
  std::string titles_part;
  std::string initials;
  for (size_t i = 0; i < code.size(); ++i) {
    if (i < 2 && is_title(i)) {
      expected += kTitles[code[i] - '1'];
      if (i == 0 && is_title(1)) expected += "and ";
    }
    // The title text is taken after the title of each of the first two places, before
    // the initial there.
    if (i < 2) titles_part = expected;
    if (code[i] >= 'A' && code[i] <= 'Z') {
      expected += std::string{code[i], '.'};
      initials += std::string{code[i], '.'};
    }
  }
  // One blank ends both texts unless the salutation ends with one already (after a title
  // at the second place, "A1" gives the initials "A." without it); a lone blank is nothing.
  std::string expected_initials = initials;
  if (expected.empty() || expected.back() != ' ') {
    expected += ' ';
    expected_initials += ' ';
  }
  if (expected == " ") {
    expected.clear();
    expected_initials.clear();
  }

  std::string title = "old title";
  std::string initials_text = "old initials";
  std::string salutation = "old salutation";
  BuildSalutation(title, initials_text, salutation, std::string(code));
  const std::string detail = "code \"" + Escaped(code) + "\" gave \"" + Escaped(title) + "\" \"" +
                             Escaped(initials_text) + "\" \"" + Escaped(salutation) + "\"";
  FUZZ_CHECK(salutation == expected, detail);
  FUZZ_CHECK(initials_text == expected_initials, detail);
  FUZZ_CHECK(title == titles_part, detail);
}

}  // namespace
}  // namespace unitprof::fuzz

// The input: a packed date, a text to pack, a phone number and a salutation code, each
// with its length first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace unitprof::fuzz;
  InputReader input(data, size);
  CheckUnpack(input.Take(input.Between(0, 3) == 0 ? input.Byte() % 8 : 3));
  CheckPack(input.Sized());
  CheckPhone(input.Sized());
  CheckSalutation(input.Rest());
  return 0;
}
