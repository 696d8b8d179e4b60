// The start-up questions to the terminal and the sorting of its answers from typed keys.
#include "frame/terminal/terminal_query.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "frame/files.h"
#include "frame/terminal/terminal_signals.h"

namespace unitprof {
namespace {

constexpr char kEscape = '\x1B';
// A string from the terminal longer than this is no answer to these questions.
constexpr size_t kLongestAnswer = 256;

// The column of a cursor report's body "row;column", or 0.
int ReportedColumn(std::string_view body) {
  const size_t semicolon = body.find(';');
  if (semicolon == std::string_view::npos || semicolon == 0) return 0;
  int column = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    if (i == semicolon) continue;
    if (body[i] < '0' || body[i] > '9') return 0;
    if (i > semicolon && column < 10000) column = column * 10 + (body[i] - '0');
  }
  return column;
}

}  // namespace

bool AnswerReader::Done() const {
  return (!questions_.utf8 || answers_.cursor_column != 0) &&
         (!questions_.version || answers_.attributes);
}

bool AnswerReader::TakeOne(size_t& at, bool at_deadline) {
  const std::string_view rest = std::string_view(pending_).substr(at);
  auto typed = [&](size_t length) {
    answers_.typed.append(rest.substr(0, length));
    at += length;
    return true;
  };
  auto answer = [&](size_t length) {
    at += length;
    return true;
  };
  if (rest[0] != kEscape) return typed(1);
  if (rest.size() < 2) return at_deadline ? typed(1) : false;
  if (rest[1] == '[') {
    // ESC [ parameters intermediates final: a device attributes answer "ESC [ ? ... c", a
    // cursor report "ESC [ row ; column R", or a key (F10 is ESC [ 2 1 ~).
    size_t end = 2;
    while (end < rest.size() && rest[end] >= 0x20 && rest[end] <= 0x3F) ++end;
    if (end == rest.size()) {
      if (!at_deadline && rest.size() < kLongestAnswer) return false;
      // The start of an answer the deadline cut off is dropped; a key's bytes are keys.
      return rest.size() > 2 && rest[2] == '?' ? answer(rest.size()) : typed(rest.size());
    }
    const char final = rest[end];
    if (final < 0x40 || final > 0x7E) return typed(1);
    const std::string_view body = rest.substr(2, end - 2);
    if (final == 'c' && !body.empty() && body[0] == '?') {
      answers_.attributes = true;
      return answer(end + 1);
    }
    if (final == 'R' && questions_.utf8 && answers_.cursor_column == 0) {
      const int column = ReportedColumn(body);
      if (column > 0) {
        answers_.cursor_column = column;
        return answer(end + 1);
      }
    }
    return typed(end + 1);
  }
  if (rest[1] == 'P') {
    // ESC P > | name and version ESC \: the only string these questions bring. A key never
    // sends one (Alt+P is ESC P, and what follows is typed).
    constexpr std::string_view kNamed = "\x1BP>|";
    if (rest.size() < kNamed.size()) {
      if (rest != kNamed.substr(0, rest.size()) || at_deadline) return typed(1);
      return false;
    }
    if (rest.substr(0, kNamed.size()) != kNamed) return typed(1);
    const size_t end = rest.find("\x1B\\");
    if (end == std::string_view::npos) {
      if (!at_deadline && rest.size() < kLongestAnswer) return false;
      return answer(rest.size());
    }
    answers_.named = true;
    answers_.version = std::string(rest.substr(kNamed.size(), end - kNamed.size()));
    return answer(end + 2);
  }
  return typed(1);
}

bool AnswerReader::Take(std::string_view bytes) {
  pending_.append(bytes);
  size_t at = 0;
  while (at < pending_.size() && TakeOne(at, false)) {
  }
  pending_.erase(0, at);
  return Done();
}

TerminalAnswers AnswerReader::Finish() {
  size_t at = 0;
  while (at < pending_.size() && TakeOne(at, true)) {
  }
  pending_.clear();
  return answers_;
}

TerminalAnswers AskTerminal(int in_fd, int out_fd, const termios& modes,
                            const TerminalQuestions& questions) {
  AnswerReader reader(questions);
  if (!questions.utf8 && !questions.version) return reader.Finish();
  // The answers are read as they come and not shown, and keys typed meanwhile as they are
  // (Enter stays 13, Ctrl+C a key), to be read again later.
  termios quiet = modes;
  quiet.c_iflag &= ~(ICRNL | INLCR | IGNCR | ISTRIP);
  quiet.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (!terminal_signals::SetTerminalModes(quiet, TCSANOW)) return reader.Finish();
  std::string asked;
  if (questions.utf8) asked += "\r\xC3\xA9\033[6n";
  if (questions.version) asked += "\033[>0q\033[c";
  WriteWhole(out_fd, asked);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerDeadlineMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd input{in_fd, POLLIN, 0};
    const int ready = poll(&input, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t n = read(in_fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;  // the terminal has gone: the program finds out soon enough
    if (reader.Take(std::string_view(buffer, static_cast<size_t>(n)))) break;
  }
  if (questions.utf8) WriteWhole(out_fd, "\r  \r");
  terminal_signals::SetTerminalModes(modes, TCSADRAIN);
  return reader.Finish();
}

}  // namespace unitprof
