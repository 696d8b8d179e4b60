// The unit finder, opened from the number entry of the review screen: a search line, the
// listed units that hold its words, and Enter to open one of them.
#pragma once

#include <string>
#include <vector>

#include "frame/program.h"
#include "profiles/unit_search.h"

namespace unitprof {

// Line 3240: every listed unit as the finder searches it, in UnitNumbers order: one per
// identifier (the later position of one listed twice, as typing it opens), none for an empty
// entry. Reads the occupant file and the profile file and writes nothing; their errors go to
// the error trap as every read does.
std::vector<SearchUnit> ReadFinderUnits(Program& program);

// Lines 3240 and 3250: the finder's screen, starting with `search`. Returns the position r of
// the unit chosen with Enter, with the screen's colours as the number entry leaves them when
// it finds r; 0 for Esc.
int UnitFinder(Program& program, const std::string& search);

}  // namespace unitprof
