// Long random key streams through the field editor, both modes, random fields: it never
// fails, keeps the text within the field, writes nowhere else and ends on an ending key.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

#include "screen/field_editor.h"
#include "screen/field_editor_harness.h"

namespace unitprof::testing {
namespace {

// Draws random settings and key streams for the field editor and checks what holds for any edit.
// CheckOneEdit takes a Settings() result, queues a few type-ahead keys, scripts a KeyStream closed
// by Enter, then looks at the editor at each wait for a key and again once it has returned. The
// test at the end passes one generator by reference through all its edits, so each edit continues
// the sequence, and adding or reordering a draw changes the edits after it.
class RandomEdits {
 public:
  explicit RandomEdits(unsigned seed) : random_(seed) {}

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool OneIn(int n) { return Between(1, n) == 1; }

  EditParams Settings() {
    EditParams p = ProgramFieldParams();
    p.InputMode = static_cast<int16_t>(OneIn(2) ? 1 : 0);
    p.FieldStyle = static_cast<int16_t>(OneIn(10) ? 3 : Between(0, 2));
    const int min_width = p.InputMode == 1 ? 4 : 1;
    p.Width = static_cast<int16_t>(OneIn(3) ? Between(min_width, 12) : Between(min_width, 78));
    p.Row = static_cast<int16_t>(Between(1, 25));
    // Needs style and width drawn first. Style 1 keeps a free column on both sides for its
    // markers, so width 78 leaves only column 2; the other styles may then start in columns 1 to
    // 3.
    p.Column = static_cast<int16_t>(p.FieldStyle == 1 ? Between(2, 80 - p.Width)
                                                      : Between(1, 81 - p.Width));
    p.Justify = static_cast<int16_t>(Between(-1, 7));
    p.UpperCase = static_cast<int16_t>(Between(0, 1));
    p.NavigationKeys = static_cast<int16_t>(Between(0, 2) == 1 ? 1 : 0);
    p.AutoExit = static_cast<int16_t>(OneIn(3) ? 1 : 0);
    p.AllowChars = OneIn(5) ? RandomBytes(Between(1, 6)) : "";
    p.RejectChars = OneIn(5) ? RandomBytes(Between(1, 6)) : "";
    p.ExitKeys = "";
    for (const char* code : {"\x1b", "D", "\n"}) {
      if (OneIn(2)) p.ExitKeys += code;
    }
    // Listing such a code makes an editing key end the edit, as K does for Left. They are rare so
    // that streams still run long.
    for (const char* code : {"K", "\b", "S", "u", "a"}) {
      if (OneIn(15)) p.ExitKeys += code;
    }
    p.EditFg = static_cast<int16_t>(Between(0, 31));
    p.EditBg = static_cast<int16_t>(Between(0, 15));
    p.DoneFg = static_cast<int16_t>(Between(0, 31));
    p.DoneBg = static_cast<int16_t>(Between(0, 15));
    p.CursorTopOverwrite = static_cast<int16_t>(Between(0, 31));
    p.CursorTopInsert = static_cast<int16_t>(Between(0, 31));
    p.CursorBottom = static_cast<int16_t>(Between(0, 31));
    if (OneIn(4)) {
      p.MessagePending = static_cast<int16_t>(Between(1, 3));
      p.MessageText = std::string(Between(1, 30), '!');
      p.MessageRow = static_cast<int16_t>(Between(0, 25));
      // The message may reach column 80 but not pass it: 30 characters start in column 51 at the
      // latest. Row or column 0 is drawn too, which the editor turns into the top left corner.
      p.MessageColumn =
          static_cast<int16_t>(Between(0, 81 - static_cast<int>(p.MessageText.size())));
      p.MessageFg = static_cast<int16_t>(Between(0, 31));
      p.MessageBg = static_cast<int16_t>(Between(0, 15));
    }
    p.FieldText = p.InputMode == 1 ? AmountText(p.Width) : RandomText(p.Width);
    return p;
  }

  std::vector<std::string> KeyStream(bool amount, int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) keys.push_back(AnyKey(amount));
    return keys;
  }

  // Mostly typed characters and editing keys, so that streams run long; now and then a
  // key that may end the edit, an unknown extended key or any byte at all.
  std::string AnyKey(bool amount) {
    static const std::vector<std::string> kEditing =
        Keys("{Bksp}{Left}{Right}{End}{Ins}{Del}{CtrlEnd}");
    static const std::vector<std::string> kEnding =
        Keys("{Enter}{CtrlEnter}{Esc}{Tab}{F10}{Home}{Up}{Down}{ShiftTab}");
    // Of 1000 picks, 30 give an ending key, 300 an editing key, 20 an extended key of any code,
    // 100 any byte and 550 a typed character.
    const int pick = Between(1, 1000);
    if (pick <= 30) return kEnding[Between(0, static_cast<int>(kEnding.size()) - 1)];
    if (pick <= 330) return kEditing[Between(0, static_cast<int>(kEditing.size()) - 1)];
    if (pick <= 350) return ExtendedKey(static_cast<unsigned char>(Between(0, 255)));
    if (pick <= 450) return std::string(1, static_cast<char>(Between(0, 255)));
    if (amount) return std::string(1, "0123456789-."[Between(0, 11)]);
    return std::string(1, static_cast<char>(Between(32, 126)));
  }

