// A TrueType font without its hinting: the programs and tables that fit glyphs to a screen's
// pixels, which a PDF printed or viewed at any size does without. Half of an embedded subset
// of DejaVu Sans Mono is hinting.
#pragma once

#include <string>
#include <string_view>

namespace unitprof {

// `font` without its cvt, fpgm and prep tables and with every glyph's instructions dropped,
// the table checksums made right again; false (and `out` untouched) when `font` is not a
// TrueType font this can read, which is then best kept as it is.
bool WithoutHinting(std::string_view font, std::string& out);

}  // namespace unitprof
