// Keys as the DOS key read gives them ("", one character, or code 0 and the scan code),
// from what ncurses decodes of the terminal's input.
#pragma once

#include <map>
#include <string>

namespace unitprof {

class TerminalKeys {
 public:
  // Teaches ncurses the sequences that common terminals send but their terminfo entries may
  // lack (xterm, rxvt, tmux and screen forms of Home, End, Ctrl+End, ...). Call once the
  // terminal is set up (newterm).
  void Bind();
  // The key for an ncurses key code ("" for a key the DOS keyboard has no code for).
  std::string ForKeyCode(int code) const;
  // The key for a typed character, decoded from the locale's character set (UTF-8 or
  // another): TypedKey.
  static std::string ForCharacter(char32_t ch);

 private:
  std::map<int, unsigned char> scans_;  // key codes ncurses assigns at run time
};

}  // namespace unitprof
