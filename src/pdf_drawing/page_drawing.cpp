// The printer's pages drawn by cairo, with the printer's typeface found through fontconfig
// and rendered by FreeType; each character is placed on its column, never advanced by the
// font, so no line drifts. cairo's PDF goes out through the packer, which makes it compact.
#include "pdf_drawing/page_drawing.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "frame/cp437.h"
#include "pdf_drawing/pdf_packer.h"

namespace unitprof {
namespace {

struct Face {
  std::string file;
  cairo_font_face_t* face = nullptr;
  double size = 0;                       // font size in units for a 1/10 inch advance
  double ascent = 0;                     // the font's height above and below its baseline,
  double descent = 0;                    // in units at that size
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
    if (ok) {
      face.size = kProbeSize * kColumnUnits / extents.x_advance;
      cairo_font_extents_t font;
      cairo_scaled_font_extents(scaled, &font);
      face.ascent = font.ascent * face.size / kProbeSize;
      face.descent = font.descent * face.size / kProbeSize;
    }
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

// Draws one page's runs on `cr`, whose user space is in units from the top of line 1's glyphs
// at the grid's left edge.
void DrawPage(cairo_t* cr, const PrintedPage& page, const PrinterFonts& fonts,
              double baseline_units) {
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
    const double baseline = run.TopUnits() + baseline_units;
    glyphs.clear();
    clusters.clear();
    utf8.clear();
    for (size_t i = 0; i < run.text.size(); ++i) {
      const auto code = static_cast<unsigned char>(run.text[i]);
      const std::string character = Utf8Encode(Cp437Glyph(code));
      utf8 += character;
      glyphs.push_back(cairo_glyph_t{
          face.glyph[code], static_cast<double>(left + static_cast<int>(i) * step), baseline});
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

GridOnSheet PlaceGrid(const Paper& paper) {
  const PrinterFonts& fonts = Fonts();
  // Without a font nothing is drawn; a line's usual proportions keep the figures sound.
  const double ascent =
      fonts.found ? std::max(fonts.book.ascent, fonts.bold.ascent) : kLineUnits * 0.8;
  const double descent =
      fonts.found ? std::max(fonts.book.descent, fonts.bold.descent) : kLineUnits * 0.2;
  // The glyphs' full height from the top of line 1 to the bottom of line 66; a hair more, so
  // that rounding in a reader never puts an edge outside.
  const double height_units = ascent + (kPageLines - 1) * kLineUnits + descent + 0.5;
  const double width_units = kGridWidthUnits;
  const double room_width = paper.width_points - 2 * kSheetMarginPoints;
  const double room_height = paper.height_points - 2 * kSheetMarginPoints;
  GridOnSheet grid;
  grid.points_per_unit = std::min(room_width / width_units, room_height / height_units);
  grid.left_points = (paper.width_points - width_units * grid.points_per_unit) / 2;
  grid.top_points = (paper.height_points - height_units * grid.points_per_unit) / 2;
  grid.baseline_units = ascent + 0.25;
  return grid;
}

struct PdfDrawing::State {
  GridOnSheet grid;
  PdfPacker packer;
  SinkClosure closure;
  Surface surface{nullptr, cairo_surface_destroy};
  Context cr{nullptr, cairo_destroy};
  int pages = 0;
  DrawResult failure = DrawResult::kDone;

  // cairo 1.17.6 and later write object and cross-reference streams themselves.
  State(const Paper& paper, ByteSink sink)
      : grid(PlaceGrid(paper)),
        packer(std::move(sink), cairo_version() < CAIRO_VERSION_ENCODE(1, 17, 6)) {}
};

namespace {

// cairo's bytes go to the packer, which passes its own on to the sink.
cairo_status_t WriteToPacker(void* closure, const unsigned char* data, unsigned int length) {
  auto* packer = static_cast<PdfPacker*>(closure);
  return packer->Take(std::string_view(reinterpret_cast<const char*>(data), length))
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

PdfDrawing::PdfDrawing(const Paper& paper, ByteSink sink)
    : state_(std::make_unique<State>(paper, std::move(sink))) {
  const PrinterFonts& fonts = Fonts();
  if (!fonts.found) {
    state_->failure = DrawResult::kNoFont;
    return;
  }
  state_->surface.reset(cairo_pdf_surface_create_for_stream(
      WriteToPacker, &state_->packer, paper.width_points, paper.height_points));
  cairo_pdf_surface_set_metadata(state_->surface.get(), CAIRO_PDF_METADATA_TITLE, "Printed report");
  cairo_pdf_surface_set_metadata(state_->surface.get(), CAIRO_PDF_METADATA_CREATOR, "unitprof");
  state_->cr.reset(cairo_create(state_->surface.get()));
  cairo_t* cr = state_->cr.get();
  cairo_translate(cr, state_->grid.left_points, state_->grid.top_points);
  cairo_scale(cr, state_->grid.points_per_unit, state_->grid.points_per_unit);
  cairo_set_source_rgb(cr, 0, 0, 0);
}

PdfDrawing::~PdfDrawing() = default;

bool PdfDrawing::AddPage(const PrintedPage& page) {
  State& state = *state_;
  if (state.failure != DrawResult::kDone) return false;
  DrawPage(state.cr.get(), page, Fonts(), state.grid.baseline_units);
  cairo_show_page(state.cr.get());
  ++state.pages;
  if (state.packer.Failed()) {
    state.failure = DrawResult::kWriteFailed;
  } else if (cairo_status(state.cr.get()) != CAIRO_STATUS_SUCCESS) {
    state.failure = DrawResult::kDrawFailed;
  }
  return state.failure == DrawResult::kDone;
}

DrawResult PdfDrawing::Finish() {
  State& state = *state_;
  if (state.failure != DrawResult::kDone) return state.failure;
  if (state.pages == 0) cairo_show_page(state.cr.get());
  const cairo_status_t drawn = cairo_status(state.cr.get());
  state.cr.reset();
  cairo_surface_finish(state.surface.get());
  const cairo_status_t finished = cairo_surface_status(state.surface.get());
  if (state.packer.Failed()) return DrawResult::kWriteFailed;
  if (drawn != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS) {
    return DrawResult::kDrawFailed;
  }
  if (!state.packer.Finish()) return DrawResult::kWriteFailed;
  return DrawResult::kDone;
}

DrawResult WritePdf(const std::vector<PrintedPage>& pages, const Paper& paper,
                    const ByteSink& sink) {
  PdfDrawing drawing(paper, sink);
  for (const PrintedPage& page : pages) {
    if (!drawing.AddPage(page)) break;
  }
  return drawing.Finish();
}

DrawResult WritePng(const PrintedPage& page, const Paper& paper, int dots_per_inch,
                    const ByteSink& sink) {
  const PrinterFonts& fonts = Fonts();
  if (!fonts.found) return DrawResult::kNoFont;
  if (dots_per_inch < 1 || dots_per_inch > 600) return DrawResult::kDrawFailed;
  const double dots_per_point = dots_per_inch / 72.0;
  const int width = static_cast<int>(paper.width_points * dots_per_point + 0.5);
  const int height = static_cast<int>(paper.height_points * dots_per_point + 0.5);
  const GridOnSheet grid = PlaceGrid(paper);
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                  cairo_surface_destroy);
  {
    Context cr(cairo_create(surface.get()), cairo_destroy);
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_scale(cr.get(), dots_per_point, dots_per_point);
    cairo_translate(cr.get(), grid.left_points, grid.top_points);
    cairo_scale(cr.get(), grid.points_per_unit, grid.points_per_unit);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr.get(), options);
    cairo_font_options_destroy(options);
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    DrawPage(cr.get(), page, fonts, grid.baseline_units);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return DrawResult::kDrawFailed;
  }
  cairo_surface_flush(surface.get());
  SinkClosure closure{&sink};
  return ResultOf(cairo_surface_write_to_png_stream(surface.get(), WriteToSink, &closure), closure);
}

}  // namespace unitprof
