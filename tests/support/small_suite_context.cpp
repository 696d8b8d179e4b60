// Test support: the small suite's context file.
#include "support/small_suite_context.h"

namespace unitprof::testing {

std::string SmallSuiteContext(const std::vector<std::string>& units, const std::string& folder) {
  std::string text =
      "AsOfDate=04-01-1996\n"
      "TitleLine1=Harbour View Estates\n"
      "TitleLine2=Property Management Suite\n"
      "OccupantNoun=Tenant\n"
      "UnitNoun=Flat\n"
      "TermNoun=Lease\n"
      "DataPath=" +
      folder +
      "DATA/\n"
      "EnterKeyName=Enter\n"
      "ColorAccentBack=2\n"
      "ColorFrame=3\n"
      "ColorHeading=10\n"
      "ColorLabel=11\n"
      "ColorText=15\n"
      "ColorTitle=1\n"
      "ColorNotice=12\n"
      "ColorItem=14\n"
      "ColorErrorBack=4\n"
      "CursorTopOverwrite=6\n"
      "CursorBottom=7\n"
      "CursorTopInsert=3\n"
      "OccupantFile=" +
      folder +
      "TENANTS.DAT\n"
      "OccupantLayout=15,6,30,30,30,4,10\n"
      "TermFile=" +
      folder +
      "LEASES.DAT\n"
      "TermLayout=3,3\n"
      "TermStartField=1\n"
      "TermEndField=2\n";
  text += "UnitCount=" + std::to_string(units.size()) + "\n";
  for (size_t i = 0; i < units.size(); ++i) {
    text += "UnitNumbers." + std::to_string(i + 1) + "=" + units[i] + "\n";
  }
  return text;
}

}  // namespace unitprof::testing
