// Packed dates: unpacking the suite's 3-byte dates and packing display texts back.
#include "screen/packed_date.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace unitprof {
namespace {

std::string Bytes(std::initializer_list<int> codes) {
  std::string bytes;
  for (int code : codes) bytes += static_cast<char>(code);
  return bytes;
}

TEST(PackedDate, Unpacks) {
  struct Case {
    std::string packed;
    std::string shown;
  };
  const std::string blank10(10, ' ');
  const std::vector<Case> cases = {
      {"MDG", "04-07-1992"},
      {"   ", blank10},
      {"", blank10},
      {" ", blank10},
      {"  ", blank10},
      {Bytes({0, 0, 0}), blank10},
      {Bytes({31, 65, 65}), blank10},       // 1946 sorts below three blanks
      {Bytes({32, 65, 65}), "01-01-1947"},  // 1947 is the first year shown
      {Bytes({77, 65, 69}), "01-05-1992"},
      {Bytes({85, 76, 95}), "12-31-19100"},  // a year byte past 84 shows three digits
      {Bytes({84, 60, 60}), "04-04-1999"},   // below 64: the difference without its sign
      {Bytes({84, 76, 95}), "12-31-1999"},
  };
  for (const Case& c : cases) {
    std::string date = c.packed;
    UnpackDate(date);
    EXPECT_EQ(date, c.shown) << '"' << c.packed << '"';
  }
}

TEST(PackedDate, Packs) {
  struct Case {
    std::string shown;
    std::string packed;
  };
  const std::vector<Case> cases = {
      {"04-07-1992", "MDG"},
      {"12-31-99", Bytes({84, 76, 95})},
      {"12-31-1999", Bytes({84, 76, 95})},
      {std::string(10, ' '), "   "},
      {"", "   "},
      {" 4- 7-1992", "MDG"},  // blanks are skipped inside a piece
      {"4x-7y-92", "MDG"},    // reading stops at what cannot go on the number
      {"01-01-15", Bytes({0, 65, 65})},
      // A piece is rounded to the nearest whole number, a half to the even one.
      {".5-.6-1992", "M@A"},
      {"1.-2.-92", "MAB"},
  };
  for (const Case& c : cases) {
    std::string date = c.shown;
    PackDate(date);
    EXPECT_EQ(date, c.packed) << '"' << c.shown << '"';
  }
}

TEST(PackedDate, RoundTripsEveryDateOfTheCentury) {
  for (int year = 47; year <= 99; ++year)
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= 31; ++day) {
        std::string date = Bytes({year - 15, month + 64, day + 64});
        const std::string packed = date;
        UnpackDate(date);
        PackDate(date);
        ASSERT_EQ(date, packed) << year << "-" << month << "-" << day;
      }
}

}  // namespace
}  // namespace unitprof
