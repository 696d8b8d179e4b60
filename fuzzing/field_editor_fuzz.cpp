// Fuzzes the field editor's key stream in text and amount mode over any field settings:
// the text stays within Width and the cursor within the field at every key wait, the edit
// ends on the first key that always ends one, an amount comes back well formed, and nothing
// outside the field, its markers and its message is written.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/console.h"
#include "frame/headless_backend.h"
#include "frame/keys.h"
#include "frame/run_error.h"
#include "fuzz_check.h"
#include "fuzz_keys.h"
#include "screen/field_editor.h"
#include "screen/field_editor_checks.h"

namespace unitprof::fuzz {
namespace {

using testing::AlwaysEnds;
using testing::CellWrittenOutsideField;
using testing::CodeOf;
using testing::FillPattern;
using testing::IsAmountText;
using testing::WatchedBackend;

constexpr size_t kMaxKeys = 400;

std::string Digits(InputReader& input, size_t count) {
  std::string digits;
  for (size_t i = 0; i < count; ++i) digits += static_cast<char>('0' + input.Byte() % 10);
  return digits;
}

// The field's settings from the input, within what the program's callers pass.
EditParams Settings(InputReader& input) {
  EditParams p;
  p.InputMode = static_cast<int16_t>(input.Between(0, 1));
  p.FieldStyle = static_cast<int16_t>(input.Between(0, 3));
  p.Width = static_cast<int16_t>(input.Between(p.InputMode == 1 ? 4 : 1, 78));
  p.Row = static_cast<int16_t>(input.Between(1, 25));
  p.Column = static_cast<int16_t>(p.FieldStyle == 1 ? input.Between(2, 80 - p.Width)
                                                    : input.Between(1, 81 - p.Width));
  p.Justify = static_cast<int16_t>(input.Between(-1, 7));
  p.UpperCase = static_cast<int16_t>(input.Between(0, 1));
  p.NavigationKeys = static_cast<int16_t>(input.Between(0, 1));
  p.AutoExit = static_cast<int16_t>(input.Between(0, 1));
  p.EditFg = static_cast<int16_t>(input.Between(0, 31));
  p.EditBg = static_cast<int16_t>(input.Between(0, 15));
  p.DoneFg = static_cast<int16_t>(input.Between(0, 31));
  p.DoneBg = static_cast<int16_t>(input.Between(0, 15));
  p.CursorTopOverwrite = static_cast<int16_t>(input.Between(0, 31));
  p.CursorTopInsert = static_cast<int16_t>(input.Between(0, 31));
  p.CursorBottom = static_cast<int16_t>(input.Between(0, 31));
  const uint8_t exits = input.Byte();
  const char* const kExitCodes[] = {"\x1b", "D", "\n", "K", "\b", "S", "u", "a"};
  for (int bit = 0; bit < 8; ++bit)
    if (exits & (1 << bit)) p.ExitKeys += kExitCodes[bit];
  p.AllowChars = input.Take(input.Between(0, 3) == 0 ? input.Between(1, 6) : 0);
  p.RejectChars = input.Take(input.Between(0, 3) == 0 ? input.Between(1, 6) : 0);
  if (input.Between(0, 3) == 0) {
    p.MessagePending = static_cast<int16_t>(input.Between(1, 3));
    p.MessageText = std::string(static_cast<size_t>(input.Between(1, 30)), '!');
    p.MessageRow = static_cast<int16_t>(input.Between(0, 25));
    p.MessageColumn =
        static_cast<int16_t>(input.Between(0, 81 - static_cast<int>(p.MessageText.size())));
    p.MessageFg = static_cast<int16_t>(input.Between(0, 31));
    p.MessageBg = static_cast<int16_t>(input.Between(0, 15));
  }
  if (p.InputMode == 1) {
    // Whole hundredths as the callers give them, sometimes longer than the field holds.
    switch (input.Between(0, 7)) {
      case 0:
        break;
      case 1:
        p.FieldText = "0";
        break;
      case 2:
        p.FieldText = "-";
        break;
      default: {
        const bool negative = input.Between(0, 2) == 0;
        p.FieldText =
            (negative ? "-" : "") + std::string(1, static_cast<char>('1' + input.Byte() % 9)) +
            Digits(input, static_cast<size_t>(input.Between(0, std::min(p.Width + 2, 20))));
        if (input.Between(0, 5) == 0) p.FieldText = "  " + p.FieldText + " ";
      }
    }
  } else {
    p.FieldText = input.Take(static_cast<size_t>(input.Between(0, p.Width + 3)));
  }
  return p;
}

std::string Describe(const EditParams& p, const std::vector<std::string>& keys) {
  std::string keys_shown;
  for (const std::string& key : keys) keys_shown += "[" + Escaped(key) + "]";
  return "mode " + std::to_string(p.InputMode) + " style " + std::to_string(p.FieldStyle) +
         " row " + std::to_string(p.Row) + " column " + std::to_string(p.Column) + " width " +
         std::to_string(p.Width) + " justify " + std::to_string(p.Justify) + " auto " +
         std::to_string(p.AutoExit) + " nav " + std::to_string(p.NavigationKeys) + " exits [" +
         Escaped(p.ExitKeys) + "] text [" + Escaped(p.FieldText) + "] keys " + keys_shown;
}

}  // namespace
}  // namespace unitprof::fuzz

