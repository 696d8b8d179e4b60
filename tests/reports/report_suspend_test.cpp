// The print run interrupted: the spacebar's question and its keys, other keys dropped,
// printer faults retried or abandoned at the trap's prompt, and a fatal error; every way
// out ends the printer's job once.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "frame/keys.h"
#include "reports/report_print.h"
#include "reports/report_run.h"

namespace unitprof {
namespace {

using testing::BottomRowWith;
using testing::ColorsAre;
using testing::KeysToPrint;
using testing::ReportRun;
using testing::ReportUnit;
using testing::TextAt;

const std::string kEnterKey(1, kEnter);
const std::string kEscKey(1, kEscape);
const std::string kQuestion = " Do you want to continue printing? Y/N ";
const std::string kPrompt = "Please check the Printer, press Enter for retry, Esc for the Menu.";

// Two units in use with field 6 selected: 16 printer outputs; the 11th is the first unit's
// field line, the 12th the second unit's bold identifier.
std::vector<ReportUnit> TwoUnits() {
  return {
      {.identifier = "A101",
       .name = "Margaret Oakley",
       .code = "3MO",
       .phone = "5551234567",
       .fields = {"", "", "", "", "", "Repainted 2025"}},
      {.identifier = "A102",
       .name = "Jo Pike",
       .code = "1J",
       .fields = {"", "", "", "", "", "Dog"}},
  };
}
constexpr int kFirstFieldLine = 11;

// A run of the two units; `act` sets the backend's action; `after` are the keys typed
// after the printer box's key.
struct InterruptedRun {
  InterruptedRun(void (*act)(testing::ReportBackend&), const std::vector<std::string>& after) {
    run.WriteSuite(TwoUnits());
    act(run.backend);
    std::vector<std::string> keys = KeysToPrint({6});
    keys.insert(keys.end(), after.begin(), after.end());
    run.backend.Script(keys);
    run.Run();
  }
  // The first key wait whose screen shows `text` on `row` from `column`, or nullptr.
  const ScreenBuffer* WaitShowing(int row, int column, const std::string& text) const {
    for (const ScreenBuffer& screen : run.backend.waits) {
      if (TextAt(screen, row, column, text.size()) == text) return &screen;
    }
    return nullptr;
  }
  int WaitsShowing(int row, int column, const std::string& text) const {
    int count = 0;
    for (const ScreenBuffer& screen : run.backend.waits) {
      count += TextAt(screen, row, column, text.size()) == text;
    }
    return count;
  }
  const ScreenBuffer& LastWait() const { return run.backend.waits.back(); }
  std::string FirstOutputs(int count) const {
    const auto& outputs = run.backend.outputs;
    return std::accumulate(outputs.begin(), outputs.begin() + count, std::string());
  }
  ReportRun run;
};

void Nothing(testing::ReportBackend&) {}

void SpaceAtFirstFieldLine(testing::ReportBackend& backend) {
  backend.act_after = kFirstFieldLine;
  backend.key = " ";
}

bool ShowsTheMenu(const ScreenBuffer& screen) {
  return TextAt(screen, 10, 19, 30) == "   2 - Print the Unit Reports.";
}

// F1 is no key of the print run: at the question it is refused as any other key, with no box.
TEST(ReportSuspend, TheQuestionAsksAndYesGoesOnWhereTheRunStopped) {
  InterruptedRun plain(Nothing, {});
  for (const std::vector<std::string>& answer : std::vector<std::vector<std::string>>{
           {"y"}, {"Y"}, {"x", "?", "y"}, {ExtendedKey(kScanF1), "y"}}) {
    SCOPED_TRACE(::testing::PrintToString(answer));
    InterruptedRun suspended(SpaceAtFirstFieldLine, answer);
    const ScreenBuffer* question = suspended.WaitShowing(25, 20, kQuestion);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->RowText(25), BottomRowWith(20, kQuestion));
    EXPECT_TRUE(ColorsAre(*question, 25, 20, static_cast<int>(kQuestion.size()), 0,
                          suspended.run.context.ColorItem));
    // The echo as it stood when the key was read: the first unit's field line.
    EXPECT_EQ(TextAt(*question, 2, 7, 22), "Notes " + std::string(15, '-') + ":");
    EXPECT_EQ(suspended.WaitsShowing(25, 20, kQuestion), static_cast<int>(answer.size()));
    // The printer box's tone, the question's, and one for each refused key.
    EXPECT_EQ(suspended.run.backend.Tones(),
              std::vector<ToneRecord>(1 + answer.size(), ToneRecord{1000, 1}));
    // Everything printed as without the pause, and the echo goes on where it was.
    EXPECT_EQ(suspended.run.backend.Printed(), plain.run.backend.Printed());
    const ScreenBuffer& echo = suspended.run.backend.screen_at_last_output;
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(echo.RowText(row), plain.run.backend.screen_at_last_output.RowText(row)) << row;
    }
    EXPECT_TRUE(ColorsAre(echo, 25, 20, 41, suspended.run.context.ColorTitle,
                          suspended.run.context.ColorErrorBack));
    EXPECT_EQ(suspended.run.backend.PrinterJobsEnded(), 1);
    EXPECT_TRUE(ShowsTheMenu(suspended.LastWait()));
  }
}

