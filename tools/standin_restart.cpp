// START.EXE of the demo suite: restarts the suite by handing over to its main menu.
#include "standin_common.h"

int main() {
  unitprof::SuiteContext context;
  auto terminal = unitprof::standin::StartStandin("START.EXE", context);
  if (!terminal) return 2;
  unitprof::Console console(*terminal);
  unitprof::standin::RememberError trap;
  console.InstallErrorHandler(&trap);
  unitprof::standin::DrawTitleLines(console, context);
  unitprof::standin::WriteCentred(console, 12, "Restarting the suite...", context.ColorText);
  console.Pause(1);
  console.HandOff("MENU.EXE");
  // Still here: the hand-off failed.
  unitprof::standin::WriteCentred(
      console, 14, "Cannot start MENU.EXE (error " + std::to_string(trap.last_error) + ").",
      context.ColorItem);
  unitprof::standin::WriteCentred(console, 16, "Press a key to leave the suite.",
                                  context.ColorText);
  console.WaitKey();
  return 1;
}
