// Which characters the terminal can show: the locale's, or UTF-8 found by asking the terminal.
#pragma once

#include <termios.h>

#include "frame/terminal/terminal_glyphs.h"

namespace unitprof {

// Sets the character-type locale from the environment. A UTF-8 locale gives kUtf8. In any
// other, the terminal is asked whether it takes UTF-8 (it is sent one two-byte character and
// asked where the cursor went); if it does, the locale becomes C.UTF-8 so that typed
// characters decode too. Otherwise the locale's character set (kLocale), or plain ASCII.
// `original` is the terminal's mode (flow control already off), restored after the question;
// the terminal is to be armed (terminal_signals::Arm), so that a signal during the question
// restores it too.
GlyphEncoding ChooseGlyphEncoding(int in_fd, int out_fd, const termios& original);

}  // namespace unitprof
