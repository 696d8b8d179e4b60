// The stand-ins' shared start: context file, terminal check, the title lines.
#include "standin_common.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace unitprof::standin {

std::unique_ptr<TerminalBackend> StartStandin(const char* program, SuiteContext& context) {
  const char* path = std::getenv("SUITE_CONTEXT");
  if (path == nullptr || *path == '\0') {
    std::fprintf(stderr, "%s: SUITE_CONTEXT is not set; run ./demo to start the demo suite.\n",
                 program);
    return nullptr;
  }
  std::string error;
  if (!LoadSuiteContext(path, context, error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return nullptr;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "%s: must be started on a terminal (stdin and stdout).\n", program);
    return nullptr;
  }
  auto terminal = TerminalBackend::Start(error);
  if (!terminal) std::fprintf(stderr, "%s: %s\n", program, error.c_str());
  return terminal;
}

void WriteCentred(Console& console, int row, const std::string& text, int fg) {
  const int length = static_cast<int>(std::min<size_t>(text.size(), 80));
  console.SetColor(fg, 0);
  console.MoveCursor(row, std::max(1, 41 - (length + 1) / 2));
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
