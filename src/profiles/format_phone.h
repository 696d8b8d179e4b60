// The 13-character phone layout of the review screen and the report.
#pragma once

#include <string>

namespace unitprof {

// "(" + three + ")" + three + "-" + four: a shorter number gets blanks in front up to ten
// characters; a longer one keeps its first six and its last four.
std::string FormatPhone(std::string phone);

}  // namespace unitprof
