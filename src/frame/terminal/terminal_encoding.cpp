// The locale and the question to the terminal whether it takes UTF-8.
#include "frame/terminal/terminal_encoding.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstring>
#include <string>

#include "frame/files.h"
#include "frame/terminal/terminal_signals.h"

namespace unitprof {
namespace {

// How long a terminal is given to report its cursor position.
constexpr int kAnswerMs = 300;

bool CodesetIs(const char* name) {
  return std::strcmp(nl_langinfo(CODESET), name) == 0;
}

// Writes "é" in UTF-8 at the line's start and asks for the cursor's place (the terminal
// answers ESC [ row ; column R): column 2 means the two bytes made one character.
bool TerminalTakesUtf8(int in_fd, int out_fd, const termios& original) {
  termios quiet = original;
  quiet.c_lflag &= ~(ICANON | ECHO);
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (!terminal_signals::SetTerminalModes(quiet, TCSANOW)) return false;
  WriteWhole(out_fd, "\r\xC3\xA9\033[6n");
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  while (answer.find('R') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd input{in_fd, POLLIN, 0};
    if (poll(&input, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[64];
    const ssize_t n = read(in_fd, buffer, sizeof buffer);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  WriteWhole(out_fd, "\r  \r");
  terminal_signals::SetTerminalModes(original, TCSADRAIN);
  const size_t start = answer.rfind("\033[");
  const size_t end = answer.find('R', start == std::string::npos ? 0 : start);
  if (start == std::string::npos || end == std::string::npos) return false;
  const size_t semicolon = answer.find(';', start);
  if (semicolon == std::string::npos || semicolon > end) return false;
  return answer.substr(semicolon + 1, end - semicolon - 1) == "2";
}

}  // namespace

GlyphEncoding ChooseGlyphEncoding(int in_fd, int out_fd, const termios& original) {
  std::setlocale(LC_CTYPE, "");
  if (CodesetIs("UTF-8")) return GlyphEncoding::kUtf8;
  if (TerminalTakesUtf8(in_fd, out_fd, original)) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "en_US.UTF-8");
    return GlyphEncoding::kUtf8;
  }
  return CodesetIs("ANSI_X3.4-1968") ? GlyphEncoding::kAscii : GlyphEncoding::kLocale;
}

}  // namespace unitprof
