// Fuzzes the page layout of the printer's bytes: every run lies on the page and holds ink
// only, each sheet carries the characters a plain model of the print head puts on it, and
// the pages are the form feeds and the overflows, and the last sheet when it has ink.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/printer/page_layout.h"
#include "fuzz_check.h"

namespace unitprof::fuzz {
namespace {

// The print head and the paper, counting what the layout should give: the sheets fed out
// by a form feed, those fed out by running off the bottom, and the ink on each sheet.
class PrintHeadModel {
 public:
  void Take(unsigned char code) {
    if (after_escape_) {
      after_escape_ = false;
      if (code == '@') wide_ = false;
      return;
    }
    if (code == 0x1B) {
      after_escape_ = true;
    } else if (code == '\r') {
      column_ = 1;
    } else if (code == '\n') {
      NextLine();
    } else if (code == 0x0C) {
      if (!at_top_after_running_off_) {
        ++form_feeds;
        NewSheet();
      }
      at_top_after_running_off_ = false;
    } else if (code == 0x0E) {
      wide_ = true;
    } else if (code == 0x14) {
      wide_ = false;
    } else if (code >= 0x20 && code != 0x7F) {
      if (column_ + (wide_ ? 1 : 0) > kPageColumns) NextLine();
      // A character printed: the paper is no longer at the top of a sheet it ran onto.
      at_top_after_running_off_ = false;
      if (code != ' ') ++ink.back();
      column_ += wide_ ? 2 : 1;
    }
  }

  int form_feeds = 0;
  int overflows = 0;
  std::vector<int> ink{0};  // non-blank characters on each sheet, the one in the printer last

 private:
  void NextLine() {
    column_ = 1;
    wide_ = false;
    at_top_after_running_off_ = false;
    if (++line_ > kPageLines) {
      ++overflows;
      NewSheet();
      at_top_after_running_off_ = true;
    }
  }
  void NewSheet() {
    line_ = 1;
    column_ = 1;
    wide_ = false;
    ink.push_back(0);
  }

  int line_ = 1;
  int column_ = 1;
  bool wide_ = false;
  bool after_escape_ = false;
  bool at_top_after_running_off_ = false;
};

}  // namespace
}  // namespace unitprof::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace unitprof;
  using namespace unitprof::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<PrintedPage> pages = LayOutPages(bytes);
  const std::string detail = "bytes \"" + Escaped(bytes) + "\"";

  PrintHeadModel model;
  for (char c : bytes) model.Take(static_cast<unsigned char>(c));
  const bool last_sheet_inked = model.ink.back() > 0;
  const int expected_pages = model.form_feeds + model.overflows + (last_sheet_inked ? 1 : 0);
  FUZZ_CHECK(static_cast<int>(pages.size()) == expected_pages,
             std::to_string(pages.size()) + " pages, " + std::to_string(model.form_feeds) +
                 " form feeds, " + std::to_string(model.overflows) + " overflows, last sheet " +
                 (last_sheet_inked ? "inked" : "blank") + "; " + detail);

  for (size_t n = 0; n < pages.size(); ++n) {
    int ink = 0;
    for (const GlyphRun& run : pages[n].runs) {
      const std::string where = "page " + std::to_string(n + 1) + " run at line " +
                                std::to_string(run.line) + " column " + std::to_string(run.column) +
                                " \"" + Escaped(run.text) + "\"; " + detail;
      FUZZ_CHECK(run.line >= 1 && run.line <= kPageLines, where);
      FUZZ_CHECK(run.column >= 1 && run.column + run.Columns() - 1 <= kPageColumns, where);
      FUZZ_CHECK(!run.text.empty() && run.text.front() != ' ' && run.text.back() != ' ', where);
      FUZZ_CHECK(
          run.LeftUnits() >= 0 && run.LeftUnits() + run.Columns() * kColumnUnits <= kGridWidthUnits,
          where);
      FUZZ_CHECK(run.TopUnits() >= 0 && run.TopUnits() + kLineUnits <= kGridHeightUnits, where);
      for (char c : run.text) {
        const auto code = static_cast<unsigned char>(c);
        FUZZ_CHECK(code >= 0x20 && code != 0x7F, where);
        ink += c != ' ';
      }
    }
    FUZZ_CHECK(ink == model.ink[n], "page " + std::to_string(n + 1) + " has " +
                                        std::to_string(ink) + " characters, the model " +
                                        std::to_string(model.ink[n]) + "; " + detail);
  }
  return 0;
}
