// The locale, and the terminal's answer whether it takes UTF-8.
#include "frame/terminal/terminal_encoding.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace unitprof {
namespace {

bool CodesetIs(const char* name) {
  return std::strcmp(nl_langinfo(CODESET), name) == 0;
}

}  // namespace

bool TakeLocaleFromEnvironment() {
  std::setlocale(LC_CTYPE, "");
  return CodesetIs("UTF-8");
}

GlyphEncoding ChooseGlyphEncoding(bool locale_utf8, const TerminalAnswers& answers) {
  if (locale_utf8) return GlyphEncoding::kUtf8;
  if (answers.cursor_column == 2) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "en_US.UTF-8");
    return GlyphEncoding::kUtf8;
  }
  return CodesetIs("ANSI_X3.4-1968") ? GlyphEncoding::kAscii : GlyphEncoding::kLocale;
}

}  // namespace unitprof
