// The error trap: its decision table, its messages on rows 24 and 25, the fatal path.
#include "frame/error_trap.h"

#include <string>

#include "frame/keys.h"
#include "frame/line_numbers.h"
#include "frame/messages.h"
#include "profiles/field_labels.h"

namespace unitprof {
namespace {

bool IsPrinterError(int error) {
  return error == kDeviceTimeout || error == kDeviceFault || error == kOutOfPaper ||
         error == kDeviceUnavailable;
}

bool IsDataFileError(int error) {
  return error == kFileNotFound || error == kPathNotFound || error == kPathFileAccess;
}

// The disk message for `error`, or "" when it is no disk error.
std::string DiskErrorText(int error) {
  switch (error) {
    case kPermissionDenied:
      return "Disk is write protected";
    case kDiskFull:
      return "Disk is full";
    case kDiskNotReady:
      return "Disk is not ready";
    case kDiskMediaError:
      return "Disk media error";
    default:
      return "";
  }
}

void ProgramFileMessage(Program& program) {
  Console& console = program.console;
  console.MoveCursor(25, 17);
  console.SetColor(0, program.context.ColorAccentBack);
  console.Write(" The System cannot locate Program file: " + program.ProgramName + ". ");
  ErrorTone(program);
  console.Pause(3);
}

void DataFileMessage(Program& program) {
  Console& console = program.console;
  console.SetColor(program.context.ColorTitle, program.context.ColorErrorBack);
  console.MoveCursor(25, 10);
  console.Write(" Program cannot locate data file " + program.DataFileName + ". ");
  console.Pause(4);
}

// True when the failed operation is to be tried again (any key), false for Esc, which gives
// it up and goes back to the menu, as at the printer prompt: a data folder that stays
// read only, full or unplugged must not hold the user at the message for good.
bool DiskErrorMessage(Program& program, const std::string& text) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  StartDiskStyleMessage(program);
  console.Write(text);
  ShortTone(program);
  console.SetLine(lines::kDiskMessageTail);
  console.Write(", press any key to continue.");
  console.SetColor(context.ColorText, 0);
  console.SetLine(lines::kDiskMessageKeyWait);
  if (console.WaitKey() == std::string(1, kEscape)) return false;
  EraseDiskStyleMessage(program);
  console.MoveCursor(program.SavedRow, 1);
  return true;
}

// Line 7531: true for Enter (retry), false for Esc (back to the menu).
bool PrinterRetryPrompt(Program& program) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  LineScope line(console, lines::kPrinterRetryPrompt);
  console.SetColor(context.ColorItem, 0);
  console.MoveCursor(24, 8);
  console.Write("Please check the Printer, press " + context.EnterKeyName +
                " for retry, Esc for the Menu.");
  console.SetColor(context.ColorText, 0);
  console.SetLine(lines::kPrinterRetryKeyWait);
  for (;;) {
    const std::string key = console.WaitKey();
    if (key == std::string(1, kEnter)) break;
    if (key == std::string(1, kEscape)) return false;
  }
  console.MoveCursor(24, 8);
  console.Write(std::string(68, ' '));
  console.MoveCursor(program.SavedRow, 1);
  // Shown at once: the retry may wait a long while for the printer.
  console.Present();
  return true;
}

void FatalMessage(Program& program, int error, int line) {
  Console& console = program.console;
  console.SetColor(program.context.ColorItem, 0);
  console.MoveCursor(25, 1);
  console.Write("System error " + NumberText(error) + " in line " + NumberText(line) +
                " Press any key to restart.     ");
  console.SetColor(7, 0);
  console.SetLine(lines::kFatalKeyWait);
  console.WaitKey();
}

}  // namespace

Recovery ErrorTrap::Handle(int error, int line) {
  Program& program = program_;
  Console& console = program.console;
  // The trap's own line while it works; the failed step's line comes back with the retry.
  LineScope trap_line(console, lines::kErrorTrap);
  program.SavedRow = static_cast<int16_t>(console.CursorRow());

  if (error == kFileNotFound && line == lines::kLoadFieldLabels) {
    CreateDefaultLabels(program);
    return Recovery::kRetry;
  }
  if (error == kFileNotFound &&
      (line == lines::kHandOffToMenu || line == lines::kHandOffToRestart)) {
    ProgramFileMessage(program);
    return Recovery::kMenu;
  }
  if (error == kInputPastEnd) return Recovery::kSkip;
  if (IsPrinterError(error)) {
    ShortTone(program);
    if (PrinterRetryPrompt(program)) return Recovery::kRetry;
    // The print run is abandoned: what was sent so far is all its job gets.
    console.PrinterAbandonJob();
    return Recovery::kMenu;
  }
  if (IsDataFileError(error)) {
    DataFileMessage(program);
    return Recovery::kMenu;
  }
  if (const std::string text = DiskErrorText(error); !text.empty()) {
    if (DiskErrorMessage(program, text)) return Recovery::kRetry;
    // Given up, as at the printer prompt: a print run it broke into is given up too (raising
    // nothing while the trap is at work).
    console.PrinterAbandonJob();
    return Recovery::kGiveUp;
  }
  FatalMessage(program, error, line);
  return Recovery::kRestart;
}

}  // namespace unitprof
