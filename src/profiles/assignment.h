// Who is assigned to a unit, from the occupant record last read, as the review screen and
// the unit finder show it.
#pragma once

#include <string>

#include "frame/program.h"

namespace unitprof {

// Field `i` of the occupant record last read; "" when the suite's layout has no such field.
const std::string& OccupantField(const SuiteContext& context, int i);
// Whether the record names someone: its name is not 15 blanks.
bool IsAssigned(const SuiteContext& context);
// "No " + OccupantNoun + " is assigned to this " + UnitNoun + ".".
std::string NobodyAssignedText(const SuiteContext& context);
// The salutation built from the record's salutation code (under line 2560), followed by the
// name, as row 6 of the review screen shows them.
std::string SalutationAndName(Program& program);

}  // namespace unitprof
