// The end of a print run as a printer output of its own: a run that cannot be finished (a
// PDF that cannot be written) reaches the error trap's printer prompt, never a silent end.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "frame/error_trap.h"
#include "frame/keys.h"
#include "program_run.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::ProgramRun;
using testing::TextAt;

const std::string kPrompt = "Please check the Printer, press Enter for retry, Esc for the Menu.";

struct EndJobTest : ::testing::Test {
  EndJobTest() { run.console.InstallErrorHandler(&trap); }
  ~EndJobTest() override { run.console.InstallErrorHandler(nullptr); }
  ProgramRun run;
  ErrorTrap trap{run.program};
};

TEST_F(EndJobTest, FailedEndShowsThePrinterPromptAndEnterTriesAgain) {
  for (int error : {25, 27, 68}) {
    ProgramRun printer_run;
    ErrorTrap printer_trap(printer_run.program);
    printer_run.console.InstallErrorHandler(&printer_trap);
    printer_run.backend.FailPrinterEndJob(2, error);
    printer_run.backend.Script({std::string(1, kEnter), std::string(1, kEnter)});
    printer_run.console.PrinterWrite("REPORT");
    printer_run.console.PrinterEndJob();
    ASSERT_EQ(printer_run.backend.waits.size(), 2u) << error;
    EXPECT_EQ(TextAt(printer_run.backend.waits[0], 24, 8, static_cast<int>(kPrompt.size())),
              kPrompt)
        << error;
    EXPECT_EQ(printer_run.backend.PrinterJobsEnded(), 1) << error;
    EXPECT_EQ(printer_run.backend.PrinterJobsAbandoned(), 0) << error;
    EXPECT_EQ(printer_run.backend.Printed(), "REPORT") << error;
    printer_run.console.InstallErrorHandler(nullptr);
  }
}

// Enter at the prompt wipes it before the end is tried again, and the screen shows that while
// the printer is waited for (a command that takes seconds to end).
TEST_F(EndJobTest, ThePromptIsWipedOnTheScreenBeforeTheEndIsTriedAgain) {
  run.backend.FailPrinterEndJob(1, 25);
  run.backend.Script({std::string(1, kEnter)});
  run.console.PrinterWrite("REPORT");
  run.console.PrinterEndJob();
  const auto& tried = run.backend.PrinterEndScreens();
  ASSERT_EQ(tried.size(), 2u);
  EXPECT_EQ(run.backend.waits.size(), 1u);
  EXPECT_EQ(TextAt(run.backend.waits[0], 24, 8, static_cast<int>(kPrompt.size())), kPrompt);
  EXPECT_EQ(tried[1].RowText(24), std::string(80, ' '));
}

// The same for a fault while the run goes on: the output sent again sees the prompt gone.
TEST(PrinterPrompt, IsWipedOnTheScreenBeforeAFailedOutputIsSentAgain) {
  struct Noting : testing::RecordingBackend {
    int PrinterSend(std::string_view bytes) override {
      shown_at_send.push_back(LastPresented());
      return RecordingBackend::PrinterSend(bytes);
    }
    std::vector<ScreenBuffer> shown_at_send;
  };
  testing::TestProgram test;
  Noting backend;
  Console console(backend);
  Program program(console, test.context);
  ErrorTrap trap(program);
  console.InstallErrorHandler(&trap);
  backend.FailPrinter(1, 25);
  backend.Script({std::string(1, kEnter)});
  console.PrinterWrite("LINE");
  console.InstallErrorHandler(nullptr);
  ASSERT_EQ(backend.shown_at_send.size(), 2u);
  ASSERT_EQ(backend.waits.size(), 1u);
  EXPECT_EQ(TextAt(backend.waits[0], 24, 8, static_cast<int>(kPrompt.size())), kPrompt);
  EXPECT_EQ(backend.shown_at_send[1].RowText(24), std::string(80, ' '));
  EXPECT_EQ(backend.Printed(), "LINE");
}

TEST_F(EndJobTest, EscAtThePromptAbandonsTheRunAndGoesToTheMenu) {
  run.backend.FailPrinterEndJob(1, 68);
  run.backend.Script({std::string(1, kEscape)});
  run.console.PrinterWrite("REPORT");
  EXPECT_THROW(run.console.PrinterEndJob(), BackToMenu);
  EXPECT_EQ(run.backend.PrinterJobsEnded(), 1);
  EXPECT_EQ(run.backend.PrinterJobsAbandoned(), 1);
}

// A printer fault abandoned at the prompt ends the run without raising anything more.
TEST_F(EndJobTest, AbandonFromTheTrapRaisesNothing) {
  run.backend.FailPrinter(1, 25);
  run.backend.FailPrinterEndJob(5, 68);
  run.backend.Script({std::string(1, kEscape)});
  EXPECT_THROW(run.console.PrinterWrite("REPORT"), BackToMenu);
  EXPECT_EQ(run.backend.PrinterJobsAbandoned(), 1);
  EXPECT_EQ(run.backend.KeysLeft(), 0u);
}

}  // namespace
}  // namespace unitprof
