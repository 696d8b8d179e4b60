// The printer preparation box and the print run with its screen echo.
#include "reports/report_print.h"

#include <algorithm>
#include <string>

#include "frame/keys.h"
#include "frame/line_numbers.h"
#include "frame/messages.h"
#include "frame/profile_menu.h"
#include "profiles/format_phone.h"
#include "profiles/profile_file.h"
#include "screen/salutation.h"

namespace unitprof {
namespace {

constexpr int kFieldCount = 7;
constexpr int kLastLineOfPage = 62;

// Epson ESC/P control bytes.
constexpr char kDoubleWidth[] = "\x0E";
constexpr char kBoldOn[] =
    "\x1B"
    "E";
constexpr char kBoldOff[] =
    "\x1B"
    "F";
constexpr char kFormFeed[] = "\x0C";
constexpr char kLineEnd[] = "\r\n";

// The bytes TabTo(column) sends from print position `position`: blanks up to the column,
// or, when the position is already right of it, a line end and column - 1 blanks. Built
// here rather than sent alone, so that a printer output made of a move and its text is
// one output, sent again whole on a retry.
std::string TabBytes(int position, int column) {
  column = std::max(column, 1);
  if (position > column) return kLineEnd + std::string(column - 1, ' ');
  return std::string(column - position, ' ');
}

// Field i of the occupant record last read; "" for a field the suite's layout lacks.
const std::string& OccupantField(const SuiteContext& context, int i) {
  static const std::string kNone;
  if (i < 0 || i >= static_cast<int>(context.OccupantFields.size())) return kNone;
  return context.OccupantFields[i];
}

// n / 2 rounded to the nearest whole number, a half to the even one.
int HalfRoundedToEven(int n) {
  int half = n / 2;
  if (n % 2 != 0 && half % 2 != 0) ++half;
  return half;
}

int16_t CountSelected(const ReportFlags& flags) {
  return static_cast<int16_t>(std::count(flags.begin() + 1, flags.end(), "Y"));
}

// Line 3860: "Printing the ... Profile as of ..." at its centred tab, then an empty line.
void PrintHeading(Program& program, PrintCounts& counts) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  const std::string heading =
      "Printing the " + context.UnitNoun + " Profile as of " + context.AsOfDate;
  const int column = 40 - HalfRoundedToEven(static_cast<int>(heading.size()));
  console.PrinterWrite(TabBytes(console.PrinterPosition(), column) + heading + kLineEnd);
  console.PrinterLineEnd();
  counts.LinesOnPage = static_cast<int16_t>(counts.LinesOnPage + 2);
}

// Whether record n is present (n x 261 <= the file's length), the file's length asked only
// for a record beyond the records last seen: an open record file only grows (records are written in
// place or added at its end), so a length once seen covers every record before it.
class PresentRecords {
 public:
  bool Has(Program& program, int n) {
    if (n > seen_) {
      seen_ = static_cast<int>(program.console.FileLength(kProfileChannel) / kProfileRecordLength);
    }
    return n <= seen_;
  }

