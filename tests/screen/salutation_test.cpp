// The salutation builder on the codes the suite keeps with its names.
#include "screen/salutation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace unitprof {
namespace {

TEST(Salutation, BuildsTitlesAndInitials) {
  struct Case {
    std::string code, title, initials, salutation;
  };
  const std::vector<Case> cases = {
      {"1JD", "Mr. ", "J.D. ", "Mr. J.D. "},
      {"12JD", "Mr. and Mrs. ", "J.D. ", "Mr. and Mrs. J.D. "},
      {"21", "Mrs. and Mr. ", "", "Mrs. and Mr. "},
      {"5", "Fam. ", "", "Fam. "},
      {"4", "Dr. ", "", "Dr. "},
      {"3 4", "Ms. ", "", "Ms. "},
      {"", "", "", ""},
      {"6", "", "", ""},
      {"0", "", "", ""},
      {"jd", "", "", ""},
      {"6JD", "", "J.D. ", "J.D. "},
      {"1jd", "Mr. ", "", "Mr. "},
      {"JD", "J.", "J.D. ", "J.D. "},
      {"31A", "Ms. and Mr. ", "A. ", "Ms. and Mr. A. "},
      {"1J D", "Mr. ", "J.D. ", "Mr. J.D. "},
  };
  for (const Case& c : cases) {
    std::string title = "x", initials = "x", salutation = "x";
    BuildSalutation(title, initials, salutation, c.code);
    EXPECT_EQ(title, c.title) << '"' << c.code << '"';
    EXPECT_EQ(initials, c.initials) << '"' << c.code << '"';
    EXPECT_EQ(salutation, c.salutation) << '"' << c.code << '"';
  }
}

}  // namespace
}  // namespace unitprof
