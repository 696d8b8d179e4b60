// Fuzzes the PDF filter's input: any printer bytes are laid out and drawn into a whole PDF,
// written into a sink that keeps only its length and its ends.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "pdf_filter_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace unitprof;
  using namespace unitprof::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t written = 0;
  std::string head;
  std::string tail;
  const DrawResult result = DrawPrinterBytes(bytes, [&](std::string_view piece) {
    written += piece.size();
    if (head.size() < 8) head += piece.substr(0, 8 - head.size());
    tail += piece;
    if (tail.size() > 16) tail.erase(0, tail.size() - 16);
    return true;
  });
  const std::string detail = "bytes \"" + Escaped(bytes) + "\"";
  FUZZ_CHECK(result == DrawResult::kDone, std::string(DrawResultText(result)) + "; " + detail);
  FUZZ_CHECK(head.starts_with("%PDF-"), "head \"" + Escaped(head) + "\"; " + detail);
  FUZZ_CHECK(tail.find("%%EOF") != std::string::npos, "tail \"" + Escaped(tail) + "\"; " + detail);
  FUZZ_CHECK(written > 100, detail);
  return 0;
}
