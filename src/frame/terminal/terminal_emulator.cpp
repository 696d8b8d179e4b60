// The emulators known to carry out the sequences that not every terminal of their TERM does.
#include "frame/terminal/terminal_emulator.h"

#include <cstdlib>

namespace unitprof {

bool RepeatKnownFromEnvironment(const std::string& term) {
  if (std::getenv("STY") != nullptr) return false;
  if (std::getenv("TMUX") != nullptr) return true;
  return std::getenv("XTERM_VERSION") != nullptr && term.rfind("xterm", 0) == 0;
}

bool RepeatKnownFromName(std::string_view version) {
  // As each names itself: "XTerm(388)", "tmux 3.3a", "kitty(0.26.5)", "foot(1.13.1)".
  for (const std::string_view known : {"XTerm(", "tmux ", "kitty(", "foot("}) {
    if (version.substr(0, known.size()) == known) return true;
  }
  return false;
}

}  // namespace unitprof
