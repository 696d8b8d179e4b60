// The printer's pages drawn by cairo, with the printer's typeface found through fontconfig
// and rendered by FreeType; each character is placed on its column, never advanced by the
// font, so no line drifts.
#include "frame/printer/page_drawing.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <memory>
#include <string>

#include "frame/cp437.h"

namespace unitprof {
namespace {

// The baseline stands this far below the top of its 1/6 inch line: capitals (0.73 of the
// size) start a little below the line's top, so even line 1 keeps clear of the sheet's edge,
// and descenders reach no further than the next line's blank top.
constexpr int kBaselineUnits = 52;
constexpr double kPointsPerUnit = 72.0 / kUnitsPerInch;

struct Face {
  std::string file;
  cairo_font_face_t* face = nullptr;
  double size = 0;                       // font size in units for a 1/10 inch advance
  std::array<unsigned long, 256> glyph;  // glyph index of each code page 437 byte
};

struct PrinterFonts {
  Face book;
  Face bold;
  bool found = false;
};

bool LoadFace(int weight, Face& face) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans Mono"));
  FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcPatternAddInteger(pattern, FC_WEIGHT, weight);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8* file = nullptr;
  if (match == nullptr || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
    if (match != nullptr) FcPatternDestroy(match);
    return false;
  }
  face.file = reinterpret_cast<const char*>(file);
  face.face = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);
  if (cairo_font_face_status(face.face) != CAIRO_STATUS_SUCCESS) return false;

  // Measure at a round size, then size the face so that its advance is one column exactly.
  constexpr double kProbeSize = 1000;
  cairo_matrix_t font_matrix;
  cairo_matrix_t identity;
  cairo_matrix_init_scale(&font_matrix, kProbeSize, kProbeSize);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* scaled =
      cairo_scaled_font_create(face.face, &font_matrix, &identity, options);
  cairo_font_options_destroy(options);
  bool ok = cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS;
  face.glyph.fill(0);
  for (int code = 0x20; ok && code < 256; ++code) {
    const std::string utf8 = Utf8Encode(Cp437Glyph(static_cast<unsigned char>(code)));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         &glyphs, &count, nullptr, nullptr,
                                         nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1) {
      face.glyph[code] = glyphs[0].index;
    }
    cairo_glyph_free(glyphs);
  }
  if (ok) {
    cairo_glyph_t zero{face.glyph['0'], 0, 0};
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(scaled, &zero, 1, &extents);
    ok = extents.x_advance > 0;
    if (ok) face.size = kProbeSize * kColumnUnits / extents.x_advance;
  }
  cairo_scaled_font_destroy(scaled);
  return ok;
}

const PrinterFonts& Fonts() {
  static const PrinterFonts fonts = [] {
    PrinterFonts loaded;
    loaded.found = FcInit() && LoadFace(FC_WEIGHT_REGULAR, loaded.book) &&
                   LoadFace(FC_WEIGHT_BOLD, loaded.bold);
    return loaded;
  }();
  return fonts;
}

// Draws one page's runs on `cr`, whose user space is in units from the page's top left.
void DrawPage(cairo_t* cr, const PrintedPage& page, const PrinterFonts& fonts) {
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;
  for (const GlyphRun& run : page.runs) {
    const Face& face = run.bold ? fonts.bold : fonts.book;
    cairo_set_font_face(cr, face.face);
    cairo_matrix_t font_matrix;
    cairo_matrix_init_scale(&font_matrix, face.size * (run.wide ? 2 : 1), face.size);
    cairo_set_font_matrix(cr, &font_matrix);
    const int step = kColumnUnits * (run.wide ? 2 : 1);
    const int left = run.LeftUnits();
    const int baseline = run.TopUnits() + kBaselineUnits;
    glyphs.clear();
    clusters.clear();
    utf8.clear();
    for (size_t i = 0; i < run.text.size(); ++i) {
      const auto code = static_cast<unsigned char>(run.text[i]);
      const std::string character = Utf8Encode(Cp437Glyph(code));
      utf8 += character;
      glyphs.push_back(cairo_glyph_t{face.glyph[code],
                                     static_cast<double>(left + static_cast<int>(i) * step),
                                     static_cast<double>(baseline)});
      clusters.push_back(cairo_text_cluster_t{static_cast<int>(character.size()), 1});
    }
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(),
                           static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
  }
}

