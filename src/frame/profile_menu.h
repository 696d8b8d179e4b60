// The profile menu, the dispatch of its four choices, and the hand-offs to the suite's
// other programs.
#pragma once

#include "frame/program.h"

namespace unitprof {

// One pass of the profile menu: resets the shared editing and menu fields, draws the
// title lines and the menu, takes the choice and runs the chosen screen. Returns when
// that screen has ended; the caller shows the menu again.
void ProfileMenu(Program& program);

// Line 5060: closes the record file and starts MENU.EXE in place of this program.
void HandOffToMenu(Program& program);
// Line 5070: closes the record file and starts START.EXE, which restarts the suite.
void HandOffToRestart(Program& program);

// The calls of the shared screen routines, each under its own line: MenuSelector under
// line 9440, FieldEditor under line 6000 with the suite's cursor shapes.
void RunMenuSelector(Program& program);
void RunFieldEditor(Program& program);

}  // namespace unitprof
