// MENU.EXE of the demo suite: a minimal main menu that starts unitprof or leaves the suite.
#include <unistd.h>

#include "standin_common.h"

int main() {
  // The suite starts afresh here: descriptors that earlier programs left open (their shared
  // channels) are not this menu's, and each program opens its own from the context, so
  // they are let go instead of piling up on every round through the suite.
  close_range(3, ~0U, 0);

  unitprof::SuiteContext context;
  auto terminal = unitprof::standin::StartStandin("MENU.EXE", context);
  if (!terminal) return 2;
  unitprof::Console console(*terminal);
  unitprof::standin::RememberError trap;
  console.InstallErrorHandler(&trap);
  for (;;) {
    unitprof::standin::DrawMainMenu(console, context);
    const std::string key = console.WaitKey();
    if (key == "\x1b") return 0;  // the terminal is restored as the backend goes
    if (key != "p" && key != "P") continue;
    trap.last_error = 0;
    console.HandOff("unitprof");
    // Still here: the hand-off failed.
    console.SetColor(0, context.ColorAccentBack);
    console.MoveCursor(25, 10);
    console.Write(" Cannot start unitprof (error " + std::to_string(trap.last_error) +
                  "); press a key. ");
    console.WaitKey();
  }
}
