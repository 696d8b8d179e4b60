// Rendering a long print run to PDF: a 900-unit report with all seven fields (about 130
// pages), laid out, drawn, and written by the pdf: printer. Prints time and size.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/terminal/terminal_pdf_printer.h"
#include "reports/page_renderer.h"
#include "reports/page_renderer_cairo.h"

namespace unitprof {
namespace {

// With 900 units the identifiers run from 1001 to 1900, four digits each, and the column
// arithmetic in ReportRun counts on short ones.
constexpr int kUnits = 900;
constexpr int kFields = 7;

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The bytes of a print run in the report's shape: the double-width title lines, the heading,
// then per unit a bold header line and seven field lines, a form feed whenever the next block
// would pass 62 lines.
std::string ReportRun() {
  static const char* const kCaptions[kFields] = {
      "Pets", "Parking space", "Keys", "Alarm", "Appliances", "Remarks", "Key holder"};
  std::string bytes = std::string(26, ' ') +
                      "\x0E"
                      "SUNNY ACRES MG\r\n";
  bytes += std::string(30, ' ') +
           "\x0E"
           "APARTMENTS\r\n";
  bytes += std::string(19, ' ') + "Printing the Unit Profile as of 12-23-1996\r\n\r\n";
  // The count starts at 5 on the first page and at 0 after a form feed, and a unit adds 8. The
  // first page breaks at 61 (7 + 61 > 62) and later ones at 56 (7 + 56 > 62), so a full page holds
  // 7 units; 900 units make 128 such pages and one of 4.
  int lines_on_page = 5;
  for (int unit = 1; unit <= kUnits; ++unit) {
    if (kFields + lines_on_page > 62) {
      bytes += "\x0C";
      lines_on_page = 0;
    }
    const std::string id = std::to_string(1000 + unit);
    bytes +=
        "\x1B"
        "EUnit:" +
        id;
    if (unit % 5 == 0) {
      bytes += ", Not in use.";
    } else {
      // Brings "In use by:" to column 20: 5 characters for "Unit:", 4 for the identifier, 10
      // blanks. The subtraction is unsigned, so an identifier over 14 characters would wrap to a
      // huge count.
      bytes += std::string(19 - 5 - id.size(), ' ') + "In use by:" + "Mr J " +
               Padded("Okonkwo-" + id, 15) + "Phone number:(555)123-" + id;
    }
    bytes +=
        "\x1B"
        "F\r\n";
    ++lines_on_page;
    for (int field = 0; field < kFields; ++field) {
      const std::string caption = kCaptions[field];
      const size_t width = field < 5 ? 30 : 50;
      // Caption and dashes make 20 characters together, so the values line up; a caption longer
      // than that would wrap the unsigned count.
      bytes += std::string(6, ' ') + caption + " " + std::string(20 - caption.size(), '-') + ":" +
               Padded("Value " + std::to_string(field + 1) + " of unit " + id + " \xFE ok", width) +
               "\r\n";
      ++lines_on_page;
    }
  }
  return bytes + "\x0C";
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Returns the shortest round in seconds, the one least disturbed by other load. The work runs
// again each round, so it has to reset its own output.
template <class Work>
double Best(int rounds, Work&& work) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
  }
  return best;
}

}  // namespace
}  // namespace unitprof

int main() {
  using namespace unitprof;
  const std::string run = ReportRun();
  std::vector<PrintedPage> pages;
  const double layout = Best(5, [&] { pages = LayOutPages(run); });
  // The first drawing loads the fonts; it is timed on its own.
  std::string pdf;
  const auto sink = [&](std::string_view bytes) {
    pdf.append(bytes);
    return true;
  };
  const double first = Best(1, [&] { WritePdf(pages, sink); });
  const double drawing = Best(5, [&] {
    // The sink appends, so without this the rounds would pile up in one string.
    pdf.clear();
    WritePdf(pages, sink);
  });

  // mkdtemp writes the folder's name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/unitprof-pdf-bench-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  PdfPrinter printer(folder + "/report.pdf");
  const double printer_end = Best(5, [&] {
    printer.Send(run);
    printer.EndJob();
  });
  const auto written = std::filesystem::file_size(folder + "/report.pdf");
  std::filesystem::remove_all(folder);

  std::string png;
  const double picture = Best(3, [&] {
    png.clear();
    // Index 1 is the second page, a full one of 7 units without the title lines.
    WritePng(pages[1], 150, [&](std::string_view bytes) {
      png.append(bytes);
      return true;
    });
  });
  // Linux gives ru_maxrss in kilobytes. It is the peak of the whole process so far, so it covers
  // the stages above together.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  std::printf("print run: %d units x %d lines, %zu bytes, %zu pages\n", kUnits, 1 + kFields,
              run.size(), pages.size());
  std::printf("layout (bytes to pages):        %8.1f ms\n", layout * 1000);
  std::printf("PDF drawing, first (with fonts): %7.1f ms\n", first * 1000);
  std::printf("PDF drawing (best of 5):        %8.1f ms   goal < 1000 ms\n", drawing * 1000);
  std::printf("pdf: printer end of run (best of 5, layout + drawing + fsync + rename): %.1f ms\n",
              printer_end * 1000);
  std::printf("PDF size:                       %8.1f KB   goal < 1024 KB (%.0f bytes a page)\n",
              static_cast<double>(written) / 1024, static_cast<double>(written) / pages.size());
  std::printf("one PNG page at 150 dpi:        %8.1f ms, %.1f KB\n", picture * 1000,
              static_cast<double>(png.size()) / 1024);
  std::printf("peak resident memory:           %8.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
