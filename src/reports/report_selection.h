// Choice 2 of the profile menu: the Y/N selection of the fields the report prints.
#pragma once

#include "frame/program.h"

namespace unitprof {

// Lines 3810 and 3820: lists the seven captions with a Y/N mark each, all "NO" at first.
// F10 goes on to the printer preparation and the print run; Esc drops the marks. Either
// way the screen ends at the profile menu.
void ReportSelectionScreen(Program& program);

}  // namespace unitprof