 private:
  std::string RandomBytes(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += static_cast<char>(Between(1, 255));
    return bytes;
  }
  std::string RandomText(int width) {
    std::string text;
    // Up to three characters more than the field holds, so that the cut to the width is exercised.
    const int length = Between(0, width + 3);
    for (int i = 0; i < length; ++i) {
      text += static_cast<char>(OneIn(4) ? ' ' : Between(32, 126));
    }
    return text;
  }
  // Whole hundredths as the callers give them, sometimes longer than the field holds.
  std::string AmountText(int width) {
    switch (Between(1, 8)) {
      case 1:
        return "";
      case 2:
        return "0";
      case 3:
        return "-";
      default:
        break;
    }
    std::string text = OneIn(3) ? "-" : "";
    text += static_cast<char>('1' + Between(0, 8));
    const int digits = Between(0, std::min(width + 2, 20));
    for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + Between(0, 9));
    if (OneIn(6)) text = "  " + text + " ";
    return text;
  }

  std::mt19937 random_;
};

std::string Describe(const EditParams& p) {
  std::ostringstream out;
  out << "mode " << p.InputMode << " style " << p.FieldStyle << " row " << p.Row << " column "
      << p.Column << " width " << p.Width << " justify " << p.Justify << " auto " << p.AutoExit
      << " nav " << p.NavigationKeys << " text [" << p.FieldText << "]";
  return out.str();
}

void CheckOneEdit(RandomEdits& random) {
  WatchedBackend backend;
  Console console(backend);
  FillPattern(console);
  EditParams p = random.Settings();
  // The editor writes its results into p, so the checks need a copy of what it was called with.
  const EditParams given = p;
  SCOPED_TRACE(Describe(given));

  // These keys are not in `keys`: the editor has to discard them at its start, or the count of
  // waits and the EndKey below would not fit.
  for (int i = random.Between(0, 3); i > 0; --i) backend.TypeAhead(random.AnyKey(p.InputMode == 1));
  std::vector<std::string> keys = random.KeyStream(p.InputMode == 1, random.Between(0, 400));
  keys.push_back("\r");  // Enter ends every edit
  backend.Script(keys);

  int waits = 0;
  // Recorded here and asserted after the edit, because a fatal assertion inside the lambda would
  // return from the lambda only.
  bool state_ok = true;
  backend.on_wait = [&] {
    ++waits;
    const ScreenBuffer& screen = console.Screen();
    // The cursor may stand one place after a full field unless that is off the screen: column 71
    // with width 10 gives 81, held to 80.
    const int last_column = std::min(p.Column + p.Width, 80);
    if (static_cast<int>(p.FieldText.size()) > p.Width || screen.CursorRow() != p.Row ||
        screen.CursorColumn() < p.Column || screen.CursorColumn() > last_column ||
        !screen.Shape().visible) {
      state_ok = false;
    }
  };
  try {
    FieldEditor(console, p);
  } catch (const ScriptExhausted&) {
    FAIL() << "still waiting after Enter";
  } catch (const UntrappedError& error) {
    FAIL() << "run-time error " << error.error;
  }
  ASSERT_TRUE(state_ok) << "text past the width or cursor outside the field while waiting";

  // It ended on the first ending key, and EndKey codes the last key handled.
  const size_t handled = keys.size() - backend.KeysLeft();
  ASSERT_EQ(static_cast<int>(handled), waits);
  // Only keys that must end an edit are ruled out; the automatic exit may end it on others.
  // Writing i + 1 avoids wrapping below zero when nothing was handled.
  for (size_t i = 0; i + 1 < handled; ++i) {
    ASSERT_FALSE(AlwaysEnds(CodeOf(keys[i]), given)) << "went on after key " << i;
  }
  ASSERT_EQ(p.EndKey, CodeOf(keys[handled - 1]));

  if (p.InputMode == 1) {
    ASSERT_TRUE(IsAmountText(p.FieldText)) << "[" << p.FieldText << "]";
    // An amount edit may widen its field but not narrow it, while a text edit must leave width and
    // column alone.
    ASSERT_GE(p.Width, given.Width);
  } else {
    ASSERT_LE(static_cast<int>(p.FieldText.size()), p.Width);
    ASSERT_EQ(p.Width, given.Width);
    ASSERT_EQ(p.Column, given.Column);
  }
  ASSERT_EQ(p.MessagePending, 0);
  ASSERT_FALSE(console.Screen().Shape().visible);

  // Nothing outside the field, its markers and the blanked message was written.
  const auto [row, column] = CellWrittenOutsideField(console.Screen(), given, p);
  ASSERT_EQ(row, 0) << "cell " << row << "," << column << " written";
}

TEST(FieldEditorProperty, RandomKeyStreamsStayInTheField) {
  RandomEdits random(20261222);
  for (int edit = 0; edit < 3000; ++edit) {
    SCOPED_TRACE("edit " + std::to_string(edit));
    CheckOneEdit(random);
    // A fatal assertion returns only from CheckOneEdit, so the loop has to stop itself.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace unitprof::testing