 private:
  int seen_ = 0;
};

// Entry n is printed when it names a unit whose record is present and valid.
bool HasValidProfile(Program& program, int n, PresentRecords& present, ProfileRecord& record) {
  const std::string& identifier = program.context.UnitNumbers[n];
  if (identifier.empty() || !present.Has(program, n)) return false;
  record = ReadProfile(program, n);
  return IsValidProfile(record, identifier);
}

// Line 3870, the header line: bold on paper, "In use by:" at position 20 and the phone;
// on the screen without "In use by:", the name one blank after the identifier.
void PrintUnitHeader(Program& program, int n, PrintCounts& counts) {
  Console& console = program.console;
  SuiteContext& context = program.context;
  const std::string unit = context.UnitNoun + ":" + context.UnitNumbers[n];
  console.PrinterWrite(kBoldOn + unit);
  console.Write(unit);
  counts.LinesOnPage = static_cast<int16_t>(counts.LinesOnPage + 1);

  ReadOccupantRecord(console, context, n);
  const std::string phone = FormatPhone(OccupantField(context, 7));
  const std::string& name = OccupantField(context, 1);
  if (std::string(15, ' ') < name) {
    std::string titles, initials, salutation;
    {
      LineScope line(console, lines::kBuildSalutation);
      BuildSalutation(titles, initials, salutation, OccupantField(context, 2));
    }
    console.PrinterWrite(TabBytes(console.PrinterPosition(), 20) + "In use by:" + initials + name);
    console.PrinterWrite("Phone number:" + phone);
    console.Write(" " + initials + name + "Phone number:");
    console.Write(phone);
  } else {
    console.PrinterWrite(", Not in use.");
    console.Write(", Not in use.");
  }
  // The screen line stays open; the first field line's tab moves the echo to a new line.
  console.PrinterWrite(std::string(kBoldOff) + kLineEnd);
}

// Caption i, a blank and dashes to 21 columns, a colon and the field at its full width.
std::string FieldLine(const Program& program, const ProfileRecord& record, int i) {
  const std::string& caption = program.FieldLabels[i];
  const int dashes = std::max(0, 20 - static_cast<int>(caption.size()));
  return caption + " " + std::string(dashes, '-') + ":" + record.Field(i);
}

void PrintUnit(Program& program, const ReportFlags& flags, int n, const ProfileRecord& record,
               PrintCounts& counts) {
  Console& console = program.console;
  if (counts.SelectedCount + counts.LinesOnPage > kLastLineOfPage) {
    console.PrinterWrite(kFormFeed);
    counts.LinesOnPage = 0;
  }
  SuspendCheck(program);
  PrintUnitHeader(program, n, counts);
  for (int i = 1; i <= kFieldCount; ++i) {
    if (flags[i] == "Y") {
      const std::string line = FieldLine(program, record, i);
      console.PrinterWrite(TabBytes(console.PrinterPosition(), 7) + line + kLineEnd);
      counts.LinesOnPage = static_cast<int16_t>(counts.LinesOnPage + 1);
      console.ScreenTabTo(7);
      console.WriteLine(line);
    }
    SuspendCheck(program);
  }
}

// Steps 3 to 7 of the run: from the cleared screen to the closing form feed.
void PrintReport(Program& program, const ReportFlags& flags, PrintCounts& counts) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  console.SetLine(lines::kReportHeading);
  console.Clear();
  SuspendLine(program);  // row 25 stays; the echo scrolls rows 1 to 24
  PrintTitleLines(program, counts);
  PrintHeading(program, counts);
  ProfileRecord record;
  PresentRecords present;
  for (int n = 1; n <= context.UnitCount; ++n) {
    console.SetLine(lines::kReportHeading);
    if (!HasValidProfile(program, n, present, record)) continue;
    console.SetLine(lines::kReportUnitLoop);
    PrintUnit(program, flags, n, record, counts);
  }
  console.SetLine(lines::kReportEnd);
  console.PrinterWrite(kFormFeed);
}

}  // namespace

bool PrinterPrepScreen(Program& program) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  MenuParams& menu = program.menu;
  LineScope line(console, lines::kPrinterPrepScreen);
  ShortTone(program);
  menu.Mode = "13";
  menu.BoxTop = 16;
  menu.BoxLeft = 13;
  menu.BoxWidth = 57;
  menu.ItemCount = 4;
  menu.HeaderRows = 1;
  menu.MenuTitle = "Prepare the printer";
  menu.TitleFg = context.ColorText;
  menu.TitleBg = context.ColorAccentBack;
  RunMenuSelector(program);  // over the selection screen, which is not cleared
  console.SetColor(context.ColorLabel, 0);
  const int column = menu.BoxLeft + 2;
  console.MoveCursor(18, column);
  console.Write("\xFE - Switch the printer off.");
  console.MoveCursor(19, column);
  console.Write("\xFE - Line up the paper with the top line to be printed.");
  console.MoveCursor(20, column);
  console.Write("\xFE - Switch the printer on.");
  console.MoveCursor(21, column);
  console.Write("\xFE - Press any key to continue.");
  EscHintLine(program);
  console.SetLine(lines::kPrinterBoxKey);
  program.ScreenKeys = {"Keys of the printer box",
                        {{"Esc", "return to the menu without printing"},
                         {"Any other key", "start printing"},
                         {"Spacebar", "while printing: pause, then Y goes on, N stops"},
                         {"F1", "show this box"}}};
  return console.WaitKey() != std::string(1, kEscape);
}

