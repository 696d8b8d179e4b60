// The review screen: look a unit up by its number, see who is assigned to it, edit its
// seven profile fields and save them.
#pragma once

#include "frame/program.h"

namespace unitprof {

// Choice 1 of the profile menu, lines 3190 to 3330. Returns when the screen is done (Esc,
// or F10 after the profile is written); the caller shows the menu again.
void ReviewScreen(Program& program);

}  // namespace unitprof
