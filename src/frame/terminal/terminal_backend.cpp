// The real terminal: set-up and restore, drawing, keys, speaker, printer and hand-off.
#include "frame/terminal/terminal_backend.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

#include "frame/files.h"
#include "frame/keys.h"
#include "frame/printer/printer_child.h"
#include "frame/printer/printer_port.h"
#include "frame/run_error.h"
#include "frame/terminal/terminal_caps.h"
#include "frame/terminal/terminal_emulator.h"
#include "frame/terminal/terminal_encoding.h"
#include "frame/terminal/terminal_glyphs.h"
#include "frame/terminal/terminal_keys.h"
#include "frame/terminal/terminal_painter.h"
#include "frame/terminal/terminal_palette.h"
#include "frame/terminal/terminal_query.h"
#include "frame/terminal/terminal_signals.h"

namespace unitprof {
namespace {

constexpr char kFallbackTerm[] = "xterm-256color";
// ncurses waits this long after a lone Esc for the rest of a key sequence (its own default
// is a full second).
constexpr int kEscDelayMs = 25;
constexpr double kTicksPerSecond = 18.2;
constexpr int kSilence = 32767;
// Of the keys typed while the terminal answered, as many as ncurses can take back.
constexpr size_t kTypedKept = 128;
// The longest key sequence looked for among those typed then.
constexpr size_t kLongestKey = 16;

// Terminals known to take the DECSCUSR cursor shapes when their terminfo entry does not say.
bool TakesCursorShapes(const std::string& term) {
  for (const char* prefix : {"xterm", "rxvt-unicode", "alacritty", "foot", "kitty", "vte", "st-"}) {
    if (term.rfind(prefix, 0) == 0) return true;
  }
  // tmux passes them on to the terminal it runs in, whatever TERM says inside it.
  return std::getenv("TMUX") != nullptr &&
         (term.rfind("screen", 0) == 0 || term.rfind("tmux", 0) == 0);
}

int ExecErrorNumber(int errno_value) {
  switch (errno_value) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kPathNotFound;
    default:  // EACCES, EPERM, ENOEXEC, EISDIR, ETXTBSY, ...
      return kPathFileAccess;
  }
}

using Clock = std::chrono::steady_clock;

// How often a print run's question "is a key waiting?" looks at the keyboard.
constexpr auto kKeyLook = std::chrono::milliseconds(16);
// How often a key wait gives a slow printer what it still holds.
constexpr int kPushLookMs = 50;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void LeaveAtExit() {
  StopAllPrinterChildren();
  terminal_signals::Leave();
}

// How long the rest of a terminal's late answer to the start-up questions may take to come.
constexpr int kAnswerRestMs = 100;

// An Esc that starts a key sequence ncurses does not know (Alt+arrows, F-keys with
// modifiers on some entries) comes over byte by byte, and its other bytes are already here,
// where a lone Esc has none behind it. Such a sequence (ESC [ parameters final, or ESC O x)
// is taken as one key without a DOS code, so that it is neither an Esc nor typed text. So is
// a terminal's answer to the start-up questions that came after their deadline (its device
// attributes are such a sequence; its name and version are ESC P > | text ESC \). Anything
// else after the Esc is given back to be read as it stands.
bool SkipsUnknownSequence(WINDOW* keyboard) {
  std::vector<wint_t> taken;
  auto next = [&]() -> int {
    wint_t ch = 0;
    if (wget_wch(keyboard, &ch) != OK) return -1;
    taken.push_back(ch);
    return static_cast<int>(ch);
  };
  const int introducer = next();
  bool complete = false;
  if (introducer == 'O') {
    const int final = next();
    complete = final >= 0x20 && final <= 0x7E;
  } else if (introducer == '[') {
    int ch = next();
    while (ch >= 0x20 && ch <= 0x3F) ch = next();
    complete = ch >= 0x40 && ch <= 0x7E;
  } else if (introducer == 'P' && next() == '>' && next() == '|') {
    wtimeout(keyboard, kAnswerRestMs);
    int previous = 0;
    for (int ch = next(); ch >= 0 && !(previous == 0x1B && ch == '\\'); ch = next()) previous = ch;
    wtimeout(keyboard, 0);
    return true;  // a key never starts so; what is left of the answer is not waited for
  }
  if (complete) return true;
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) unget_wch(static_cast<wchar_t>(*it));
  return false;
}

