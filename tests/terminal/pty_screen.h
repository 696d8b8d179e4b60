// The screen of a program on a PtyProgram as a terminal shows it, fed from the program's
// output, and waits on it against a deadline.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "pty_program.h"
#include "vt_screen.h"

namespace unitprof::testing {

class PtyScreen {
 public:
  explicit PtyScreen(PtyProgram& program) : program_(program) {}

  // The 25 rows, each ended by '\n'; a character beyond ASCII shows as '?'.
  std::string Text() {
    Feed();
    std::string text;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const char32_t ch = vt_.At(row, column).ch;
        text += ch < 0x80 ? static_cast<char>(ch) : '?';
      }
      text += '\n';
    }
    return text;
  }
  bool Shows(const std::string& text) { return Text().find(text) != std::string::npos; }
  int CursorRow() {
    Feed();
    return vt_.CursorRow();
  }

  // Reads the output until `done` holds, for `seconds` at most; false when they pass first.
  template <class Done>
  bool WaitUntil(Done done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      program_.Drain(10);
    }
    return true;
  }
  // Until the screen shows `text`.
  bool WaitFor(const std::string& text, double seconds = 10) {
    return WaitUntil([&] { return Shows(text); }, seconds);
  }
  // Until the cursor shows on the row of `text`. A field's edit drops the keys typed before
  // it began, and shows the cursor only after that.
  bool WaitForCursorOn(const std::string& text, double seconds = 10) {
    return WaitUntil(
        [&] {
          const std::string screen = Text();
          const size_t at = screen.find(text);
          return at != std::string::npos && vt_.CursorVisible() &&
                 vt_.CursorRow() == 1 + static_cast<int>(at / 81);  // 80 cells and a '\n'
        },
        seconds);
  }

 private:
  void Feed() {
    const std::string& output = program_.Output();
    vt_.Feed(std::string_view(output).substr(fed_));
    fed_ = output.size();
  }

  PtyProgram& program_;
  VtScreen vt_{25, 80};
  size_t fed_ = 0;
};

}  // namespace unitprof::testing
