// F2 on the review screen: the unit's history of saves in a box over the screen.
#pragma once

#include <string>
#include <vector>

#include "frame/program.h"
#include "profiles/profile_history.h"

namespace unitprof {

// The box's lines for unit r's entries (given in file order): one per changed field,
// newest first, each 77 characters (a mark column and the text), code page 437. The mark is
// "*" for a save whose change never reached the record file.
std::vector<std::string> HistoryBoxLines(const std::vector<TracedEntry>& entries);

// Shows unit r's history of saves, newest first, in a box over rows 2 to 21; the arrow
// keys, PgUp, PgDn, Home and End scroll it, Esc (or F2) closes it, and the screen is then
// as it was (F1 meanwhile shows the box's keys). Nothing it reads goes to the error trap: a history
// that cannot be read says so in the box.
void HistoryBox(Program& program, int r);

}  // namespace unitprof