// The bytes typed while the terminal answered, as ncurses reads them from the terminal: each
// key sequence it knows as its key code, every other byte as it stands (what is pushed back,
// ncurses gives out as it stands). key_defined knows the entry's sequences and those
// TerminalKeys binds; it finds a key at the start of a longer string too, so the shortest
// that it finds is the key.
std::vector<int> TypedKeys(std::string_view typed) {
  std::vector<int> keys;
  for (size_t at = 0; at < typed.size() && keys.size() < kTypedKept;) {
    size_t length = 1;
    int code = 0;
    if (typed[at] == kEscape) {
      const size_t longest = std::min(kLongestKey, typed.size() - at);
      for (size_t n = 2; n <= longest && code <= 0; ++n) {
        code = key_defined(std::string(typed.substr(at, n)).c_str());
        length = n;
      }
    }
    if (code > 0) {
      keys.push_back(code);
    } else {
      keys.push_back(static_cast<unsigned char>(typed[at]));
      length = 1;
    }
    at += length;
  }
  return keys;
}

}  // namespace

struct TerminalBackend::State {
  SCREEN* screen = nullptr;
  WINDOW* keyboard = nullptr;  // a pad: reading keys through it never redraws anything
  TerminalCaps caps;
  GlyphTable glyphs;
  std::unique_ptr<ScreenPainter> painter;
  TerminalKeys keys;
  termios original{};
  termios program{};
  bool bell = true;
  std::unique_ptr<PrinterPort> printer;
  int rows = ScreenBuffer::kRows;
  int columns = ScreenBuffer::kColumns;
  bool too_small = false;
  ScreenBuffer last;  // the screen as last presented, redrawn after a resize
  bool presented = false;
  std::string out;
  Clock::time_point next_key_look{};
  bool keys_maybe_held = false;  // ncurses may hold bytes read along with the last key
  // Keys read while the printer was waited for, for the program to read next.
  std::deque<std::string> pending_keys;
};

TerminalBackend::TerminalBackend() : state_(std::make_unique<State>()) {}

std::unique_ptr<TerminalBackend> TerminalBackend::Start(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "must be started on a terminal (stdin and stdout).";
    return nullptr;
  }
  std::unique_ptr<TerminalBackend> backend(new TerminalBackend());
  if (!backend->Setup(error)) return nullptr;
  return backend;
}

