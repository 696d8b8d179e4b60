// The PDF filter's way from the printer's bytes to a drawn PDF, as the fuzz target drives
// it: one place to repoint when the filter lays pages out as the bytes come.
#pragma once

#include <string_view>

#include "frame/printer/page_drawing.h"
#include "frame/printer/page_layout.h"

namespace unitprof::fuzz {

inline DrawResult DrawPrinterBytes(std::string_view bytes, const ByteSink& sink) {
  return WritePdf(LayOutPages(bytes), sink);
}

}  // namespace unitprof::fuzz
