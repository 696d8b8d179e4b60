// The print run of the profile report: the printer preparation box, the title lines and
// heading, one bold header line and the selected field lines per unit, page breaks, the
// spacebar suspend and the closing form feed. Everything printed for a unit is echoed on
// the screen.
#pragma once

#include "frame/program.h"
#include "reports/report_flags.h"

namespace unitprof {

// The run's counters.
struct PrintCounts {
  int16_t SelectedCount = 0;  // flags that are "Y", counted once before printing
  int16_t LinesOnPage = 0;    // the page's line count as the break rule sees it
};

// Line 4150: the "Prepare the printer" box over the lower part of the selection screen.
// True when a key other than Esc was pressed (line 4173); false for Esc, back to the menu.
bool PrinterPrepScreen(Program& program);

// Counts the selected fields and, when there is one, prints the report; ends at the menu.
// Every way out of a run that began printing ends the printer's job, so a piped command
// or a file is closed. A printer fault goes to the error trap's printer prompt: Enter
// sends the failed output again whole, Esc abandons the run.
void PrintRun(Program& program, const ReportFlags& flags);

// Line 1010: both title lines in double width, centred; LinesOnPage becomes 3.
void PrintTitleLines(Program& program, PrintCounts& counts);

// Line 4105, called between printer lines: a waiting spacebar asks whether to go on
// (SuspendQuestion); any other waiting key is dropped.
void SuspendCheck(Program& program);

// The question after the spacebar, also while the printer finishes the run: "Y" goes on where
// the run stopped; "N" lets go of what the printer holds and has not yet printed, sends a form
// feed and a line end and throws StopPrinting.
void SuspendQuestion(Program& program);

// Row 25 from column 20 to 80, after "N", while the printer finishes the lines it already has.
inline constexpr char kStoppingLine[] =
    " Stopping: the printer finishes its lines; Esc stops it now. ";

// Line 4130: " Press the spacebar to suspend printing. " on row 25; cursor to row 1.
void SuspendLine(Program& program);

// Thrown by SuspendCheck when the user ends the run at its question.
struct StopPrinting {};

}  // namespace unitprof
