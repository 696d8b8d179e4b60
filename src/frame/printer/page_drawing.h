// Drawing the laid-out printer pages with cairo: a PDF of all pages with a real text layer,
// or one PNG picture per page.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "frame/printer/page_layout.h"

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

// All pages in one PDF of US-letter pages; no pages give one blank page, as a PDF has one
// at least.
DrawResult WritePdf(const std::vector<PrintedPage>& pages, const ByteSink& sink);

// One page as a PNG picture of 8.5 x 11 inches at `dots_per_inch` (1..600), black on white.
DrawResult WritePng(const PrintedPage& page, int dots_per_inch, const ByteSink& sink);

}  // namespace unitprof
