// The field editor's checks shared by its property test and its fuzz target: a patterned
// screen that shows every cell an edit writes, a backend that looks at each key wait, and
// what the keys and the returned text must be.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "frame/console.h"
#include "frame/headless_backend.h"
#include "frame/keys.h"
#include "screen/field_editor.h"

namespace unitprof::testing {

// The colours and character of the patterned screen an edit starts on.
constexpr int kPatternFg = 2;
constexpr int kPatternBg = 5;
inline unsigned char PatternChar(int row, int column) {
  return static_cast<unsigned char>('a' + (row * 7 + column) % 26);
}

// Fills the whole screen with the pattern, so that any cell an edit writes shows.
inline void FillPattern(Console& console) {
  console.SetColor(kPatternFg, kPatternBg);
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= ScreenBuffer::kColumns; ++column) {
      line += static_cast<char>(PatternChar(row, column));
    }
    console.MoveCursor(row, 1);
    console.Write(line);
  }
  console.MoveCursor(1, 1);
}

inline bool IsPatternCell(const ScreenBuffer& screen, int row, int column) {
  return screen.At(row, column) == Cell{PatternChar(row, column), static_cast<uint8_t>(kPatternFg),
                                        static_cast<uint8_t>(kPatternBg)};
}

// The first cell (row, column) an edit wrote on the patterned screen outside its field, the
// field's markers and the message it blanked, or {0, 0}; `given` holds the settings it was
// called with, `done` the settings as it left them.
inline std::pair<int, int> CellWrittenOutsideField(const ScreenBuffer& screen,
                                                   const EditParams& given,
                                                   const EditParams& done) {
  const int first = done.FieldStyle == 1 ? done.Column - 1 : done.Column;
  const int last = done.FieldStyle == 1 ? done.Column + done.Width : done.Column + done.Width - 1;
  const int message_length =
      given.MessagePending >= 1 ? static_cast<int>(given.MessageText.size()) : 0;
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    for (int column = 1; column <= ScreenBuffer::kColumns; ++column) {
      const bool in_field = row == done.Row && column >= first && column <= last;
      const bool in_message = row == done.MessageRow && column >= done.MessageColumn &&
                              column < done.MessageColumn + message_length;
      if (!in_field && !in_message && !IsPatternCell(screen, row, column)) return {row, column};
    }
  }
  return {0, 0};
}

// The headless backend, with a look at the editor's state each time it waits for a key.
class WatchedBackend : public HeadlessBackend {
 public:
  std::function<void()> on_wait;
  std::string ReadKey(int timeout_ms) override {
    if (timeout_ms < 0 && on_wait) on_wait();
    return HeadlessBackend::ReadKey(timeout_ms);
  }
};

// The coding of a key that is not typed, or nothing for a typed character.
inline std::string CodeOf(const std::string& key) {
  if (IsExtendedKey(key)) return key.substr(1);
  const char c = key[0];
  if (c == '\r' || c == '\n' || c == '\b' || c == '\x1b' || c == '\t') return key;
  return "";
}

// Whether a key ends every edit it reaches, whatever the text and the cursor.
inline bool AlwaysEnds(const std::string& code, const EditParams& p) {
  if (code.empty()) return false;
  if (p.ExitKeys.find(code[0]) != std::string::npos || code == "\r") return true;
  return p.NavigationKeys == 1 && std::string("GHP\x0f\t").find(code[0]) != std::string::npos;
}

// A returned amount is whole hundredths: an optional minus, then digits without a leading
// zero (zero is the empty text).
inline bool IsAmountText(const std::string& text) {
  const size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
  if (text.size() > digits && text[digits] == '0') return false;
  for (size_t i = digits; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace unitprof::testing
