// The drawing of laid-out pages: as PDF (read back with pdftotext) and PNG (read back as
// pixels).
#include "pdf_drawing/page_drawing.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "frame/printer/page_layout.h"
#include "support/pdf_text.h"
#include "support/printer_bytes.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using namespace printer_bytes;

Paper Letter() {
  Paper paper;
  EXPECT_TRUE(FindPaper("letter", paper));
  return paper;
}

class PageDrawing : public ::testing::Test {
 protected:
  // Writes the bytes' pages as a PDF; returns its path.
  std::string Pdf(const std::string& bytes, const std::string& name = "report.pdf") {
    const std::string path = dir.File(name);
    std::ofstream out(path, std::ios::binary);
    const DrawResult result = WritePdf(LayOutPages(bytes), Letter(), [&](std::string_view piece) {
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      return static_cast<bool>(out);
    });
    EXPECT_EQ(result, DrawResult::kDone);
    return path;
  }
  testing::TempDir dir;
};

// The lines of a page's text, blank ones dropped, trailing blanks cut. pdftotext keeps the
// lines' indents but may narrow a wide gap inside a line: such gaps become one blank.
std::vector<std::string> Lines(const std::string& page) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < page.size()) {
    size_t end = page.find('\n', start);
    if (end == std::string::npos) end = page.size();
    std::string line = page.substr(start, end - start);
    line.erase(line.find_last_not_of(' ') + 1);
    const size_t indent = line.find_first_not_of(' ');
    for (size_t at;
         indent != std::string::npos && (at = line.find("  ", indent)) != std::string::npos;) {
      line.erase(at, 1);
    }
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

TEST_F(PageDrawing, ReportTextIsThereToSearchAndCopyPageByPage) {
  const std::string path = Pdf(ReportBytes(10));
  const std::vector<std::string> pages = PdfPageTexts(path);
  ASSERT_EQ(pages.size(), 2u);
  const std::vector<std::string> one = Lines(pages[0]);
  const std::vector<std::string> two = Lines(pages[1]);
  ASSERT_EQ(one.size(), 3u + 7 * 8);
  ASSERT_EQ(two.size(), 3u * 8);
  EXPECT_NE(one[0].find("SUNNY ACRES MG"), std::string::npos) << one[0];
  EXPECT_NE(one[1].find("APARTMENTS"), std::string::npos) << one[1];
  EXPECT_NE(one[2].find("Printing the Unit Profile as of 12-23-1996"), std::string::npos);
  // The header line at column 1, the field lines at column 7, the box characters and the
  // square as Unicode.
  EXPECT_EQ(one[3], "Unit:101 In use by:Mr J Smith Phone number:(555)123-4567");
  EXPECT_EQ(one[4], "      Field 1 -------------:┌─┐ ■ value");
  EXPECT_EQ(one.back(), "      Field 7 -------------:┌─┐ ■ value");
  EXPECT_EQ(one[3 + 6 * 8], "Unit:107 In use by:Mr J Smith Phone number:(555)123-4567");
  EXPECT_EQ(two[0], "Unit:108 In use by:Mr J Smith Phone number:(555)123-4567");
}

TEST_F(PageDrawing, SeventyLinesWithoutFormFeedMakeTwoPages) {
  const std::vector<std::string> pages = PdfPageTexts(Pdf(NumberedLines(1, 70)));
  ASSERT_EQ(pages.size(), 2u);
  const std::vector<std::string> one = Lines(pages[0]);
  const std::vector<std::string> two = Lines(pages[1]);
  ASSERT_EQ(one.size(), 66u);
  EXPECT_EQ(one.back(), "LINE 66");
  EXPECT_EQ(two, (std::vector<std::string>{"LINE 67", "LINE 68", "LINE 69", "LINE 70"}));
}

TEST_F(PageDrawing, BoldUsesTheBoldFaceAndOnlyWhenAsked) {
  const std::string plain = PdfFonts(Pdf("plain\r\n" + kFormFeed, "plain.pdf"));
  const std::string bold = PdfFonts(Pdf(kBoldOn + "bold" + kBoldOff + "\r\n", "bold.pdf"));
  EXPECT_NE(plain.find("DejaVuSansMono "), std::string::npos) << plain;
  EXPECT_EQ(plain.find("DejaVuSansMono-Bold"), std::string::npos) << plain;
  EXPECT_NE(bold.find("DejaVuSansMono-Bold"), std::string::npos) << bold;
  // Both embedded, as subsets of the glyphs used.
  EXPECT_NE(bold.find("yes yes"), std::string::npos) << bold;
  EXPECT_NE(PrinterFontFile(true).find("DejaVuSansMono-Bold"), std::string::npos);
}

TEST_F(PageDrawing, NoPagesStillMakeAPdfOfOneBlankPage) {
  const std::vector<std::string> pages = PdfPageTexts(Pdf(""));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(Lines(pages[0]).empty());
}

TEST_F(PageDrawing, RefusedBytesAreAWriteFailure) {
  const std::vector<PrintedPage> pages = LayOutPages(ReportBytes(3));
  const ByteSink refuse = [](std::string_view) { return false; };
  EXPECT_EQ(WritePdf(pages, Letter(), refuse), DrawResult::kWriteFailed);
  EXPECT_EQ(WritePng(pages[0], Letter(), 50, refuse), DrawResult::kWriteFailed);
}

// A PNG page read back as grey levels.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> grey;

  bool Dark(int x, int y) const { return grey[static_cast<size_t>(y) * width + x] < 128; }
  int InkIn(int top, int bottom) const {
    int ink = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < width; ++x) ink += Dark(x, y) ? 1 : 0;
    }
    return ink;
  }
  // The first and last columns with ink in rows top..bottom-1; {-1, -1} when blank.
  std::pair<int, int> Span(int top, int bottom) const {
    std::pair<int, int> span{-1, -1};
    for (int x = 0; x < width; ++x) {
      for (int y = top; y < bottom; ++y) {
        if (!Dark(x, y)) continue;
        if (span.first < 0) span.first = x;
        span.second = x;
      }
    }
    return span;
  }
  int FirstInkRow() const {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (Dark(x, y)) return y;
      }
    }
    return -1;
  }
};

