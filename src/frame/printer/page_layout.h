// The printed page as the report's dot-matrix printer makes it: the printer's bytes laid out
// as runs of characters at whole columns and lines of 80 x 66 character pages.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace unitprof {

// The printer: 10 characters and 6 lines to the inch, 80 columns and 66 lines to the page, a
// grid of 8 x 11 inches. Drawing works in 1/360 inch of that grid, which the drawing scales
// onto the user's paper.
inline constexpr int kPageLines = 66;
inline constexpr int kPageColumns = 80;
inline constexpr int kUnitsPerInch = 360;
inline constexpr int kColumnUnits = kUnitsPerInch / 10;
inline constexpr int kLineUnits = kUnitsPerInch / 6;
inline constexpr int kGridWidthUnits = kPageColumns * kColumnUnits;
inline constexpr int kGridHeightUnits = kPageLines * kLineUnits;

// Characters printed one after another on one line in one style. Each byte of `text` (code
// page 437, never a control byte) takes one column, two when `wide`.
struct GlyphRun {
  int line = 1;    // 1..kPageLines
  int column = 1;  // of the first character, 1..kPageColumns
  bool bold = false;
  bool wide = false;
  std::string text;

  int Columns() const { return static_cast<int>(text.size()) * (wide ? 2 : 1); }
  // The place of the run's first character cell in the page grid, from its top left corner.
  int LeftUnits() const { return (column - 1) * kColumnUnits; }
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

// The same layout taken piece by piece: each sheet is handed to `feed` as it is fed out, so
// that a long run needs no more memory than one page. `feed` returning false stops the
// layout: the rest is taken and dropped.
class PageLayout {
 public:
  using PageFeed = std::function<bool(PrintedPage&& page)>;

  explicit PageLayout(PageFeed feed) : feed_(std::move(feed)) {}

  void Take(std::string_view bytes);
  // The bytes have ended: the sheet in the printer is fed out if something was printed on it.
  void Finish();
  // Sheets fed out so far.
  int Pages() const { return pages_; }

 private:
  void TakeByte(unsigned char code);
  void Command(unsigned char letter);
  void Print(unsigned char code);
  void TrimRuns();
  void LineFeed();
  void FeedPage();

  PageFeed feed_;
  bool stopped_ = false;
  int pages_ = 0;
  PrintedPage page_;
  int line_ = 1;
  int column_ = 1;
  bool bold_ = false;
  bool wide_ = false;
  bool after_escape_ = false;
  bool ran_off_ = false;  // at the top of a sheet reached by a line feed, nothing printed yet
};

}  // namespace unitprof
