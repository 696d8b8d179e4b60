// Drawing the laid-out printer pages with cairo on the user's paper: a PDF with a real text
// layer, drawn page by page as the pages come, or one PNG picture per page.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "frame/printer/page_layout.h"
#include "frame/printer/paper_size.h"

namespace unitprof {

// Where the drawn file's bytes go, piece by piece: false when a piece could not be written
// (the sink keeps why).
using ByteSink = std::function<bool(std::string_view bytes)>;

enum class DrawResult {
  kDone,
  kWriteFailed,  // the sink refused bytes
  kNoFont,       // fontconfig found no monospace font
  kDrawFailed,   // cairo could not draw (out of memory, ...)
};

// A few words for a user: "no monospace font found", ...
const char* DrawResultText(DrawResult result);

// The printer's typeface: DejaVu Sans Mono (or the monospace font fontconfig picks in its
// place) in its book and bold faces, sized so that a character is 1/10 inch wide.
// Empty when fontconfig finds none. Read once and kept.
std::string_view PrinterFontFile(bool bold);

// Where the 80 x 66 page grid stands on a sheet: scaled alike both ways to the largest size
// at which every glyph (the font's full height above line 1 and below line 66) stays inside
// quarter-inch margins, and centred.
struct GridOnSheet {
  double points_per_unit = 0;  // the scale
  double left_points = 0;      // the grid's left edge, from the sheet's left
  double top_points = 0;       // the top of line 1's glyphs, from the sheet's top
  double baseline_units = 0;   // a line's baseline below the top of its glyphs
};
inline constexpr double kSheetMarginPoints = 18;  // a quarter inch
GridOnSheet PlaceGrid(const Paper& paper);

// A PDF drawn page by page: each page is drawn and let go when it is added, so that the
// memory needed does not grow with the pages. The fonts are subsets of the glyphs used, the
// pages' content and the file's own objects compressed.
class PdfDrawing {
 public:
  PdfDrawing(const Paper& paper, ByteSink sink);
  ~PdfDrawing();
  PdfDrawing(const PdfDrawing&) = delete;
  PdfDrawing& operator=(const PdfDrawing&) = delete;

  // False once drawing has failed; Finish says why.
  bool AddPage(const PrintedPage& page);
  // Ends the file; a PDF of no pages gets one blank page, as a PDF has one at least.
  DrawResult Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// All pages in one PDF.
DrawResult WritePdf(const std::vector<PrintedPage>& pages, const Paper& paper,
                    const ByteSink& sink);

// One page as a PNG picture of the sheet at `dots_per_inch` (1..600), black on white.
DrawResult WritePng(const PrintedPage& page, const Paper& paper, int dots_per_inch,
                    const ByteSink& sink);

}  // namespace unitprof
