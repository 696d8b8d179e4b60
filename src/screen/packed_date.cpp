// Packing and unpacking the suite's 3-byte dates.
#include "screen/packed_date.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace unitprof {
namespace {

// More digits than any date piece has: the number is held here.
constexpr long long kMaxWhole = 1'000'000'000;

int ByteAt(const std::string& text, std::size_t index) {
  return index < text.size() ? static_cast<unsigned char>(text[index]) : 0;
}

std::string TwoDigits(int number) {
  std::string digits = std::to_string(std::abs(number));
  return digits.size() < 2 ? "0" + digits : digits;
}

// Reads a number the way the suite's date fields were always read: blanks are skipped, a
// sign may lead, reading stops at the first character that cannot go on the number, no
// digits count 0, and the value is rounded to the nearest whole number, a half to the even.
// The rounding is done on the digits themselves: exact, and without the maths library.
int ReadNumber(std::string_view piece) {
  std::string kept;
  for (char c : piece)
    if (c != ' ') kept += c;
  std::size_t at = 0;
  int sign = 1;
  if (at < kept.size() && (kept[at] == '+' || kept[at] == '-')) sign = kept[at++] == '-' ? -1 : 1;
  const auto is_digit = [&](std::size_t i) {
    return i < kept.size() && kept[i] >= '0' && kept[i] <= '9';
  };
  long long whole = 0;
  for (; is_digit(at); ++at) whole = std::min(whole * 10 + (kept[at] - '0'), kMaxWhole);
  if (at < kept.size() && kept[at] == '.') {
    ++at;
    const int first = is_digit(at) ? kept[at++] - '0' : 0;
    bool beyond_half = false;  // a digit other than 0 after the first
    for (; is_digit(at); ++at) beyond_half |= kept[at] != '0';
    if (first > 5 || (first == 5 && (beyond_half || whole % 2 == 1))) ++whole;
  }
  return static_cast<int>(sign * whole);
}

std::string_view Piece(const std::string& text, std::size_t from, std::size_t count) {
  if (from >= text.size()) return {};
  return std::string_view(text).substr(from, count);
}

}  // namespace

void UnpackDate(std::string& date) {
  if (date <= "   ") {
    date = std::string(10, ' ');
    return;
  }
  const int year = ByteAt(date, 0) + 15;
  const int month = ByteAt(date, 1) - 64;
  const int day = ByteAt(date, date.size() - 1) - 64;
  date = TwoDigits(month) + "-" + TwoDigits(day) + "-19" + std::to_string(year);
}

void PackDate(std::string& date) {
  if (date.empty() || date == std::string(10, ' ')) {
    date = "   ";
    return;
  }
  const int month = ReadNumber(Piece(date, 0, 2));
  const int day = ReadNumber(Piece(date, 3, 2));
  const int year = ReadNumber(Piece(date, date.size() < 2 ? 0 : date.size() - 2, 2));
  date = {static_cast<char>(year - 15), static_cast<char>(month + 64), static_cast<char>(day + 64)};
}

}  // namespace unitprof