// The input: the field's settings, a few keys typed before the edit, then the keys typed
// one by one; an Enter after them ends every edit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace unitprof;
  using namespace unitprof::fuzz;
  InputReader input(data, size);
  EditParams p = Settings(input);
  const EditParams given = p;
  // Keys typed before the edit began, which it throws away, then the keys it reads.
  const int typed_ahead = input.Between(0, 7) < 6 ? 0 : input.Between(1, 3);
  const std::vector<std::string> early = DecodeKeys(input, static_cast<size_t>(typed_ahead));
  std::vector<std::string> keys = DecodeKeys(input, kMaxKeys);
  keys.push_back("\r");
  std::string detail = Describe(given, keys);
  for (const std::string& key : early) detail += " typed ahead [" + Escaped(key) + "]";

  WatchedBackend backend;
  Console console(backend);
  FillPattern(console);
  for (const std::string& key : early) backend.TypeAhead(key);
  backend.Script(keys);

  backend.on_wait = [&] {
    const ScreenBuffer& screen = console.Screen();
    const int last_column = std::min(p.Column + p.Width, 80);
    FUZZ_CHECK(static_cast<int>(p.FieldText.size()) <= p.Width,
               "text past the width at a key wait: [" + Escaped(p.FieldText) + "] " + detail);
    FUZZ_CHECK(screen.CursorRow() == p.Row && screen.CursorColumn() >= p.Column &&
                   screen.CursorColumn() <= last_column && screen.Shape().visible,
               "cursor at " + std::to_string(screen.CursorRow()) + "," +
                   std::to_string(screen.CursorColumn()) + " at a key wait; " + detail);
  };
  try {
    FieldEditor(console, p);
  } catch (const ScriptExhausted&) {
    Fail("still waiting after the last key, an Enter", detail);
  } catch (const UntrappedError& error) {
    Fail(("run-time error " + std::to_string(error.error)).c_str(), detail);
  }

  // It ended on the first key that always ends an edit, and EndKey codes the last key.
  const size_t handled = keys.size() - backend.KeysLeft();
  FUZZ_CHECK(handled >= 1, detail);
  for (size_t i = 0; i + 1 < handled; ++i)
    FUZZ_CHECK(!AlwaysEnds(CodeOf(keys[i]), given),
               "went on after key " + std::to_string(i) + "; " + detail);
  FUZZ_CHECK(p.EndKey == CodeOf(keys[handled - 1]),
             "EndKey [" + Escaped(p.EndKey) + "] after key " + std::to_string(handled - 1) + "; " +
                 detail);
  if (p.InputMode == 1) {
    FUZZ_CHECK(IsAmountText(p.FieldText), "amount [" + Escaped(p.FieldText) + "]; " + detail);
    FUZZ_CHECK(p.Width >= given.Width, detail);
  } else {
    FUZZ_CHECK(static_cast<int>(p.FieldText.size()) <= p.Width,
               "text [" + Escaped(p.FieldText) + "]; " + detail);
    FUZZ_CHECK(p.Width == given.Width && p.Column == given.Column, detail);
  }
  FUZZ_CHECK(p.MessagePending == 0, detail);
  FUZZ_CHECK(!console.Screen().Shape().visible, detail);

  // Nothing outside the field, its markers and the blanked message was written.
  const auto [row, column] = CellWrittenOutsideField(console.Screen(), given, p);
  FUZZ_CHECK(row == 0,
             "cell " + std::to_string(row) + "," + std::to_string(column) + " written; " + detail);
  return 0;
}
