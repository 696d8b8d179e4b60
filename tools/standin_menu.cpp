// MENU.EXE of the demo suite: a minimal main menu that starts unitprof or leaves the suite.
#include <unistd.h>

#include "standin_common.h"

namespace {

using unitprof::Console;
using unitprof::SuiteContext;

void DrawMenu(Console& console, const SuiteContext& context) {
  unitprof::standin::DrawTitleLines(console, context);
  unitprof::standin::WriteCentred(console, 8, " Main Menu ", context.ColorTitle);
  console.SetColor(context.ColorItem, 0);
  console.MoveCursor(11, 28);
  console.Write("  P - " + context.UnitNoun + " profiles");
  console.SetColor(context.ColorLabel, 0);
  console.MoveCursor(13, 28);
  console.Write("Esc - Leave the suite");
  console.SetColor(context.ColorText, 0);
  console.MoveCursor(17, 28);
  console.Write("Press P or Esc.");
}

}  // namespace

int main() {
  // The suite starts afresh here: descriptors that earlier programs left open (their shared
  // channels) are not this menu's, and each program opens its own from the context, so
  // they are let go instead of piling up on every round through the suite.
  close_range(3, ~0U, 0);

  SuiteContext context;
  auto terminal = unitprof::standin::StartStandin("MENU.EXE", context);
  if (!terminal) return 2;
  Console console(*terminal);
  unitprof::standin::RememberError trap;
  console.InstallErrorHandler(&trap);
  for (;;) {
    DrawMenu(console, context);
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
