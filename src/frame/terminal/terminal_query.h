// The questions the program puts to the terminal as it starts (does it take UTF-8, which
// emulator is it), answered within a short deadline, with the keys typed meanwhile kept.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

namespace unitprof {

struct TerminalQuestions {
  // "é" in UTF-8 at the line's start, then where is the cursor (ESC [ 6 n)? Column 2 means
  // that the terminal took the two bytes as one character.
  bool utf8 = false;
  // The terminal's name and version (XTVERSION, ESC [ > 0 q), followed by its device
  // attributes (ESC [ c), which nearly every terminal answers, and answers last: once they
  // are in, a terminal that has not named itself will not.
  bool version = false;
};

struct TerminalAnswers {
  int cursor_column = 0;    // of the cursor report; 0: none came
  bool named = false;       // the terminal gave its name and version
  std::string version;      // ... as it gave them: "XTerm(388)", "tmux 3.3a"
  bool attributes = false;  // the device attributes came
  std::string typed;        // the bytes typed meanwhile, in order
};

// How long the terminal is given for its answers.
inline constexpr int kAnswerDeadlineMs = 300;

// Sorts what the terminal sends while the questions wait into answers and typed bytes.
class AnswerReader {
 public:
  explicit AnswerReader(const TerminalQuestions& questions) : questions_(questions) {}
  // Takes the next bytes read; true once every answer asked for is in.
  bool Take(std::string_view bytes);
  // At the deadline or once done: what is left is typed, but for a piece of an answer.
  TerminalAnswers Finish();

 private:
  bool Done() const;
  // Takes what starts pending_ at `at`: an answer, a key's bytes, or nothing yet (false).
  bool TakeOne(size_t& at, bool at_deadline);

  TerminalQuestions questions_;
  TerminalAnswers answers_;
  std::string pending_;
};

// Puts `questions` to the terminal on `in_fd`/`out_fd` and waits for the answers until the
// deadline. The terminal is in `modes` before and after (it is to be armed with
// terminal_signals::Arm, so that a signal meanwhile restores it too).
TerminalAnswers AskTerminal(int in_fd, int out_fd, const termios& modes,
                            const TerminalQuestions& questions);

}  // namespace unitprof
