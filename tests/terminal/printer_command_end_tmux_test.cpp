// A printer command still running at the end of a print run, while the program waits for it:
// a hang-up, SIGHUP or SIGTERM ends the program and the command with it; Esc gives the wait
// up at once and goes back to the menu. And the spacebar still suspends a run that waits on
// its printer command.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "profiles/profile_record.h"
#include "small_suite.h"
#include "support/test_program.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

using testing::Padded;
using testing::ProcessIn;
using testing::ProcessRuns;
using testing::SuiteFolder;
using testing::TmuxOptions;
using testing::TmuxSession;
using testing::WaitUntilEnded;
using Clock = std::chrono::steady_clock;

// The two flats, F1 let, F2 not in use, with a profile each.
void WriteSuite(const SuiteFolder& suite) {
  std::filesystem::create_directory(suite.File("DATA"));
  suite.Write("SUITE.CTX", testing::SmallSuiteContext({"F1", "F2"}));
  suite.Write("DATA/UPROF.DAT",
              "Owner\r\nPets\r\nParking\r\nKeys\r\nAlarm\r\nNotes\r\nRemarks\r\n");
  std::string records;
  for (const char* identifier : {"F1", "F2"}) {
    ProfileRecord record = BlankProfile(identifier);
    record.Field(1) = "Owner of " + std::string(identifier);
    records += EncodeProfile(record);
  }
  suite.Write("DATA/UNITDS.DAT", records);
  suite.Write("TENANTS.DAT", Padded("Jo Oakley", 15) + Padded("2JO", 6) + std::string(94, ' ') +
                                 Padded("5551234567", 10) + std::string(125, ' '));
  suite.Write("LEASES.DAT", "");
}

// A printer command that takes the whole run, then notes its process id in WAITING and
// lingers: the program waits for it at the end of the run.
std::string LingeringCommand(const SuiteFolder& suite) {
  return "|cat > /dev/null; echo $$ > " + suite.File("WAITING") + "; exec sleep 100";
}

// Polls `done` against a deadline.
template <class Done>
bool WaitFor(Done done, double seconds = 10) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Starts the program on the suite and prints field 1, up to the wait for the command at the
// end of the run; the command's process id.
pid_t PrintUpToTheWait(const SuiteFolder& suite, TmuxSession& tmux) {
  EXPECT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
  tmux.SendKeys({"2"});
  // Each field's edit drops the keys typed before it began: keys wait for its cursor.
  EXPECT_TRUE(tmux.WaitForCursorOn("Owner ----------------- ▌N▐")) << tmux.Screen();
  tmux.SendKeys({"y"});
  EXPECT_TRUE(tmux.WaitForCursorOn("Pets ------------------ ▌N▐")) << tmux.Screen();
  tmux.SendKeys({"F10"});
  EXPECT_TRUE(tmux.WaitForText("Prepare the printer")) << tmux.Screen();
  tmux.SendKeys({"x"});
  const std::string waiting = suite.File("WAITING");
  EXPECT_TRUE(WaitFor([&] { return ProcessIn(waiting) > 0; })) << tmux.Screen();
  return ProcessIn(waiting);
}

// `printer_prefix` "pdf:" makes it the PDF printer's command, which takes the run's PDF.
TmuxOptions Options(const SuiteFolder& suite, const std::string& printer_prefix = "") {
  TmuxOptions options;
  options.directory = suite.path();
  options.env = {{"SUITE_CONTEXT", suite.File("SUITE.CTX")},
                 {"SUITE_SOUND", "off"},
                 {"SUITE_PRINTER", printer_prefix + LingeringCommand(suite)}};
  return options;
}

TEST(PrinterCommandEnd, EndsWithTheProgramOnAHangUpOrASignal) {
  enum class Way { kHangUp, kSighup, kSigterm };
  for (const auto& [way, name, prefix] :
       {std::tuple{Way::kHangUp, "the terminal closed", ""}, std::tuple{Way::kSighup, "SIGHUP", ""},
        std::tuple{Way::kSigterm, "SIGTERM", ""},
        std::tuple{Way::kSigterm, "SIGTERM, the PDF printer's command", "pdf:"}}) {
    SCOPED_TRACE(name);
    SuiteFolder suite;
    ASSERT_FALSE(suite.path().empty());
    WriteSuite(suite);
    TmuxSession tmux({UNITPROF_BINARY}, Options(suite, prefix));
    ASSERT_TRUE(tmux.ok());
    const pid_t command = PrintUpToTheWait(suite, tmux);
    if (::testing::Test::HasFailure()) return;
    const pid_t program = tmux.ProgramPid();
    ASSERT_GT(program, 0);
    switch (way) {
      case Way::kHangUp:
        tmux.Tmux({"kill-server"});  // the pane's terminal goes away
        break;
      case Way::kSighup:
        kill(program, SIGHUP);
        break;
      case Way::kSigterm:
        kill(program, SIGTERM);
        break;
    }
    EXPECT_TRUE(WaitUntilEnded(program)) << "the program lives on";
    EXPECT_TRUE(WaitUntilEnded(command)) << "the printer command lives on";
    if (ProcessRuns(command)) kill(command, SIGKILL);
  }
}