bool TerminalBackend::Setup(std::string& error) {
  State& s = *state_;
  const char* sound = std::getenv("SUITE_SOUND");
  const std::string sound_setting = sound == nullptr ? "" : sound;
  if (sound_setting == "off") {
    s.bell = false;
  } else if (!sound_setting.empty() && sound_setting != "bell") {
    error = "SUITE_SOUND is '" + sound_setting + "'; it may be bell (the default) or off.";
    return false;
  }
  TerminalPalette palette = TerminalPalette::kPc;
  if (!PaletteFromEnvironment(palette, error)) return false;
  if (tcgetattr(STDIN_FILENO, &s.original) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  // From the first change of the modes on, every way out puts them back.
  terminal_signals::Arm(STDIN_FILENO, s.original);
  static const bool leave_at_exit = std::atexit(LeaveAtExit) == 0;
  (void)leave_at_exit;
  if (!terminal_signals::Install()) {
    error = std::string("cannot set up the signal handling: ") + std::strerror(errno);
    terminal_signals::Leave();
    return false;
  }
  // Ctrl+S is a key like any other, from the first moment on: flow control goes off with
  // the first change of the modes, before the terminal is asked anything (a Ctrl+S typed
  // while the program waits for an answer would otherwise stop its output for good).
  termios flowless = s.original;
  flowless.c_iflag &= ~(IXON | IXOFF);
  if (!terminal_signals::SetTerminalModes(flowless, TCSANOW)) {
    error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    terminal_signals::Leave();
    terminal_signals::Uninstall();
    return false;
  }
  // The terminal is asked what the locale and the entry leave open: whether it takes UTF-8,
  // and, where the entry has REP and the terminal is not known by its variables to carry it
  // out, which emulator it is.
  const char* term = std::getenv("TERM");
  std::string name = term == nullptr ? "" : term;
  TerminalCaps entry;
  if (name.empty() || !LoadTerminalCaps(name, entry)) LoadTerminalCaps(kFallbackTerm, entry);
  const bool locale_utf8 = TakeLocaleFromEnvironment();
  TerminalQuestions questions;
  questions.utf8 = !locale_utf8;
  questions.version = !entry.rep.empty() && !RepeatKnownFromEnvironment(entry.name);
  const TerminalAnswers answers = AskTerminal(STDIN_FILENO, STDOUT_FILENO, flowless, questions);
  const GlyphEncoding encoding = ChooseGlyphEncoding(locale_utf8, answers);

  // ncurses takes the terminal in steps (its modes, the alternate screen, ours): a signal
  // from outside waits until the program holds it whole, and then restores all of it.
  const terminal_signals::OutsideSignalsHeld signals_held;
  // An entry the machine does not know (common over ssh) falls back to xterm's.
  if (!name.empty()) s.screen = newterm(name.c_str(), stdout, stdin);
  if (s.screen == nullptr) {
    s.screen = newterm(kFallbackTerm, stdout, stdin);
    if (s.screen == nullptr) {
      terminal_signals::Leave();
      terminal_signals::Uninstall();
      error = "the terminal type '" + name + "' is unknown here, and so is " + kFallbackTerm + ".";
      return false;
    }
    name = kFallbackTerm;
  }
  s.caps = ReadTerminalCaps(name);
  if (s.caps.cup.empty() || s.caps.clr.empty()) {
    delscreen(s.screen);
    s.screen = nullptr;
    terminal_signals::Leave();
    terminal_signals::Uninstall();
    error = "the terminal type '" + name + "' cannot place the cursor or clear the screen.";
    return false;
  }
  // REP only where the terminal is known to carry it out; elsewhere runs are written out.
  if (!RepeatKnownFromEnvironment(name) &&
      !(answers.named && RepeatKnownFromName(answers.version))) {
    s.caps.rep.clear();
  }
  raw();
  noecho();
  nonl();
  // ncurses holds its start-up bytes (the alternate screen) back: send them before ours.
  if (curs_set(1) == ERR) doupdate();

  // Keys are keys (Ctrl+C, Ctrl+S too), CR stays 13, and the output is sent as it is.
  tcgetattr(STDIN_FILENO, &s.program);
  s.program.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  s.program.c_oflag &= ~OPOST;
  s.program.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  s.program.c_cc[VMIN] = 1;
  s.program.c_cc[VTIME] = 0;
  terminal_signals::SetTerminalModes(s.program, TCSADRAIN);
  def_prog_mode();

  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscDelayMs);
  s.keyboard = newpad(1, 1);
  keypad(s.keyboard, TRUE);
  wtimeout(s.keyboard, 0);
  s.keys.Bind();
  // What was typed while the terminal answered is read as if typed now (ncurses gives back
  // the last one pushed first).
  const std::vector<int> typed = TypedKeys(answers.typed);
  for (auto key = typed.rbegin(); key != typed.rend(); ++key) ungetch(*key);
  s.keys_maybe_held = !typed.empty();

  if (s.caps.ss.empty() && TakesCursorShapes(name)) {
    s.caps.ss = "\033[%p1%d q";
    s.caps.se = "\033[0 q";
  }
  TakeMultiplexerBackgroundErase(s.caps);
  s.glyphs = BuildGlyphTable(encoding, s.caps);
  s.painter = std::make_unique<ScreenPainter>(s.caps, s.glyphs, palette);
  s.printer = std::make_unique<PrinterPort>(PrinterFromEnvironment());

  SetLeaveAndEnterBytes();
  // The modes are set and the alternate screen is on: the line-drawing set and the keypad
  // mode are still to send.
  s.out += s.caps.enacs + s.caps.smkx;
  Flush();
  terminal_signals::Hold();
  TakeSize();
  return true;
}

TerminalBackend::~TerminalBackend() {
  State& s = *state_;
  // The program ends: a printer command still running ends with it.
  StopAllPrinterChildren();
  if (s.printer) s.printer->Abandon();
  terminal_signals::Leave();
  terminal_signals::Uninstall();
  if (s.keyboard != nullptr) delwin(s.keyboard);
  if (s.screen != nullptr) delscreen(s.screen);
}

