// The stand-ins' title lines, centred by the profile menu's rule.
#include "standin_titles.h"

#include <algorithm>

namespace unitprof::standin {

void WriteCentred(Console& console, int row, const std::string& text, int fg) {
  const int length = static_cast<int>(std::min<size_t>(text.size(), 80));
  console.SetColor(fg, 0);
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

}  // namespace unitprof::standin
