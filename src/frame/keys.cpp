// Typed characters as the DOS key read gives them.
#include "frame/keys.h"

#include "frame/cp437.h"

namespace unitprof {

std::string TypedKey(char32_t ch) {
  if (ch == 0) return ExtendedKey(3);  // Ctrl+@, as the DOS keyboard gives it
  if (ch == 127) return std::string(1, kBackspace);
  if (ch < 0x80) return std::string(1, static_cast<char>(ch));
  // The glyphs of the control codes (and of 127) would arrive as Esc, Enter, Tab, ...
  const auto code = Cp437FromUnicode(ch);
  if (!code || *code < 0x80) return kUntypableKey;
  return std::string(1, static_cast<char>(*code));
}

}  // namespace unitprof
