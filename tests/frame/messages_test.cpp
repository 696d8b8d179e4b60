// The shared tones and message lines: texts, places, colours, tones, and their own lines.
#include "frame/messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::SkippingHandler;
using testing::TestProgram;

TEST(NumberText, ABlankOrMinusBeforeTheDigitsAndABlankAfter) {
  // The blank in front stands where the minus would be, so 5 and -5 take up the same width. Zero
  // counts as not negative, and the blank after the digits is there in both cases.
  const std::vector<std::pair<int, std::string>> cases = {
      {52, " 52 "}, {0, " 0 "}, {3200, " 3200 "}, {-5, "-5 "}, {32767, " 32767 "}};
  for (const auto& [number, text] : cases) EXPECT_EQ(NumberText(number), text) << number;
}

TEST(MessageTones, ShortAndErrorTone) {
  TestProgram t;
  ShortTone(t.program);
  EXPECT_EQ(t.backend.Tones(), (std::vector<ToneRecord>{{1000, 1}}));
  // The backend gathers tones over calls, so without this the list below would begin with the
  // short tone.
  t.backend.ClearTones();
  ErrorTone(t.program);
  EXPECT_EQ(t.backend.Tones(), (std::vector<ToneRecord>{{1100, 1}, {32767, 1}, {1000, 1}}));
}

struct MessageLinesTest : ::testing::Test {
  TestProgram t;
  const ScreenBuffer& screen() { return t.console.Screen(); }
  // Rows and columns count from 1 and the end is exclusive: column 23 with width 36 checks 23 to
  // 58. Both colours are checked cell by cell, and a failure names the cell.
  void ExpectColors(int row, int column, int width, int fg, int bg) {
    for (int c = column; c < column + width; ++c) {
      EXPECT_EQ(screen().At(row, c).fg, fg) << row << "," << c;
      EXPECT_EQ(screen().At(row, c).bg, bg) << row << "," << c;
    }
  }
  // A message routine changes the current colours to draw; what the caller prints next must again
  // come out in the text colour on background 0.
  void ExpectTextColorAfter() {
    EXPECT_EQ(screen().Foreground(), t.context.ColorText);
    EXPECT_EQ(screen().Background(), 0);
  }
};

TEST_F(MessageLinesTest, EscHintLineRunsFromColumn23To58) {
  EscHintLine(t.program);
  const std::string hint = "Press Esc for the Unit Profile Menu.";
  ASSERT_EQ(hint.size(), 36u);
  // 22 blanks, 36 characters and 22 blanks make the full 80 columns, so anything printed beside
  // the hint would fail too.
  EXPECT_EQ(screen().RowText(23), std::string(22, ' ') + hint + std::string(22, ' '));
  ExpectColors(23, 23, 36, t.context.ColorHeading, 0);
  // The cursor stands right after column 58, so the hint ended without moving to a new line.
  EXPECT_EQ(screen().CursorColumn(), 59);
  ExpectTextColorAfter();
}

TEST_F(MessageLinesTest, HelpLinesFillRows22To24) {
  // The key's name comes from the context, so a name set here has to turn up in row 23.
  t.context.EnterKeyName = "Return";
  HelpLines(t.program);
  EXPECT_EQ(screen().RowText(22), std::string(80, '-'));
  EXPECT_EQ(screen().RowText(23), "Press Return for line entry." + std::string(52, ' '));
  // \x18 and \x19 are the up and down arrows of the PC character set. The blank after each ends
  // the escape, which would otherwise take in any hex digits that followed.
  const std::string keys =
      "F10 to accept changes - Esc to cancel changes - \x18 to go up. - \x19 to go down.";
  EXPECT_EQ(screen().RowText(24), keys + std::string(80 - keys.size(), ' '));
  ExpectColors(22, 1, 80, t.context.ColorHeading, 0);
  ExpectColors(24, 1, static_cast<int>(keys.size()), t.context.ColorHeading, 0);
  ExpectTextColorAfter();
}

TEST_F(MessageLinesTest, NotValidMessageIsLeftPendingForTheFieldEditor) {
  // This value is set before the call and must still be 2 after it.
  t.program.edit.MessagePending = 2;
  NotValidMessage(t.program, "Z9");
  const std::string message = " Z9 is not a valid Unit!! ";
  EXPECT_EQ(t.program.edit.MessageText, message);
  EXPECT_EQ(t.program.edit.MessageRow, 12);
  EXPECT_EQ(t.program.edit.MessageColumn, 29);
  EXPECT_EQ(t.program.edit.MessagePending, 2);
  // substr counts from 0 and columns from 1, so offset 28 is column 29. The 26 characters, with
  // the blank at each end, fill columns 29 to 54.
  EXPECT_EQ(screen().RowText(12).substr(28, message.size()), message);
  EXPECT_EQ(screen().At(12, 28).ch, ' ');
  ExpectColors(12, 29, static_cast<int>(message.size()), t.context.ColorTitle,
               t.context.ColorErrorBack);
  EXPECT_EQ(t.backend.Tones(), (std::vector<ToneRecord>{{1100, 1}, {32767, 1}, {1000, 1}}));
  ExpectTextColorAfter();
}

TEST_F(MessageLinesTest, EachRoutineFailsUnderItsOwnLineAndGivesTheCallersLineBack) {
  struct Case {
    const char* name;
    std::function<void(TestProgram&)> spoil;
    std::function<void(Program&)> routine;
    int line;
  };
  // 40 is not a colour the screen takes, so the first use of it raises error 5. Each case spoils a
  // colour its routine uses, which makes the routine fail while its own line is set.
  const std::vector<Case> cases = {
      {"EscHintLine", [](TestProgram& p) { p.context.ColorHeading = 40; }, EscHintLine, 1148},
      {"HelpLines", [](TestProgram& p) { p.context.ColorHeading = 40; }, HelpLines, 3710},
      {"NotValidMessage", [](TestProgram& p) { p.context.ColorTitle = 40; },
       [](Program& p) { NotValidMessage(p, "X"); }, 7510},
  };
  for (const Case& c : cases) {
    TestProgram run;
    SkippingHandler handler;
    run.console.InstallErrorHandler(&handler);
    c.spoil(run);
    // This stands for the caller's line: the error has to carry the routine's own number, and 3200
    // has to be back afterwards although the routine met an error.
    run.console.SetLine(3200);
    c.routine(run.program);
    ASSERT_FALSE(handler.seen.empty()) << c.name;
    // Only the first error is compared, because a skipped error lets the routine go on and it may
    // raise more.
    EXPECT_EQ(handler.seen.front(), std::make_pair(5, c.line)) << c.name;
    EXPECT_EQ(run.console.Line(), 3200) << c.name;
  }
}

}  // namespace
}  // namespace unitprof