void PrintRun(Program& program, const ReportFlags& flags) {
  Console& console = program.console;
  // During the run the spacebar is the one key: F1 is no key of it.
  program.ScreenKeys = {};
  PrintCounts counts;
  console.SetLine(lines::kReportHeading);
  counts.SelectedCount = CountSelected(flags);
  if (counts.SelectedCount == 0) return;
  try {
    PrintReport(program, flags, counts);
    // The printer finishes the run; " Press the spacebar to suspend printing. " still shows,
    // and the spacebar still asks.
    console.PrinterEndJob([&](const std::string& key) {
      if (key == " ") SuspendQuestion(program);
    });
  } catch (const StopPrinting&) {
    // The question's "N": its form feed and line end are sent; the run ends.
  } catch (...) {
    // Abandoned at the printer prompt, or gone to the menu or the restart by another
    // error: the job is given up, raising nothing on the way out.
    console.PrinterAbandonJob();
    throw;
  }
  console.PrinterEndJob();
}

void PrintTitleLines(Program& program, PrintCounts& counts) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  LineScope line(console, lines::kPrintTitleLines);
  for (const std::string* title : {&context.TitleLine1, &context.TitleLine2}) {
    const int blanks = 40 - static_cast<int>(title->size());
    SuspendCheck(program);
    console.PrinterSendBlanks(blanks);
    console.PrinterWrite(kDoubleWidth + *title + kLineEnd);
  }
  counts.LinesOnPage = 3;
}

void SuspendCheck(Program& program) {
  LineScope line(program.console, lines::kSuspendCheck);
  if (program.console.PollKey() != " ") return;  // any other key is dropped
  SuspendQuestion(program);
}

void SuspendQuestion(Program& program) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  LineScope line(console, lines::kSuspendCheck);
  const int row = console.CursorRow();
  const int column = console.CursorColumn();
  {
    LineScope clearing(console, lines::kContinueQuestionClear);
    console.MoveCursor(25, 1);
    console.Write(std::string(80, ' '));
  }
  console.SetColor(0, context.ColorItem);
  ShortTone(program);
  console.MoveCursor(25, 20);
  console.Write(" Do you want to continue printing? Y/N ");
  console.SetColor(context.ColorText, 0);
  console.SetLine(lines::kContinueQuestionKey);
  for (;;) {
    const std::string key = console.WaitKey();
    if (key == "Y" || key == "y") {
      SuspendLine(program);
      console.MoveCursor(row, column);
      return;
    }
    if (key == "N" || key == "n") {
      console.SetLine(lines::kStopPrinting);
      // Answered: the question goes while the printer finishes what it already has, which is
      // all it prints, and the form feed. A slow printer can take half a minute over that, so
      // the bottom row says what the wait is and that Esc ends it.
      console.MoveCursor(25, 1);
      console.Write(std::string(80, ' '));
      console.SetColor(context.ColorTitle, context.ColorErrorBack);
      console.MoveCursor(25, 20);
      console.Write(kStoppingLine);
      console.SetColor(context.ColorText, 0);
      console.PrinterDropHeld();
      console.PrinterWrite(std::string(kFormFeed) + kLineEnd);
      throw StopPrinting{};
    }
    ShortTone(program);
  }
}

void SuspendLine(Program& program) {
  Console& console = program.console;
  const SuiteContext& context = program.context;
  LineScope line(console, lines::kSuspendLine);
  console.SetColor(context.ColorTitle, context.ColorErrorBack);
  console.MoveCursor(25, 20);
  console.Write(" Press the spacebar to suspend printing. ");
  console.SetColor(context.ColorText, 0);
  console.MoveCursor(1, 1);
}

}  // namespace unitprof
