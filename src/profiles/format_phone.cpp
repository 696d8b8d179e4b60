// Laying out a phone number in parentheses and hyphen.
#include "profiles/format_phone.h"

namespace unitprof {

std::string FormatPhone(std::string phone) {
  if (phone.size() < 10) phone.insert(0, 10 - phone.size(), ' ');
  return "(" + phone.substr(0, 3) + ")" + phone.substr(3, 3) + "-" + phone.substr(phone.size() - 4);
}

}  // namespace unitprof
