// The error trap reached by real failing operations: each row of its decision table with
// its message, the way it goes on, and the profile menu after it.
#include "frame/error_trap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frame/keys.h"
#include "program_run.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::BottomRowWith;
using testing::ColorsAre;
using testing::DiskCase;
using testing::kDiskCases;
using testing::ProgramRun;
using testing::ReadFile;
using testing::SevenCaptions;
using testing::ShowsTheMenu;
using testing::TextAt;
using testing::WriteFile;

const std::string kEsc(1, kEscape);
const std::string kEnterKey(1, kEnter);
const std::vector<ToneRecord> kShortTone = {{1000, 1}};
const std::vector<ToneRecord> kErrorTone = {{1100, 1}, {32767, 1}, {1000, 1}};

// Row 2: a program to hand over to that is missing.

TEST(ErrorTrapProgramFile, AMissingMenuProgramIsReportedAndTheMenuComesBack) {
  ProgramRun run;
  run.backend.Script({kEsc, kEsc});
  EXPECT_EQ(run.Run(), "");
  EXPECT_TRUE(run.backend.HandOffs().empty());
  EXPECT_EQ(run.backend.Pauses(), (std::vector<int>{3, 3}));
  ASSERT_EQ(run.backend.paused.size(), 2u);
  const std::string message = " The System cannot locate Program file: MENU.EXE. ";
  for (const ScreenBuffer& shown : run.backend.paused) {
    EXPECT_EQ(shown.RowText(25), BottomRowWith(17, message));
    EXPECT_TRUE(
        ColorsAre(shown, 25, 17, static_cast<int>(message.size()), 0, run.context.ColorAccentBack));
  }
  std::vector<ToneRecord> two_error_tones = kErrorTone;
  two_error_tones.insert(two_error_tones.end(), kErrorTone.begin(), kErrorTone.end());
  EXPECT_EQ(run.backend.Tones(), two_error_tones);
  // Three menus: at start, and after each message.
  ASSERT_EQ(run.backend.waits.size(), 3u);
  for (const ScreenBuffer& shown : run.backend.waits) EXPECT_TRUE(ShowsTheMenu(shown));
  EXPECT_EQ(run.program.ProgramName, "MENU.EXE");
  // The record file closed for the hand-off is open again for the screens that use it.
  EXPECT_TRUE(run.console.IsOpen(4));
}

TEST(ErrorTrapProgramFile, TheRecordFileStaysClosedWhenItWasNotOpenBeforeTheHandOff) {
  ProgramRun run;
  std::filesystem::create_directory(run.DataFile("UNITDS.DAT"));  // cannot be opened: 75
  run.backend.Script({kEsc});
  EXPECT_EQ(run.Run(), "");
  EXPECT_EQ(run.backend.Pauses(), (std::vector<int>{4, 3}));
  EXPECT_FALSE(run.console.IsOpen(4));
}

// Row 7: the fatal path, then the restart.

TEST(ErrorTrapFatal, ShowsTheErrorAndLineThenAKeyRestartsTheSuite) {
  struct Case {
    const char* name;
    std::function<void(ProgramRun&)> spoil;
    std::string numbers;  // the error and the line as the message shows them
  };
  const std::vector<Case> cases = {
      {"title line of 83 characters", [](ProgramRun& r) { r.context.TitleLine2.assign(83, 'T'); },
       " 5  in line  0 "},
      {"frame colour out of range", [](ProgramRun& r) { r.context.ColorFrame = 40; },
       " 5  in line  9440 "},
      {"device error reading the captions",
       [](ProgramRun& r) {
         WriteFile(r.DataFile("UPROF.DAT"), SevenCaptions());
         r.backend.Files().InjectFault(FileOp::kRead, 3, 57);
       },
       " 57  in line  830 "},
  };
  for (const Case& c : cases) {
    ProgramRun run;
    c.spoil(run);
    run.backend.InstallProgram("START.EXE");
    run.backend.Script({"x"});
    EXPECT_EQ(run.Run(), "START.EXE") << c.name;
    ASSERT_EQ(run.backend.waits.size(), 1u) << c.name;
    const ScreenBuffer& shown = run.backend.waits[0];
    const std::string message = "System error " + c.numbers + " Press any key to restart.     ";
    EXPECT_EQ(shown.RowText(25), BottomRowWith(1, message)) << c.name;
    EXPECT_TRUE(ColorsAre(shown, 25, 1, static_cast<int>(message.size()), run.context.ColorItem, 0))
        << c.name;
    EXPECT_EQ(run.program.ProgramName, "START.EXE") << c.name;
    EXPECT_FALSE(run.console.IsOpen(4)) << c.name;
  }
}