struct SinkClosure {
  const ByteSink* sink;
  bool failed = false;
};

cairo_status_t WriteToSink(void* closure, const unsigned char* data, unsigned int length) {
  auto* target = static_cast<SinkClosure*>(closure);
  if (target->failed ||
      !(*target->sink)(std::string_view(reinterpret_cast<const char*>(data), length))) {
    target->failed = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

DrawResult ResultOf(cairo_status_t status, const SinkClosure& closure) {
  if (closure.failed) return DrawResult::kWriteFailed;
  return status == CAIRO_STATUS_SUCCESS ? DrawResult::kDone : DrawResult::kDrawFailed;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

}  // namespace

const char* DrawResultText(DrawResult result) {
  switch (result) {
    case DrawResult::kDone:
      return "done";
    case DrawResult::kWriteFailed:
      return "the file could not be written";
    case DrawResult::kNoFont:
      return "no monospace font found (install fonts-dejavu-core)";
    case DrawResult::kDrawFailed:
      return "cairo could not draw the pages";
  }
  return "";
}

std::string_view PrinterFontFile(bool bold) {
  const PrinterFonts& fonts = Fonts();
  if (!fonts.found) return {};
  return bold ? fonts.bold.file : fonts.book.file;
}

DrawResult WritePdf(const std::vector<PrintedPage>& pages, const ByteSink& sink) {
  const PrinterFonts& fonts = Fonts();
  if (!fonts.found) return DrawResult::kNoFont;
  SinkClosure closure{&sink};
  Surface surface(
      cairo_pdf_surface_create_for_stream(WriteToSink, &closure, kPageWidthUnits * kPointsPerUnit,
                                          kPageHeightUnits * kPointsPerUnit),
      cairo_surface_destroy);
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, "Printed report");
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "unitprof");
  {
    Context cr(cairo_create(surface.get()), cairo_destroy);
    cairo_scale(cr.get(), kPointsPerUnit, kPointsPerUnit);
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    for (const PrintedPage& page : pages) {
      DrawPage(cr.get(), page, fonts);
      cairo_show_page(cr.get());
      if (closure.failed || cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) break;
    }
    if (pages.empty()) cairo_show_page(cr.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
      return ResultOf(cairo_status(cr.get()), closure);
  }
  cairo_surface_finish(surface.get());
  return ResultOf(cairo_surface_status(surface.get()), closure);
}

DrawResult WritePng(const PrintedPage& page, int dots_per_inch, const ByteSink& sink) {
  const PrinterFonts& fonts = Fonts();
  if (!fonts.found) return DrawResult::kNoFont;
  if (dots_per_inch < 1 || dots_per_inch > 600) return DrawResult::kDrawFailed;
  const int width = kPageWidthUnits * dots_per_inch / kUnitsPerInch;
  const int height = kPageHeightUnits * dots_per_inch / kUnitsPerInch;
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                  cairo_surface_destroy);
  {
    Context cr(cairo_create(surface.get()), cairo_destroy);
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    const double scale = static_cast<double>(dots_per_inch) / kUnitsPerInch;
    cairo_scale(cr.get(), scale, scale);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr.get(), options);
    cairo_font_options_destroy(options);
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    DrawPage(cr.get(), page, fonts);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return DrawResult::kDrawFailed;
  }
  cairo_surface_flush(surface.get());
  SinkClosure closure{&sink};
  return ResultOf(cairo_surface_write_to_png_stream(surface.get(), WriteToSink, &closure), closure);
}

}  // namespace unitprof
