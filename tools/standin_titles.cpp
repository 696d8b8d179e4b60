// The stand-ins' title lines, centred by the profile menu's rule, and the stand-in main menu.
#include "standin_titles.h"

#include <algorithm>

namespace unitprof::standin {

void WriteCentred(Console& console, int row, const std::string& text, int fg, int bg) {
  const int length = static_cast<int>(std::min<size_t>(text.size(), 80));
  console.SetColor(fg, bg);
  console.MoveCursor(row, std::max(1, 42 - (length + 1) / 2));
  console.Write(text.substr(0, length));
}

void DrawTitleLines(Console& console, const SuiteContext& context) {
  console.SetColor(7, 0);
  console.Clear();
  console.HideCursor();
  WriteCentred(console, 3, context.TitleLine1, context.ColorHeading);
  WriteCentred(console, 4, context.TitleLine2, context.ColorHeading);
}

void DrawMainMenu(Console& console, const SuiteContext& context) {
  DrawTitleLines(console, context);
  // ColorTitle is a dark colour meant for a band behind it, as the profile menu draws its
  // title on the frame's colour; on black it would hardly show.
  WriteCentred(console, 8, " Main Menu ", context.ColorTitle, context.ColorFrame);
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

}  // namespace unitprof::standin