TEST(ErrorTrapFatal, AMissingRestartProgramIsReportedAndTheMenuComesBack) {
  ProgramRun run;
  WriteFile(run.DataFile("UPROF.DAT"), SevenCaptions());
  run.backend.Files().InjectFault(FileOp::kRead, 1, 57);
  run.backend.InstallProgram("MENU.EXE");
  run.backend.Script({"x", kEsc});
  EXPECT_EQ(run.Run(), "MENU.EXE");
  ASSERT_EQ(run.backend.paused.size(), 1u);
  // Written over the fatal message, from column 17 on.
  const std::string message = " The System cannot locate Program file: START.EXE. ";
  EXPECT_EQ(TextAt(run.backend.paused[0], 25, 17, static_cast<int>(message.size())), message);
  EXPECT_EQ(run.backend.Pauses(), (std::vector<int>{3}));
  ASSERT_EQ(run.backend.waits.size(), 2u);  // the fatal message, then the menu
  EXPECT_TRUE(ShowsTheMenu(run.backend.waits[1]));
  EXPECT_EQ(run.backend.HandOffs(), (std::vector<std::string>{"MENU.EXE"}));
  // The captions file the fatal error struck in is let go, so it can be opened again.
  EXPECT_FALSE(run.console.IsOpen(3));
}

// Row 5: a data file or its directory that cannot be found or used.

TEST(ErrorTrapDataFile, ShowsTheFileNameForFourSecondsAndGoesToTheMenu) {
  struct Case {
    const char* name;
    std::function<void(ProgramRun&)> spoil;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"DataPath naming no directory",
       [](ProgramRun& r) { r.context.DataPath = "/no-such-unitprof-dir/"; },
       "/no-such-unitprof-dir/UPROF.DAT"},
      {"record file that cannot be opened",
       [](ProgramRun& r) { std::filesystem::create_directory(r.DataFile("UNITDS.DAT")); },
       "UNITDS.DAT"},
      {"path not found opening the captions",
       [](ProgramRun& r) { r.backend.Files().InjectFault(FileOp::kOpen, 1, 76); }, "UPROF.DAT"},
  };
  for (const Case& c : cases) {
    ProgramRun run;
    c.spoil(run);
    const std::string file = c.file.front() == '/' ? c.file : run.DataFile(c.file);
    EXPECT_EQ(run.Run(), "") << c.name;
    EXPECT_EQ(run.backend.Pauses(), (std::vector<int>{4})) << c.name;
    ASSERT_EQ(run.backend.paused.size(), 1u) << c.name;
    const ScreenBuffer& shown = run.backend.paused[0];
    const std::string message = " Program cannot locate data file " + file + ". ";
    EXPECT_EQ(shown.RowText(25), BottomRowWith(10, message)) << c.name;
    EXPECT_TRUE(ColorsAre(shown, 25, 10, std::min<int>(message.size(), 71), run.context.ColorTitle,
                          run.context.ColorErrorBack))
        << c.name;
    EXPECT_TRUE(run.backend.Tones().empty()) << c.name;
    ASSERT_EQ(run.backend.waits.size(), 1u) << c.name;
    EXPECT_TRUE(ShowsTheMenu(run.backend.waits[0])) << c.name;
    // The start-up steps after the failure are not done.
    EXPECT_FALSE(run.console.IsOpen(4)) << c.name;
    EXPECT_EQ(run.program.DataFileName, file) << c.name;
  }
}