// Esc while the program waits for the command: back at the menu at once (the wait itself
// lasts 10 seconds), the command stopped, no printer prompt.
TEST(PrinterCommandEnd, EscAtTheWaitGivesTheRunUpAtOnce) {
  for (const std::string prefix : {"", "pdf:"}) {
    SCOPED_TRACE(prefix + "|command");
    SuiteFolder suite;
    ASSERT_FALSE(suite.path().empty());
    WriteSuite(suite);
    TmuxSession tmux({UNITPROF_BINARY}, Options(suite, prefix));
    ASSERT_TRUE(tmux.ok());
    const pid_t command = PrintUpToTheWait(suite, tmux);
    if (::testing::Test::HasFailure()) return;
    tmux.SendKeys({"Escape"});
    EXPECT_TRUE(tmux.WaitForText("Return to the Main Menu", 5)) << tmux.Screen();
    EXPECT_TRUE(WaitUntilEnded(command, 5)) << "the printer command lives on";
    EXPECT_EQ(tmux.Screen().find("Please check the Printer"), std::string::npos) << tmux.Screen();
    if (ProcessRuns(command)) kill(command, SIGKILL);
  }
}

// The spacebar while the run waits on a printer that is slow to start: the question comes
// while the printer still takes nothing, what the program holds reaches the printer once it
// starts, "y" goes on, and the printer gets the whole run.
TEST(PrinterCommandEnd, SpacebarSuspendsARunThatWaitsOnThePrinter) {
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  std::vector<std::string> units;
  std::string records;
  // More than the pipe and the port together hold, so that the run waits on the printer.
  for (int n = 1; n <= 900; ++n) {
    units.push_back("F" + std::to_string(n));
    ProfileRecord record = BlankProfile(units.back());
    for (int i = 1; i <= 7; ++i) record.Field(i) = "Field " + std::to_string(i);
    records += EncodeProfile(record);
  }
  std::filesystem::create_directory(suite.File("DATA"));
  suite.Write("SUITE.CTX", testing::SmallSuiteContext(units));
  suite.Write("DATA/UPROF.DAT",
              "Owner\r\nPets\r\nParking\r\nKeys\r\nAlarm\r\nNotes\r\nRemarks\r\n");
  suite.Write("DATA/UNITDS.DAT", records);
  suite.Write("TENANTS.DAT", std::string(125 * units.size(), ' '));
  suite.Write("LEASES.DAT", "");
  TmuxOptions options = Options(suite);
  const std::string go = suite.File("GO");
  options.env.back().second =
      "|while [ ! -e " + go + " ]; do sleep 0.02; done; cat > " + suite.File("PRINTED");
  TmuxSession tmux({UNITPROF_BINARY}, options);
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
  tmux.SendKeys({"2"});
  ASSERT_TRUE(tmux.WaitForCursorOn("Owner ----------------- ▌N▐")) << tmux.Screen();
  // Fields 1 and 7 (the wide one): Up twice from field 2 wraps to field 7; then field 1's
  // edit again. Each key waits for the cursor of the field it is for.
  for (const auto& [key, screen] :
       std::vector<std::pair<std::string, std::string>>{{"y", "Pets ------------------ ▌N▐"},
                                                        {"Up", "Owner ----------------- ▌Y▐"},
                                                        {"Up", "Remarks --------------- ▌N▐"},
                                                        {"y", "Owner ----------------- ▌Y▐"}}) {
    tmux.SendKeys({key});
    ASSERT_TRUE(tmux.WaitForCursorOn(screen)) << key << "\n" << tmux.Screen();
  }
  EXPECT_NE(tmux.Screen().find("Remarks ---------------  YES"), std::string::npos);
  tmux.SendKeys({"F10"});
  ASSERT_TRUE(tmux.WaitForText("Prepare the printer")) << tmux.Screen();
  tmux.SendKeys({"x"});
  ASSERT_TRUE(tmux.WaitForText("Press the spacebar to suspend printing.")) << tmux.Screen();
  tmux.SendKeys({"Space"});
  // The printer starts only once the question shows: started with the space on its way, it
  // could take the rest of the run within one of the run's looks at the keyboard, and the
  // space would come to the menu.
  ASSERT_TRUE(tmux.WaitForText("Do you want to continue printing? Y/N")) << tmux.Screen();
  suite.Write("GO", "");
  // While the question waits for its key, the printer is given what the program still holds:
  // the last unit the screen shows, with as many of its lines, reaches the printer before the
  // answer.
  int header_row = 24;
  while (header_row >= 1 && tmux.Row(header_row).rfind("Flat:F", 0) != 0) --header_row;
  ASSERT_GE(header_row, 1) << tmux.Screen();
  const std::string header = tmux.Row(header_row).substr(0, tmux.Row(header_row).find(','));
  int lines_shown = 0;
  for (int row = header_row + 1; row <= 24 && !tmux.Row(row).empty(); ++row) ++lines_shown;
  const auto printed_through = [&] {
    const std::string printed = suite.Read("PRINTED");
    const size_t at = printed.find(header + ",");
    if (at == std::string::npos) return false;
    int line_ends = 0;
    for (size_t end = at; (end = printed.find("\r\n", end)) != std::string::npos; end += 2) {
      ++line_ends;
    }
    return line_ends >= 1 + lines_shown;  // its header line and the field lines shown
  };
  EXPECT_TRUE(WaitFor(printed_through))
      << "not printed while the question waits: " << header << " and " << lines_shown << " lines\n"
      << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("Do you want to continue printing? Y/N"), std::string::npos);
  tmux.SendKeys({"y"});
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
  // The whole run: every unit's header and field line, and the closing form feed.
  const std::string printed = suite.Read("PRINTED");
  EXPECT_NE(printed.find("Flat:F900, Not in use."), std::string::npos);
  EXPECT_EQ(printed.back(), '\x0C');
  size_t headers = 0;
  for (size_t at = 0; (at = printed.find("Flat:F", at)) != std::string::npos; ++at) ++headers;
  EXPECT_EQ(headers, units.size());
}

}  // namespace
}  // namespace unitprof
