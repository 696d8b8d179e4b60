// The terminfo capabilities the terminal backend draws with, read once from the entry in use.
#pragma once

#include <array>
#include <string>

namespace unitprof {

// Strings are "" when the terminal lacks them; parameterised ones are terminfo templates for
// FormatCap. Names are the terminfo short names.
struct TerminalCaps {
  std::string name;  // the terminfo entry
  // Cursor movement.
  std::string cup, hpa, vpa, cuf, cub, cuf1, cub1, cud1, cuu1, cr, home;
  // Drawing.
  std::string clr, el, ech, rep, sgr0, bold, rev, setaf, setab, smacs, rmacs, enacs, rmam, smam;
  // Scrolling: the scroll region, one line up at its bottom, n lines up; deleting and
  // inserting one line or n lines at the cursor's row.
  std::string csr, ind, indn, dl1, dl, il1, il;
  // Cursor visibility and shape (Ss takes the DECSCUSR style number).
  std::string civis, cnorm, ss, se;
  // Modes: alternate screen, keypad transmit; the bell.
  std::string smcup, rmcup, smkx, rmkx, bel;
  int colors = 0;
  bool am = false;    // text wraps at the right margin
  bool xenl = false;  // ... only with the next character (no scroll at the bottom-right)
  bool bce = false;   // erasing fills with the current background
  // The terminal's character for each VT100 line-drawing character (0: none), from acsc.
  std::array<char, 128> acs{};
};

// Reads the capabilities of the terminfo entry ncurses has set up (newterm or setupterm).
TerminalCaps ReadTerminalCaps(const std::string& name);

// Reads the capabilities of terminfo entry `name` without a terminal (for tests and tools);
// false when the machine has no such entry.
bool LoadTerminalCaps(const std::string& name, TerminalCaps& caps);

// A multiplexer erases and scrolls in the current background or not, whatever the entry in
// use says. tmux does, though the screen and tmux entries it gives its panes do not say so:
// inside tmux (TMUX set, and not GNU screen's STY), such an entry gets `bce`. GNU screen
// does only when set up to (`defbce on`), with its "-bce" entries: under screen (STY set),
// any other entry loses `bce` (xterm-256color, which users set in ~/.screenrc).
void TakeMultiplexerBackgroundErase(TerminalCaps& caps);

// The template `cap` with its parameters filled in and any padding ("$<5>") left out.
std::string FormatCap(const std::string& cap, int p1, int p2 = 0);

}  // namespace unitprof
