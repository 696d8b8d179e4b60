// The suite's 3-byte packed dates and their display form MM-DD-19YY.
#pragma once

#include <string>

namespace unitprof {

// A packed date: year - 15, month + 64, day + 64, one byte each; three blanks when unset.
// Replaces `date` by its display form, or by ten blanks when it sorts at or below three
// blanks (an unset date, an empty field, or a year byte below 32). Nothing is validated.
void UnpackDate(std::string& date);

// Replaces the display form MM-DD-19YY (or MM-DD-YY) by its packed date; empty text or ten
// blanks give three blanks. Nothing is validated: a year below 15 gives a byte below 0.
void PackDate(std::string& date);

}  // namespace unitprof
