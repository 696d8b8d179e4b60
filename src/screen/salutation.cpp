// Building titles and initials from a salutation code.
#include "screen/salutation.h"

#include <array>

namespace unitprof {
namespace {

// A title digit minus '1' is the index, so '4' picks "Dr. ". Each entry ends in a blank, which
// BuildSalutation relies on when it adds its closing blank.
constexpr std::array<const char*, 5> kTitles = {"Mr. ", "Mrs. ", "Ms. ", "Dr. ", "Fam. "};

bool IsTitleDigit(char c) {
  return c >= '1' && c <= '5';
}

}  // namespace

void BuildSalutation(std::string& TitleText, std::string& InitialsText, std::string& SalutationText,
                     const std::string& SalutationCode) {
  // SalutationCode is read after these clears, so it must not be the same string as an output.
  TitleText.clear();
  InitialsText.clear();
  SalutationText.clear();
  for (std::size_t i = 1; i <= SalutationCode.size(); ++i) {
    const char c = SalutationCode[i - 1];
    if (i <= 2) {
      if (IsTitleDigit(c)) {
        SalutationText += kTitles[c - '1'];
        if (i == 1 && SalutationCode.size() >= 2 && IsTitleDigit(SalutationCode[1]))
          SalutationText += "and ";
      }
      // The copy comes before this position's letter is added, so code "1A" gives the title "Mr.
      // ".
      TitleText = SalutationText;
    }
    if (c >= 'A' && c <= 'Z') {
      SalutationText += c;
      SalutationText += '.';
      InitialsText += c;
      InitialsText += '.';
    }
  }
  if (SalutationText.empty() || SalutationText.back() != ' ') {
    SalutationText += ' ';
    InitialsText += ' ';
  }
  // An empty code has just been given a lone blank, which goes again here.
  if (SalutationText == " ") {
    SalutationText.clear();
    InitialsText.clear();
  }
}

}  // namespace unitprof
