// The phone layout shown on the review screen and printed in the report.
#include "profiles/format_phone.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace unitprof {
namespace {

TEST(FormatPhone, LaysOutTenCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1234567890", "(123)456-7890"},     {"5551234", "(   )555-1234"},    {"", "(   )   -    "},
      {"12345678901234", "(123)456-1234"}, {"   5551234", "(   )555-1234"},
  };
  for (const auto& [phone, shown] : cases)
    EXPECT_EQ(FormatPhone(phone), shown) << '"' << phone << '"';
}

}  // namespace
}  // namespace unitprof
