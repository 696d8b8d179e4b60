// Start-up and the menu loop: the program's one entry after the platform is up.
#pragma once

#include "frame/program.h"

namespace unitprof {

// Installs the error trap, loads the captions, opens the profile file and runs the
// profile menu for good: the program leaves only by a hand-off.
[[noreturn]] void RunProgram(Program& program);

}  // namespace unitprof
