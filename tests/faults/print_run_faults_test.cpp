// A print run through the real printer port meeting a call that fails as a failing device makes
// it fail: a write to the printer file or the command's pipe that takes nothing, the close of
// the printer file that reports an error, a pipe that cannot be made not to block. The user gets
// the printer prompt, never a run told as printed; Enter, once the fault is gone, goes on, and
// the printer ends up with every byte of the run once.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "reports/report_port_run.h"
#include "support/call_faults.h"
#include "support/pdf_text.h"

namespace unitprof {
namespace {

using namespace testing;

constexpr int kUntilMended = 1000;
// Long enough that a printer slowed by a loaded machine never times out: the fault's prompt is
// the only one.
constexpr std::chrono::milliseconds kDeviceWait = kPrinterDeviceWait;

struct PrintFault {
  const char* name;
  bool command;  // "|cat > FILE", else the file itself
  FaultyCall call;
  std::function<FdFilter(const std::string& printed)> on;
  int error;
};

FdFilter Pipe(const std::string&) {
  return FdOfPipe();
}

const PrintFault kPrintFaults[] = {
    {"a write to the printer file that takes nothing", false, FaultyCall::kWrite, FdOfFile, 0},
    {"the close of the printer file at the run's end", false, FaultyCall::kClose, FdOfFile, EIO},
    {"a write to the command's pipe that takes nothing", true, FaultyCall::kWrite, Pipe, 0},
    {"the command's pipe made not to block", true, FaultyCall::kSetFlags, Pipe, EIO},
};

TEST(PrintRunFaults, ThePrinterPromptShowsAndEnterPrintsEveryByteOnce) {
  signal(SIGPIPE, SIG_IGN);  // as the terminal backend has it
  const std::string unfaulted = UnfaultedPortRunBytes();
  for (const PrintFault& fault : kPrintFaults) {
    SCOPED_TRACE(fault.name);
    TempDir folder;
    const std::string printed = folder.File("LPT1.PRN");
    BasicReportRun<PortBackend> run(fault.command ? "|cat > " + printed : printed, kDeviceWait);
    std::optional<CallFault> armed;
    armed.emplace(fault.call, fault.on(printed), fault.error, kUntilMended);
    std::string at_prompt;
    run.backend.mend = [&] {
      at_prompt = ReadFile(printed);
      armed->Disarm();
    };
    run.WriteSuite(PortRunUnits());
    run.backend.Script(KeysToPrint({1, 2, 3, 4, 5, 6, 7}));
    run.Run();

    EXPECT_GE(armed->Hits(), 1);
    EXPECT_EQ(run.backend.prompts, 1);
    // Nothing torn or twice at the prompt: what the printer has is the run's beginning.
    EXPECT_TRUE(unfaulted.starts_with(at_prompt)) << at_prompt.size() << " bytes";
    const std::string got = ReadFile(printed);
    EXPECT_EQ(got.size(), unfaulted.size());
    EXPECT_TRUE(got == unfaulted);
    EXPECT_TRUE(ShowsTheMenu(run.backend.waits.back())) << run.backend.waits.back().TextDump();
  }
}

// The PDF printer's pipe into its filter that cannot be made not to block: the prompt at the
// run's end, and Enter renders the whole run.
TEST(PrintRunFaults, APdfFiltersPipeThatCannotBeMadeNotToBlockPromptsAndEnterRendersTheRun) {
  setenv("UNITPROF_PDF_FILTER", UNITPROF_PDF, 1);  // the test binary has no filter beside it
  setenv("PAPERSIZE", "letter", 1);
  TempDir folder;
  const std::string pdf = folder.File("REPORT.pdf");
  {
    BasicReportRun<PortBackend> run("pdf:" + pdf, kDeviceWait);
    CallFault armed(FaultyCall::kSetFlags, FdOfPipe(), EIO, kUntilMended);
    bool pdf_at_prompt = true;
    run.backend.mend = [&] {
      pdf_at_prompt = std::filesystem::exists(pdf);
      armed.Disarm();
    };
    run.WriteSuite(PortRunUnits());
    run.backend.Script(KeysToPrint({1, 2, 3, 4, 5, 6, 7}));
    run.Run();
    EXPECT_GE(armed.Hits(), 1);
    EXPECT_EQ(run.backend.prompts, 1);
    EXPECT_FALSE(pdf_at_prompt);
  }
  unsetenv("UNITPROF_PDF_FILTER");
  unsetenv("PAPERSIZE");
  ExpectEveryPortRunUnitOnce(PdfPageTexts(pdf));
}

}  // namespace
}  // namespace unitprof