Picture DrawPng(const PrintedPage& page, int dpi) {
  std::string png;
  EXPECT_EQ(WritePng(page, Letter(), dpi,
                     [&](std::string_view piece) {
                       png.append(piece);
                       return true;
                     }),
            DrawResult::kDone);
  struct Reader {
    const std::string* bytes;
    size_t at = 0;
  } reader{&png};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(r->bytes->data() + r->at, length, data);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  Picture picture;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    picture.width = cairo_image_surface_get_width(surface);
    picture.height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const auto* pixel = reinterpret_cast<const uint32_t*>(data + y * stride) + x;
        const uint32_t value = *pixel;
        picture.grey.push_back(static_cast<unsigned char>(
            (((value >> 16) & 255) + ((value >> 8) & 255) + (value & 255)) / 3));
      }
    }
  }
  cairo_surface_destroy(surface);
  return picture;
}

// At 180 dots per inch on letter paper, where the grid is scaled to fit the sheet's height:
// a column and a line in dots, the grid's left edge and the top of line 1's glyphs.
constexpr int kDpi = 180;
const GridOnSheet kGrid = PlaceGrid(Letter());
const double kDotsPerUnit = kGrid.points_per_unit * kDpi / 72;
const double kColumnDots = kColumnUnits * kDotsPerUnit;
const double kLineDots = kLineUnits * kDotsPerUnit;
const double kMarginDots = kGrid.left_points * kDpi / 72;
const double kTopDots = kGrid.top_points * kDpi / 72;

TEST(PagePicture, BoldIsDarkerAndDoubleWidthTwiceAsWide) {
  const std::string ten(10, 'X');
  const std::vector<PrintedPage> pages =
      LayOutPages(ten + "\r\n\r\n" + kBoldOn + ten + kBoldOff + "\r\n\r\n" + kWide + ten + "\r\n");
  ASSERT_EQ(pages.size(), 1u);
  const Picture picture = DrawPng(pages[0], kDpi);
  ASSERT_EQ(picture.width, 1530);  // 8.5 x 11 inches
  ASSERT_EQ(picture.height, 1980);
  const auto band = [](int line) {
    return std::pair{static_cast<int>(kTopDots + (line - 1) * kLineDots),
                     static_cast<int>(kTopDots + line * kLineDots)};
  };
  const auto [plain_top, plain_bottom] = band(1);
  const auto [bold_top, bold_bottom] = band(3);
  const auto [wide_top, wide_bottom] = band(5);
  const int plain_ink = picture.InkIn(plain_top, plain_bottom);
  EXPECT_GT(plain_ink, 500);
  EXPECT_GT(picture.InkIn(bold_top, bold_bottom), plain_ink * 5 / 4);
  EXPECT_EQ(picture.InkIn(band(2).first, band(2).second), 0);

  const auto plain = picture.Span(plain_top, plain_bottom);
  const auto bold = picture.Span(bold_top, bold_bottom);
  const auto wide = picture.Span(wide_top, wide_bottom);
  // Ten characters from column 1: at the grid's left edge, ten columns across (20 when wide).
  for (const auto& span : {plain, bold, wide}) {
    EXPECT_GE(span.first, kMarginDots);
    EXPECT_LE(span.first, kMarginDots + kColumnDots / 3);
  }
  EXPECT_GT(plain.second, kMarginDots + 10 * kColumnDots - kColumnDots / 3);
  EXPECT_LE(plain.second, kMarginDots + 10 * kColumnDots);
  EXPECT_GT(wide.second, kMarginDots + 20 * kColumnDots - 2 * kColumnDots / 3);
  EXPECT_LE(wide.second, kMarginDots + 20 * kColumnDots);
}

// Every line lands on its sixth of an inch: line 66 is as far below line 1 as 65 lines are.
TEST(PagePicture, LinesKeepTheirPlaceDownTheWholePage) {
  std::string bytes;
  for (int line = 1; line <= 66; ++line)
    bytes += (line == 1 || line == 66 ? "X" : "") + std::string("\r\n");
  const std::vector<PrintedPage> pages = LayOutPages(bytes);
  ASSERT_EQ(pages.size(), 1u);
  const Picture picture = DrawPng(pages[0], kDpi);
  const int first = picture.FirstInkRow();
  ASSERT_GE(first, 0);
  EXPECT_GE(first, static_cast<int>(kSheetMarginPoints * kDpi / 72));  // inside the margin
  int last = -1;
  for (int y = picture.height - 1; y >= 0 && last < 0; --y) {
    if (picture.InkIn(y, y + 1) > 0) last = y;
  }
  const int bottom_of_first = [&] {
    int y = first;
    while (picture.InkIn(y + 1, y + 2) > 0) ++y;
    return y;
  }();
  EXPECT_NEAR(last - bottom_of_first, 65 * kLineDots, 1.0);
  // Line 66's X is whole, clear of the sheet's bottom edge: as tall as line 1's, with blank
  // paper below it.
  const int top_of_last = [&] {
    int y = last;
    while (picture.InkIn(y - 1, y) > 0) --y;
    return y;
  }();
  EXPECT_NEAR(last - top_of_last, bottom_of_first - first, 1.0);
  EXPECT_LT(last, picture.height - 1);
}

}  // namespace
}  // namespace unitprof
