// The PDF filter's way from the printer's bytes to a drawn PDF, as unitprof-pdf takes them:
// pages laid out as the bytes come, each drawn as it is fed out.
#pragma once

#include <string_view>

#include "frame/printer/page_layout.h"
#include "frame/printer/paper_size.h"
#include "pdf_drawing/page_drawing.h"

namespace unitprof::fuzz {

// The bytes arrive in pieces of `piece` bytes (at least 1), as reads from a pipe give them.
inline DrawResult DrawPrinterBytes(std::string_view bytes, const ByteSink& sink,
                                   size_t piece = 4096) {
  Paper paper;
  FindPaper("letter", paper);
  PdfDrawing drawing(paper, sink);
  PageLayout layout([&](PrintedPage&& page) { return drawing.AddPage(page); });
  for (size_t at = 0; at < bytes.size(); at += piece) layout.Take(bytes.substr(at, piece));
  layout.Finish();
  return drawing.Finish();
}

}  // namespace unitprof::fuzz
