// What is known of the emulator the program draws in, beyond what its terminfo entry says:
// an entry names what a family of terminals may do, and a terminal that takes xterm's TERM
// need not carry out all of xterm's sequences (mosh's emulator has no REP).
#pragma once

#include <string>
#include <string_view>

namespace unitprof {

// Whether the terminal is known by its own variables to carry out the repeat sequence (REP,
// ESC [ n b): xterm (XTERM_VERSION, with an xterm entry) and tmux (TMUX). Neither counts
// where GNU screen's STY says that screen may stand in between (screen has no REP): there
// the terminal is asked.
bool RepeatKnownFromEnvironment(const std::string& term);

// Whether the name and version a terminal gave (its XTVERSION answer, "XTerm(388)") are
// those of one that carries out REP: xterm, tmux, kitty, foot.
bool RepeatKnownFromName(std::string_view version);

}  // namespace unitprof
