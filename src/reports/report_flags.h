// The report's field marks: which of the seven profile fields the print run prints.
#pragma once

#include <array>
#include <string>

namespace unitprof {

// Flags 1..7 (entry 0 unused), each "Y" or "N" as the selection screen left it; a flag
// counts as selected only when it is exactly "Y". They live from the opening of the
// selection screen to the end of the print run it leads to.
using ReportFlags = std::array<std::string, 8>;

}  // namespace unitprof