TEST(ErrorTrapDataFile, TheKeyThatEndsThePauseIsUsedUp) {
  ProgramRun run;
  run.context.DataPath = "/no-such-unitprof-dir/";
  run.backend.TypeAhead("1");
  run.backend.InstallProgram("MENU.EXE");
  run.backend.Script({kEsc});
  EXPECT_EQ(run.Run(), "MENU.EXE");
  ASSERT_EQ(run.backend.waits.size(), 1u);  // the menu took Esc, not the 1
  EXPECT_TRUE(ShowsTheMenu(run.backend.waits[0]));
}

// Row 6: disk errors, retried after a key.

TEST(ErrorTrapDisk, TheMessageWaitsForAKeyThenTheFailedReadIsRetried) {
  for (const DiskCase& c : kDiskCases) {
    ProgramRun run;
    WriteFile(run.DataFile("UPROF.DAT"), SevenCaptions());
    run.backend.Files().InjectFault(FileOp::kRead, 1, c.error);
    run.backend.Script({"k"});
    EXPECT_EQ(run.Run(), "") << c.text;
    ASSERT_EQ(run.backend.waits.size(), 2u) << c.text;
    const ScreenBuffer& shown = run.backend.waits[0];
    const std::string tail = ", press any key to continue.";
    EXPECT_EQ(shown.RowText(25), BottomRowWith(10, c.text + tail)) << c.text;
    EXPECT_TRUE(ColorsAre(shown, 25, 10, static_cast<int>(c.text.size() + tail.size()),
                          run.context.ColorItem, 0))
        << c.text;
    EXPECT_EQ(run.backend.Tones(), kShortTone) << c.text;
    EXPECT_TRUE(ShowsTheMenu(run.backend.waits[1])) << c.text;
    // The read was done again, not skipped: every caption is in place.
    for (int i = 1; i <= 7; ++i) {
      EXPECT_EQ(run.program.FieldLabels[i], "Caption " + std::to_string(i)) << c.text;
    }
    EXPECT_TRUE(run.console.IsOpen(4)) << c.text;
  }
}

TEST(ErrorTrapDisk, TheRetryRunsUnderTheFailedStepsLine) {
  // The captions file is missing and the first attempt to open it meets a disk error:
  // the retry finds it missing in line 830, so it is created with the defaults.
  ProgramRun run;
  run.backend.Files().InjectFault(FileOp::kOpen, 1, 71);
  run.backend.Script({"k"});
  EXPECT_EQ(run.Run(), "");
  EXPECT_EQ(run.program.FieldLabels[7], "Field number 7");
  ASSERT_EQ(run.backend.waits.size(), 2u);
  EXPECT_TRUE(ShowsTheMenu(run.backend.waits[1]));
}

// The trap over a console, for the steps no screen of the menu reaches yet.
struct TrapTest : ::testing::Test {
  TrapTest() { run.console.InstallErrorHandler(&trap); }
  ~TrapTest() override { run.console.InstallErrorHandler(nullptr); }
  ProgramRun run;
  ErrorTrap trap{run.program};
};

TEST_F(TrapTest, TheDiskMessageIsWipedAndTheCursorGoesToTheSavedRow) {
  Console& console = run.console;
  console.MoveCursor(25, 1);
  console.Write(std::string(80, 'X'));
  console.OpenTextOutput(3, run.DataFile("OUT.TXT"));
  console.MoveCursor(7, 30);
  run.backend.Files().InjectFault(FileOp::kWrite, 1, 61);
  run.backend.Script({"k"});
  console.WriteTextLine(3, "once");
  console.Close(3);
  EXPECT_EQ(ReadFile(run.DataFile("OUT.TXT")), "once\r\n");
  EXPECT_EQ(run.program.SavedRow, 7);
  EXPECT_EQ(console.Screen().RowText(25), std::string(9, 'X') + std::string(69, ' ') + "XX");
  EXPECT_EQ(console.CursorRow(), 7);
  EXPECT_EQ(console.CursorColumn(), 1);
}