TEST(ReportSuspend, NoEndsTheRunWithAFormFeedAndALineEnd) {
  for (const std::string no : {"N", "n"}) {
    InterruptedRun stopped(SpaceAtFirstFieldLine, {no});
    EXPECT_EQ(stopped.run.backend.Printed(), stopped.FirstOutputs(kFirstFieldLine) + "\x0C\r\n")
        << no;
    EXPECT_EQ(stopped.run.backend.Printed().find("A102"), std::string::npos) << no;
    EXPECT_EQ(stopped.run.backend.PrinterJobsEnded(), 1) << no;
    EXPECT_TRUE(ShowsTheMenu(stopped.LastWait())) << no;
    // While the printer finishes, the bottom row says so and names Esc, in place of the
    // question.
    const auto& tried = stopped.run.backend.PrinterEndScreens();
    ASSERT_FALSE(tried.empty()) << no;
    EXPECT_EQ(tried.back().RowText(25), std::string(19, ' ') + kStoppingLine) << no;
    EXPECT_TRUE(ColorsAre(tried.back(), 25, 20, static_cast<int>(sizeof kStoppingLine - 1),
                          stopped.run.context.ColorTitle, stopped.run.context.ColorErrorBack))
        << no;
  }
}

// N lets go of what the printer holds and has not printed, before its form feed.
TEST(ReportSuspend, NoLetsGoOfWhatThePrinterHoldsBeforeItsFormFeed) {
  InterruptedRun stopped(SpaceAtFirstFieldLine, {"n"});
  EXPECT_EQ(stopped.run.backend.PrinterDrops(), 1);
  InterruptedRun answered(SpaceAtFirstFieldLine, {"y"});
  EXPECT_EQ(answered.run.backend.PrinterDrops(), 0);
}