void TerminalBackend::SetLeaveAndEnterBytes() {
  State& s = *state_;
  std::string leave = s.caps.sgr0 + s.caps.rmacs + s.caps.se + s.caps.rmkx;
  // The painter scrolls the echo in a region of rows 1-24 and sets the whole screen back
  // after; a program ended in between would leave the shell that region. The reset homes
  // the cursor, so it goes before the switch back to the user's screen.
  if (!s.caps.csr.empty()) leave += FormatCap(s.caps.csr, 0, s.rows - 1);
  // A fresh line on the bottom row, then the user's screen: where the terminal has no
  // alternate screen, or does not carry out the entry's (mosh, GNU screen unless set up
  // to), the shell goes on below the program's last screen, not over it.
  leave += FormatCap(s.caps.cup, s.rows - 1, 0) + "\r\n" + s.caps.rmcup;
  // The cursor's visibility goes last: some terminals keep it with the alternate screen.
  leave += s.caps.cnorm;
  terminal_signals::SetScreen(s.program, leave, s.caps.smcup + s.caps.enacs + s.caps.smkx);
}

void TerminalBackend::Flush() {
  // A failure means the terminal is gone; a hang-up ends the program.
  WriteWhole(STDOUT_FILENO, state_->out);
  state_->out.clear();
}

void TerminalBackend::TakeSize() {
  State& s = *state_;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    s.rows = size.ws_row;
    s.columns = size.ws_col;
  }
  s.painter->SetTerminalSize(s.rows, s.columns);
  s.painter->Invalidate();
  SetLeaveAndEnterBytes();
  const bool was_too_small = s.too_small;
  s.too_small = s.rows < ScreenBuffer::kRows || s.columns < ScreenBuffer::kColumns;
  // Keys typed while the notice showed (and not yet read) were typed at no screen.
  if (was_too_small && !s.too_small) flushinp();
  if (s.too_small) {
    s.painter->PaintNotice("The terminal is " + std::to_string(s.columns) + " x " +
                               std::to_string(s.rows) + ": please make it at least 80 x 25.",
                           s.out);
    Flush();
  }
}

void TerminalBackend::Repaint() {
  State& s = *state_;
  if (s.too_small || !s.presented) return;
  s.painter->Paint(s.last, s.out);
  Flush();
}

void TerminalBackend::HandleEvents() {
  const unsigned events = terminal_signals::TakeEvents();
  if (events == 0) return;
  TakeSize();
  Repaint();
}

void TerminalBackend::Present(const ScreenBuffer& screen) {
  State& s = *state_;
  HandleEvents();
  s.last = screen;
  s.presented = true;
  Repaint();
}

std::string TerminalBackend::ReadKey(int timeout_ms) {
  State& s = *state_;
  if (!s.pending_keys.empty()) {
    std::string key = std::move(s.pending_keys.front());
    s.pending_keys.pop_front();
    return key;
  }
  return ReadTerminalKey(timeout_ms);
}

std::string TerminalBackend::ReadTerminalKey(int timeout_ms) {
  State& s = *state_;
  if (timeout_ms != 0 && s.printer) s.printer->Push();  // a wait: the printer takes what it can
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    HandleEvents();
    if (!s.too_small) {
      wint_t ch = 0;
      const int kind = wget_wch(s.keyboard, &ch);
      if (kind == OK && ch == kEscape && SkipsUnknownSequence(s.keyboard)) continue;
      if (kind != ERR) {
        const std::string key = kind == KEY_CODE_YES
                                    ? s.keys.ForKeyCode(static_cast<int>(ch))
                                    : TerminalKeys::ForCharacter(static_cast<char32_t>(ch));
        if (!key.empty()) {
          s.keys_maybe_held = true;
          return key;
        }
        continue;  // a key without a DOS code: read on
      }
    }
    int wait_ms = timeout_ms < 0 ? -1 : MillisecondsLeft(deadline);
    if (wait_ms == 0) {
      s.keys_maybe_held = false;
      return "";
    }
    // While the printer still holds bytes, it is given them as it takes them.
    const bool printer_holds = s.printer && s.printer->HoldsBytes();
    if (printer_holds) wait_ms = wait_ms < 0 ? kPushLookMs : std::min(wait_ms, kPushLookMs);
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_signals::WakeFd(), POLLIN, 0}};
    if (poll(watched, 2, wait_ms) < 0 && errno != EINTR) return "";
    if (printer_holds) s.printer->Push();
    bool gone = (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (!gone && s.too_small && (watched[0].revents & POLLIN) != 0) gone = !DropTypedKeys();
    if (gone) EndForGoneTerminal();
  }
}

void TerminalBackend::EndForGoneTerminal() {
  // The program cannot go on without its keyboard.
  StopAllPrinterChildren();
  terminal_signals::Leave();
  raise(SIGHUP);
  _exit(128 + SIGHUP);
}

