// The printed page as the report's dot-matrix printer makes it: the printer's bytes laid out
// as runs of characters at whole columns and lines of 66-line US-letter pages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace unitprof {

// The printer: 10 characters and 6 lines to the inch on 8.5 x 11 inch paper, 80 columns
// across a carriage that leaves a quarter inch on either side. Drawing works in 1/360 inch.
inline constexpr int kPageLines = 66;
inline constexpr int kPageColumns = 80;
inline constexpr int kUnitsPerInch = 360;
inline constexpr int kColumnUnits = kUnitsPerInch / 10;
inline constexpr int kLineUnits = kUnitsPerInch / 6;
inline constexpr int kPageWidthUnits = kUnitsPerInch * 17 / 2;
inline constexpr int kPageHeightUnits = kUnitsPerInch * 11;
inline constexpr int kLeftMarginUnits = kUnitsPerInch / 4;

// Characters printed one after another on one line in one style. Each byte of `text` (code
// page 437, never a control byte) takes one column, two when `wide`.
struct GlyphRun {
  int line = 1;    // 1..kPageLines
  int column = 1;  // of the first character, 1..kPageColumns
  bool bold = false;
  bool wide = false;
  std::string text;

  int Columns() const { return static_cast<int>(text.size()) * (wide ? 2 : 1); }
  // The place of the run's first character on the page, from its top left corner.
  int LeftUnits() const { return kLeftMarginUnits + (column - 1) * kColumnUnits; }
  int TopUnits() const { return (line - 1) * kLineUnits; }
  bool operator==(const GlyphRun&) const = default;
};

// A sheet the printer has fed out: its runs in the order they were printed.
struct PrintedPage {
  std::vector<GlyphRun> runs;
};

// Lays out one print run's bytes:
// - 0x0E prints double width to the end of the line (0x14 ends it early);
// - ESC "E" and ESC "F" turn emphasized (bold) print on and off, ESC "@" resets both; the
//   byte after any other ESC is taken as that command's letter and prints nothing;
// - CR returns to column 1; LF moves to column 1 of the next line, as the printer's
//   line feed does; a line feed past the 66th line feeds the page out;
// - 0x0C feeds the page out; the next character prints on line 1 of a new page. Right after
//   a line feed past the 66th line the paper is at the top of a sheet already, and a form
//   feed there feeds nothing;
// - a character that would pass column 80 goes to the start of the next line;
// - other control bytes take no column; blanks take their column but leave no ink, so runs
//   neither start nor end with one.
// A sheet fed out is a page even when blank, but the sheet in the printer when the bytes
// end is one only if something was printed on it: a run that ends with its form feed gives
// no blank page after it.
std::vector<PrintedPage> LayOutPages(std::string_view bytes);

}  // namespace unitprof
