// Which characters the terminal can show: the locale's, or UTF-8 that the terminal says it
// takes.
#pragma once

#include "frame/terminal/terminal_glyphs.h"
#include "frame/terminal/terminal_query.h"

namespace unitprof {

// Sets the character-type locale from the environment; whether it is UTF-8 (else the
// terminal is to be asked, TerminalQuestions::utf8).
bool TakeLocaleFromEnvironment();

// A UTF-8 locale gives kUtf8. In any other, a terminal that took the question's two bytes as
// one character gives kUtf8 too, and the locale becomes C.UTF-8 so that typed characters
// decode as well. Otherwise the locale's character set (kLocale), or plain ASCII.
GlyphEncoding ChooseGlyphEncoding(bool locale_utf8, const TerminalAnswers& answers);

}  // namespace unitprof