bool TerminalBackend::KeyWaiting() {
  State& s = *state_;
  if (s.keys_maybe_held || !s.pending_keys.empty()) return true;  // the read that follows tells
  const Clock::time_point now = Clock::now();
  if (now < s.next_key_look) return false;
  s.next_key_look = now + kKeyLook;
  pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_signals::WakeFd(), POLLIN, 0}};
  if (poll(watched, 2, 0) <= 0) return false;
  if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) EndForGoneTerminal();
  return true;  // a key, or a resize for the read to take
}

int64_t TerminalBackend::ClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

bool TerminalBackend::DropTypedKeys() {
  // While the notice stands in place of the screen, a key would act on what no one sees.
  char typed[256];
  const ssize_t n = read(STDIN_FILENO, typed, sizeof typed);
  flushinp();
  return n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN));
}

void TerminalBackend::WaitQuietly(int milliseconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (int left = milliseconds; left > 0; left = MillisecondsLeft(deadline)) {
    pollfd wake{terminal_signals::WakeFd(), POLLIN, 0};
    poll(&wake, 1, left);
    HandleEvents();
  }
}

void TerminalBackend::Tone(int frequency, int ticks) {
  State& s = *state_;
  if (ticks <= 0) return;
  if (s.bell && frequency != kSilence) {
    s.out += s.caps.bel.empty() ? "\a" : s.caps.bel;
    Flush();
  }
  WaitQuietly(static_cast<int>(ticks * 1000 / kTicksPerSecond + 0.5));
}

void TerminalBackend::Pause(int seconds) {
  if (seconds > 0) ReadKey(seconds * 1000);
}

bool TerminalBackend::KeyComing() {
  State& s = *state_;
  if (s.keys_maybe_held || !s.pending_keys.empty()) return true;
  pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_signals::WakeFd(), POLLIN, 0}};
  return poll(watched, 2, 0) > 0;
}

PrinterWait TerminalBackend::EscGivesUp(bool pause_for_others) {
  State& s = *state_;
  if (!KeyComing()) return PrinterWait::kGoOn;
  bool other = !s.pending_keys.empty();
  for (std::string key; !(key = ReadTerminalKey(0)).empty();) {
    if (key == std::string(1, kEscape)) return PrinterWait::kGiveUp;
    // Kept for the program, in the order typed.
    s.pending_keys.push_back(std::move(key));
    other = true;
  }
  return other && pause_for_others ? PrinterWait::kPause : PrinterWait::kGoOn;
}

int TerminalBackend::PrinterSend(std::string_view bytes) {
  State& s = *state_;
  // A slow printer's wait stops for a key: the program reads it (the spacebar) at once.
  bool paused = false;
  const int result = s.printer->Send(bytes, [&] {
    paused = KeyComing();
    return paused ? PrinterWait::kPause : PrinterWait::kGoOn;
  });
  if (paused) s.next_key_look = {};  // the key is looked for at the next chance
  return result == kPrinterPortWouldWait ? kPrinterWouldWait : result;
}

void TerminalBackend::PrinterDropHeld() {
  state_->printer->DropHeld();
}

int TerminalBackend::PrinterEndJob() {
  // Esc gives the wait up; any other key pauses it, for the program to read.
  const int result = state_->printer->EndJob([this] { return EscGivesUp(true); });
  if (result == kPrinterPortPaused) return kPrinterJobPaused;
  return result == kPrinterEndGivenUp ? kPrinterJobGivenUp : result;
}

void TerminalBackend::PrinterAbandonJob() {
  // Esc gives up the wait for a command to end; other keys wait for the program.
  state_->printer->Abandon([this] { return EscGivesUp(false); });
}

int TerminalBackend::HandOff(const std::string& program) {
  State& s = *state_;
  s.printer->Abandon();
  StopAllPrinterChildren();  // nothing of this program's printing outlives it
  LetGoOfPrinterOrphans();
  const std::string path = "./" + program;
  terminal_signals::Leave();
  terminal_signals::Uninstall();
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  execv(path.c_str(), argv);
  const int error = ExecErrorNumber(errno);
  // Still here: take the terminal back and show the screen again.
  terminal_signals::Install();
  terminal_signals::Enter();
  TakeSize();
  Repaint();
  return error;
}

}  // namespace unitprof