// Row 4: printer faults.

TEST(ErrorTrapPrinter, AFaultAsksForTheRetryAndSendsTheOutputAgainWhole) {
  for (int error : {24, 25, 27, 68}) {
    ProgramRun printer_run;
    ErrorTrap printer_trap(printer_run.program);
    Console& console = printer_run.console;
    console.InstallErrorHandler(&printer_trap);
    console.MoveCursor(9, 40);
    printer_run.backend.FailPrinter(2, error);
    printer_run.backend.Script({"a", ExtendedKey(kScanHome), kEnterKey, kEnterKey});
    console.PrinterWrite("REPORT LINE");
    EXPECT_EQ(printer_run.backend.Printed(), "REPORT LINE") << error;
    std::vector<ToneRecord> two_short_tones = {{1000, 1}, {1000, 1}};
    EXPECT_EQ(printer_run.backend.Tones(), two_short_tones) << error;
    // The prompt at each key wait: "a" and Home are dropped.
    ASSERT_EQ(printer_run.backend.waits.size(), 4u) << error;
    const std::string prompt = "Please check the Printer, press Enter for retry, Esc for the Menu.";
    for (const ScreenBuffer& shown : printer_run.backend.waits) {
      EXPECT_EQ(TextAt(shown, 24, 8, static_cast<int>(prompt.size())), prompt) << error;
      EXPECT_TRUE(ColorsAre(shown, 24, 8, static_cast<int>(prompt.size()),
                            printer_run.context.ColorItem, 0))
          << error;
    }
    EXPECT_EQ(console.Screen().RowText(24), std::string(80, ' ')) << error;
    EXPECT_EQ(console.CursorRow(), 9) << error;
    EXPECT_EQ(console.CursorColumn(), 1) << error;
    console.InstallErrorHandler(nullptr);
  }
}

TEST_F(TrapTest, EscAtThePrinterPromptAbandonsThePrintRun) {
  run.backend.FailPrinter(1, 27);
  run.backend.Script({kEsc});
  EXPECT_THROW(run.console.PrinterWrite("REPORT LINE"), BackToMenu);
  EXPECT_EQ(run.backend.Printed(), "");
  EXPECT_EQ(run.backend.PrinterJobsEnded(), 1);
}

TEST_F(TrapTest, TheWipeAfterEnterErasesAnEnterKeyNameOfUpToSevenCharacters) {
  struct Case {
    std::string name;
    std::string left_on_row_24;
  };
  const std::vector<Case> cases = {{"Enter", ""}, {"Return!", ""}, {"Enter-key", "u."}};
  for (const Case& c : cases) {
    run.context.EnterKeyName = c.name;
    run.console.Clear();
    run.backend.FailPrinter(1, 27);
    run.backend.Script({kEnterKey});
    run.console.PrinterWrite("x");
    std::string expected(80, ' ');
    expected.replace(75, c.left_on_row_24.size(), c.left_on_row_24);
    EXPECT_EQ(run.console.Screen().RowText(24), expected) << c.name;
  }
}

// An error while the trap is at work is not trapped: the program ends on it.

TEST(ErrorTrapAtWork, AFailureWritingTheDefaultCaptionsEndsTheProgram) {
  ProgramRun run;
  run.backend.Files().InjectFault(FileOp::kOpen, 2, 70);  // the default file's opening
  try {
    run.Run();
    FAIL() << "the program must end on the error";
  } catch (const UntrappedError& fault) {
    EXPECT_EQ(fault.error, 70);
    EXPECT_EQ(fault.line, 7150);
  }
  // The trap is gone with the program: the console no longer points at it.
  EXPECT_THROW(run.console.MoveCursor(0, 1), UntrappedError);
}

}  // namespace
}  // namespace unitprof
