// The PDF packer: cairo's PDF taken in pieces of any size gives the same compact file, which
// readers read as cairo's own.
#include "pdf_drawing/pdf_packer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include "support/pdf_text.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

// A PDF of `pages` pages as cairo writes it, each with a line of text.
std::string CairoPdf(int pages) {
  std::string bytes;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes, 612, 792);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  for (int page = 1; page <= pages; ++page) {
    cairo_move_to(cr, 72, 72);
    const std::string text = "page " + std::to_string(page) + " (with parentheses) <and> %";
    cairo_show_text(cr, text.c_str());
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return bytes;
}

std::string Packed(const std::string& pdf, size_t piece) {
  std::string out;
  PdfPacker packer([&](std::string_view bytes) {
    out.append(bytes);
    return true;
  });
  for (size_t at = 0; at < pdf.size(); at += piece) {
    EXPECT_TRUE(packer.Take(std::string_view(pdf).substr(at, piece)));
  }
  EXPECT_TRUE(packer.Finish());
  return out;
}

TEST(PdfPacker, AnyPiecesGiveTheSameSmallerPdfThatReadsAsCairosOwn) {
  if (cairo_version() >= CAIRO_VERSION_ENCODE(1, 17, 6)) {
    GTEST_SKIP() << "this cairo packs its PDF itself, and the packer is not used";
  }
  const std::string pdf = CairoPdf(250);  // more objects than one object stream holds
  const std::string whole = Packed(pdf, pdf.size());
  EXPECT_LT(whole.size(), pdf.size() * 3 / 4);
  for (size_t piece : {1, 7, 4096}) EXPECT_EQ(Packed(pdf, piece), whole) << piece;

  testing::TempDir dir;
  testing::WriteFile(dir.File("cairo.pdf"), pdf);
  testing::WriteFile(dir.File("packed.pdf"), whole);
  const std::vector<std::string> pages = PdfPageTexts(dir.File("packed.pdf"));
  EXPECT_EQ(pages, PdfPageTexts(dir.File("cairo.pdf")));
  ASSERT_EQ(pages.size(), 250u);
  EXPECT_NE(pages[249].find("page 250 (with parentheses) <and> %"), std::string::npos);
}

TEST(PdfPacker, RefusedBytesAndForeignInputFail) {
  const std::string pdf = CairoPdf(2);
  PdfPacker refusing([](std::string_view) { return false; });
  EXPECT_FALSE(refusing.Take(pdf));
  EXPECT_TRUE(refusing.Failed());

  PdfPacker foreign([](std::string_view) { return true; });
  foreign.Take("not a PDF at all\nsecond line\n");
  EXPECT_TRUE(foreign.Failed());
}

}  // namespace
}  // namespace unitprof
