// Who is assigned to a unit: the occupant record's name and salutation, or nobody.
#include "profiles/assignment.h"

#include "frame/line_numbers.h"
#include "screen/salutation.h"

namespace unitprof {

const std::string& OccupantField(const SuiteContext& context, int i) {
  static const std::string kNone;
  return i < static_cast<int>(context.OccupantFields.size()) ? context.OccupantFields[i] : kNone;
}

bool IsAssigned(const SuiteContext& context) {
  return OccupantField(context, 1) != std::string(15, ' ');
}

std::string NobodyAssignedText(const SuiteContext& context) {
  return "No " + context.OccupantNoun + " is assigned to this " + context.UnitNoun + ".";
}

std::string SalutationAndName(Program& program) {
  const SuiteContext& context = program.context;
  std::string title_text, initials_text, salutation_text;
  {
    LineScope line(program.console, lines::kBuildSalutation);
    BuildSalutation(title_text, initials_text, salutation_text, OccupantField(context, 2));
  }
  return salutation_text + OccupantField(context, 1);
}

}  // namespace unitprof