// While the printer finishes the run (a slow printer's end), the spacebar line still shows and
// the spacebar still asks: "y" waits on, "n" lets go of what the printer holds and sends the
// form feed and the line end; other keys are dropped.
TEST(ReportSuspend, TheSpacebarStillAsksWhileThePrinterFinishesTheRun) {
  constexpr int kLastOutput = 17;  // the closing form feed
  InterruptedRun plain(Nothing, {});
  ASSERT_EQ(plain.run.backend.outputs.size(), static_cast<size_t>(kLastOutput));
  struct Case {
    std::string key;
    std::vector<std::string> answer;
    std::string printed_after;  // what the printer gets after the whole run
    int drops;
  };
  const std::vector<Case> cases = {
      {" ", {"y"}, "", 0}, {" ", {"N"}, "\x0C\r\n", 1}, {"q", {}, "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + ::testing::PrintToString(c.answer));
    ReportRun run;
    run.WriteSuite(TwoUnits());
    run.backend.act_after = kLastOutput;
    run.backend.key = c.key;
    run.backend.PausePrinterEndJob(1);
    std::vector<std::string> keys = KeysToPrint({6});
    keys.insert(keys.end(), c.answer.begin(), c.answer.end());
    run.backend.Script(keys);
    run.Run();
    EXPECT_EQ(run.backend.Printed(), plain.run.backend.Printed() + c.printed_after);
    EXPECT_EQ(run.backend.PrinterDrops(), c.drops);
    EXPECT_EQ(run.backend.PrinterJobsEnded(), 1);
    int questions = 0;
    for (const ScreenBuffer& screen : run.backend.waits) {
      questions += TextAt(screen, 25, 20, kQuestion.size()) == kQuestion;
    }
    EXPECT_EQ(questions, c.key == " " ? 1 : 0);
    // The end was tried with the spacebar line showing, and after the question once more.
    const auto& tried = run.backend.PrinterEndScreens();
    ASSERT_GE(tried.size(), 2u);
    EXPECT_EQ(TextAt(tried[0], 25, 20, 41), " Press the spacebar to suspend printing. ");
    EXPECT_TRUE(ShowsTheMenu(run.backend.waits.back()));
  }
}

TEST(ReportSuspend, OtherKeysTypedWhilePrintingAreDropped) {
  InterruptedRun plain(Nothing, {});
  for (const std::string& key : std::vector<std::string>{"q", "Y", kEscKey, ExtendedKey(kScanF10),
                                                         ExtendedKey(kScanF1), kUntypableKey}) {
    ReportRun run;
    run.WriteSuite(TwoUnits());
    run.backend.act_after = kFirstFieldLine;
    run.backend.key = key;
    run.backend.Script(KeysToPrint({6}));
    run.Run();
    EXPECT_EQ(run.backend.Printed(), plain.run.backend.Printed()) << key;
    EXPECT_EQ(run.backend.waits.size(), plain.run.backend.waits.size()) << key;
    EXPECT_EQ(run.backend.KeysLeft(), 0u) << key;
  }
}

TEST(ReportSuspend, APrinterFaultIsRetriedWithTheSameOutputOnEnter) {
  InterruptedRun plain(Nothing, {});
  // The first output (the blanks before a title), the tabbed "In use by:" and a field line.
  for (int failing : {1, 8, kFirstFieldLine}) {
    SCOPED_TRACE(failing);
    ReportRun run;
    run.WriteSuite(TwoUnits());
    run.backend.act_after = failing - 1;
    run.backend.fail_error = 27;
    if (failing == 1) run.backend.FailPrinter(1, 27);
    run.backend.Script(KeysToPrint({6}));
    run.backend.Script({kEnterKey});
    run.Run();
    const auto& outputs = run.backend.outputs;
    ASSERT_EQ(outputs.size(), plain.run.backend.outputs.size() + 1);
    EXPECT_EQ(outputs[failing - 1], outputs[failing]);
    EXPECT_EQ(outputs[failing - 1], plain.run.backend.outputs[failing - 1]);
    EXPECT_EQ(run.backend.Printed(), plain.run.backend.Printed());
    const ScreenBuffer* prompt = nullptr;
    for (const ScreenBuffer& screen : run.backend.waits) {
      if (TextAt(screen, 24, 8, kPrompt.size()) == kPrompt) prompt = &screen;
    }
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(run.backend.PrinterJobsEnded(), 1);
    EXPECT_TRUE(ShowsTheMenu(run.backend.waits.back()));
  }
}

TEST(ReportSuspend, EscAtThePrinterPromptAbandonsTheRun) {
  ReportRun run;
  run.WriteSuite(TwoUnits());
  run.backend.act_after = kFirstFieldLine - 1;
  run.backend.fail_error = 25;
  run.backend.Script(KeysToPrint({6}));
  run.backend.Script({kEscKey});
  run.Run();
  const auto& outputs = run.backend.outputs;
  ASSERT_EQ(outputs.size(), static_cast<size_t>(kFirstFieldLine));
  EXPECT_EQ(run.backend.Printed(),
            std::accumulate(outputs.begin(), outputs.end() - 1, std::string()));
  EXPECT_EQ(run.backend.PrinterJobsEnded(), 1);
  EXPECT_TRUE(ShowsTheMenu(run.backend.waits.back()));
}

TEST(ReportSuspend, AFatalErrorInTheRunShowsItsLineAndEndsTheJob) {
  // The occupant file's channel closed: error 52 reading the first unit's occupant.
  ReportRun run;
  run.WriteSuite(TwoUnits());
  run.console.Release(1);
  run.backend.Script(KeysToPrint({6}));
  run.backend.Script({"x"});  // restart: START.EXE is missing, so the menu comes back
  run.Run();
  const std::string fatal = "System error  52  in line  3870  Press any key to restart.     ";
  bool shown = false;
  for (const ScreenBuffer& screen : run.backend.waits) {
    shown = shown || TextAt(screen, 25, 1, fatal.size()) == fatal;
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(run.backend.Printed().substr(run.backend.Printed().size() - 11),
            "\x1B"
            "EUnit:A101");
  EXPECT_EQ(run.backend.PrinterJobsEnded(), 1);
  EXPECT_TRUE(ShowsTheMenu(run.backend.waits.back()));
}

}  // namespace
}  // namespace unitprof
