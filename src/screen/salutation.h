// The salutation builder: courtesy titles and initials from the suite's salutation code.
#pragma once

#include <string>

namespace unitprof {

// Title digits 1-5 at positions 1 and 2 give "Mr. ", "Mrs. ", "Ms. ", "Dr. ", "Fam. " (two of
// them joined by "and "); every capital letter gives an initial with a full stop. All three
// outputs are emptied first. SalutationText is titles and initials, ending in one blank, or
// empty when there is neither; InitialsText the initials alone, likewise; TitleText what
// SalutationText held after position 2.
void BuildSalutation(std::string& TitleText, std::string& InitialsText, std::string& SalutationText,
                     const std::string& SalutationCode);

}  // namespace unitprof
