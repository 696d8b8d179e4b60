// Figures of the terminal backend, side by side with whiptail in the same kind of
// pseudo-terminal (80 x 25, TERM xterm-256color). First the start-up: the program itself on
// a demo suite to its profile menu against whiptail's menu, started by turns, the median
// time from exec to the last byte of the first screen and the peak memory at it. Then, on
// a field screen like whiptail's input box: bytes of the first full screen, time to it,
// bytes per character typed into a field, CPU ticks and voluntary context switches over 5 s
// of waiting for a key. Then the bytes the screen echo of a print run sends per line,
// scrolled by the terminal and without a scroll region, against the bytes of the echoed
// text, and the cost of one Present in the process: unchanged, after a typed character,
// and a full redraw.
//
//   build/bench/terminal_bench            the comparison, then the painter benchmarks
//   build/bench/terminal_bench --program [LABEL=]PATH ...   the same, starting other builds
//                                         of unitprof (by turns, when given more than once)
//   build/bench/terminal_bench --start-only ...   only the start-up figures
//   build/bench/terminal_bench --field    (the field screen the comparison runs in a pty)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "frame/console.h"
#include "frame/screen_buffer.h"
#include "frame/terminal/terminal_backend.h"
#include "frame/terminal/terminal_caps.h"
#include "frame/terminal/terminal_glyphs.h"
#include "frame/terminal/terminal_painter.h"
#include "suite_context_demo.h"

namespace unitprof {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFieldRow = 12;
constexpr int kFieldColumn = 22;
constexpr int kFieldWidth = 36;
constexpr int kIdleSeconds = 5;

// A screen like whiptail's input box: a blue ground, a grey framed box, a prompt and a field.
void DrawFieldScreen(Console& console) {
  console.SetColor(7, 1);
  console.Clear();
  console.SetColor(0, 7);
  const int top = 8;
  const int left = 20;
  const int width = 40;
  for (int row = top; row < top + 9; ++row) {
    console.MoveCursor(row, left);
    std::string line(width, ' ');
    if (row == top || row == top + 8) line = std::string(width, '\xC4');
    line.front() = row == top ? '\xDA' : row == top + 8 ? '\xC0' : '\xB3';
    line.back() = row == top ? '\xBF' : row == top + 8 ? '\xD9' : '\xB3';
    console.Write(line);
  }
  console.MoveCursor(top, left + 15);
  console.Write(" Unit ");
  console.MoveCursor(top + 2, left + 2);
  console.Write("Name:");
  console.SetColor(15, 1);
  console.MoveCursor(kFieldRow, kFieldColumn);
  console.Write(std::string(kFieldWidth, ' '));
}

// The field screen: typed characters go into the field; Esc writes a mark; Ctrl+Q ends.
int RunFieldScreen() {
  std::string error;
  auto terminal = TerminalBackend::Start(error);
  if (!terminal) {
    std::fprintf(stderr, "terminal_bench: %s\n", error.c_str());
    return 2;
  }
  Console console(*terminal);
  DrawFieldScreen(console);
  int place = 0;
  for (;;) {
    console.SetColor(15, 1);
    console.MoveCursor(kFieldRow, kFieldColumn + place);
    console.ShowCursor(6, 7);
    const std::string key = console.WaitKey();
    if (key == "\x11") return 0;
    console.HideCursor();
    if (key == "\x1B") {
      console.SetColor(14, 1);
      console.MoveCursor(20, 2);
      console.Write("Esc");
    } else if (key.size() == 1 && key[0] >= ' ' && place < kFieldWidth - 1) {
      console.Write(key);
      ++place;
    }
  }
}

struct Figures {
  size_t first_screen_bytes = 0;
  double first_screen_ms = 0;
  size_t first_typed_bytes = 0;
  double next_typed_bytes = 0;  // average of the next characters
  long idle_ticks = 0;
  long idle_switches = 0;
  std::optional<double> esc_ms;
};

// A program in a pseudo-terminal of 80 x 25, its output read as it comes. The terminal
// answers the request for its device attributes (ESC [ c) as nearly every terminal does, and
// names no emulator; the program runs outside tmux, screen and xterm's variables unless told.
class PtyProgram {
 public:
  explicit PtyProgram(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& env = {},
                      const std::string& directory = "") {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    // The time is taken in the child just before its exec, and sent back: the figures count
    // from the exec, not from the fork of this (larger) process.
    int exec_time[2] = {-1, -1};
    if (pipe2(exec_time, O_CLOEXEC) != 0) return;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ != 0) {
      close(exec_time[1]);
      int64_t ns = 0;
      const bool told = pid_ > 0 && read(exec_time[0], &ns, sizeof ns) == sizeof ns;
      close(exec_time[0]);
      started_ = told ? Clock::time_point(Clock::duration(ns)) : Clock::now();
    }
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      for (const char* name : {"LC_ALL", "ESCDELAY", "TMUX", "STY", "XTERM_VERSION"}) {
        unsetenv(name);
      }
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      const int64_t ns = Clock::now().time_since_epoch().count();
      [[maybe_unused]] const ssize_t sent = write(exec_time[1], &ns, sizeof ns);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      Drain(100);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return pid_ > 0; }
  // Reads until the program has been quiet for `quiet_ms`; the bytes read.
  size_t Drain(int quiet_ms) {
    size_t total = 0;
    for (;;) {
      pollfd output{master_, POLLIN, 0};
      if (poll(&output, 1, quiet_ms) <= 0) return total;
      char buffer[65536];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return total;
      total += static_cast<size_t>(n);
      last_output_ = Clock::now();
      AnswerAttributes(std::string_view(buffer, static_cast<size_t>(n)));
    }
  }
  // Waits up to `timeout_ms` for the first output; the time it took, if any came.
  std::optional<double> FirstOutputWithin(int timeout_ms) {
    const auto sent = Clock::now();
    pollfd output{master_, POLLIN, 0};
    if (poll(&output, 1, timeout_ms) <= 0) return std::nullopt;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    Drain(200);
    return ms;
  }
  void Type(const std::string& bytes) {
    [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size());
  }
  double MsFromStartToLastOutput() const {
    return std::chrono::duration<double, std::milli>(last_output_ - started_).count();
  }
  // The peak resident memory so far (VmHWM), in kB; -1 when unknown.
  long PeakKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }
  // CPU ticks (user + system) and voluntary context switches so far.
  std::pair<long, long> Usage() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
    const long ticks = values.size() > 12 ? std::stol(values[11]) + std::stol(values[12]) : -1;
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    long switches = -1;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) switches = std::stol(line.substr(24));
    }
    return {ticks, switches};
  }
  // Keeps reading output for `seconds` (none is expected).
  void Idle(int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) Drain(100);
  }

 private:
  void AnswerAttributes(std::string_view output) {
    constexpr std::string_view kRequest = "\033[c";
    recent_ += output;
    for (size_t at = recent_.find(kRequest); at != std::string::npos;
         at = recent_.find(kRequest, at + 1)) {
      Type("\033[?62;22c");
    }
    recent_.erase(0, recent_.size() > kRequest.size() ? recent_.size() - (kRequest.size() - 1) : 0);
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::string recent_;  // the end of the output, where a request may have begun
  Clock::time_point started_;
  Clock::time_point last_output_;
};

std::optional<Figures> Measure(const std::vector<std::string>& argv, bool esc_echoes) {
  PtyProgram program(argv);
  if (!program.ok()) return std::nullopt;
  Figures figures;
  figures.first_screen_bytes = program.Drain(500);
  if (figures.first_screen_bytes == 0) return std::nullopt;
  figures.first_screen_ms = program.MsFromStartToLastOutput();
  program.Type("x");
  figures.first_typed_bytes = program.Drain(300);
  size_t next = 0;
  for (char typed : std::string("abcde")) {
    program.Type(std::string(1, typed));
    next += program.Drain(300);
  }
  figures.next_typed_bytes = next / 5.0;
  const auto before = program.Usage();
  program.Idle(kIdleSeconds);
  const auto after = program.Usage();
  figures.idle_ticks = after.first - before.first;
  figures.idle_switches = after.second - before.second;
  if (esc_echoes) {
    program.Type("\x1B");
    figures.esc_ms = program.FirstOutputWithin(3000);
  }
  return figures;
}

void PrintComparison(const char* self) {
  std::printf("Terminal backend vs whiptail, 80 x 25 pty, TERM=xterm-256color, LANG=C.UTF-8\n");
  const auto ours = Measure({self, "--field"}, true);
  const auto theirs = Measure({"whiptail", "--inputbox", "Name:", "10", "40", ""}, false);
  auto column = [](const std::optional<Figures>& f, auto pick) -> std::string {
    if (!f) return "n/a";
    return pick(*f);
  };
  auto row = [&](const char* what, auto pick) {
    std::printf("  %-44s %12s %12s\n", what, column(ours, pick).c_str(),
                column(theirs, pick).c_str());
  };
  auto number = [](double value, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  std::printf("  %-44s %12s %12s\n", "", "unitprof", "whiptail");
  row("bytes of the first full screen",
      [&](const Figures& f) { return number(f.first_screen_bytes, "%.0f"); });
  row("time to the first full screen (ms)",
      [&](const Figures& f) { return number(f.first_screen_ms, "%.1f"); });
  row("bytes for the first character typed",
      [&](const Figures& f) { return number(f.first_typed_bytes, "%.0f"); });
  row("bytes per further character typed",
      [&](const Figures& f) { return number(f.next_typed_bytes, "%.1f"); });
  row("CPU ticks over 5 s waiting for a key",
      [&](const Figures& f) { return number(f.idle_ticks, "%.0f"); });
  row("voluntary context switches over 5 s",
      [&](const Figures& f) { return number(f.idle_switches, "%.0f"); });
  row("time from Esc to its echo (ms)",
      [&](const Figures& f) { return f.esc_ms ? number(*f.esc_ms, "%.1f") : std::string("n/a"); });
  std::printf("\n");
}

struct StartFigures {
  double ms = 0;  // from the exec to the last byte of the first screen
  long peak_kb = 0;
  size_t bytes = 0;
};

// One start of `argv`: the time to its first screen (the last byte before it waits quietly
// for a key) and its peak memory, waiting at that screen.
std::optional<StartFigures> MeasureStart(
    const std::vector<std::string>& argv,
    const std::vector<std::pair<std::string, std::string>>& env = {},
    const std::string& directory = "") {
  PtyProgram program(argv, env, directory);
  if (!program.ok()) return std::nullopt;
  StartFigures figures;
  figures.bytes = program.Drain(300);
  if (figures.bytes == 0) return std::nullopt;
  figures.ms = program.MsFromStartToLastOutput();
  figures.peak_kb = program.PeakKb();
  return figures;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A build of the program to start, and how the figures call it.
struct StartedProgram {
  std::string label;
  std::string path;
};

// Each program, started on a demo suite to its profile menu, and whiptail showing a menu of
// four choices, started by turns, 11 times each: the median time to the first screen and the
// peak memory at it, each program's beside whiptail's and against the goals; and each one's
// bytes of the first screen in xterm too, known by its variable to carry out the repeat
// sequence (the table's are those of a terminal not known to).
void PrintStartComparison(const std::vector<StartedProgram>& programs) {
  constexpr int kStarts = 11;
  constexpr double kTimeGoal = 0.8;    // at most this times whiptail's time
  constexpr double kMemoryGoal = 1.0;  // at most whiptail's peak memory
  char pattern[] = "/tmp/unitprof-start-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return;
  const std::string folder = pattern;
  std::string error;
  if (!WriteDemoSuite(folder + "/suite", error)) {
    std::printf("start-up: %s\n", error.c_str());
    return;
  }
  const std::vector<std::pair<std::string, std::string>> env = {
      {"SUITE_CONTEXT", folder + "/suite/" + kDemoContextFile},
      {"SUITE_PRINTER", folder + "/PRINTER.OUT"}};
  const std::vector<std::string> whiptail = {"whiptail",
                                             "--title",
                                             "Harbourside Gardens",
                                             "--menu",
                                             "Unit Profile Menu",
                                             "15",
                                             "60",
                                             "4",
                                             "1",
                                             "Review or change a unit's profile",
                                             "2",
                                             "Print the report",
                                             "3",
                                             "Set up the initial fields",
                                             "Esc",
                                             "Back to the main menu"};
  struct Runs {
    std::vector<double> ms, kb;
    size_t bytes = 0;
    void Add(const std::optional<StartFigures>& f) {
      if (!f) return;
      ms.push_back(f->ms);
      kb.push_back(static_cast<double>(f->peak_kb));
      bytes = f->bytes;
    }
  };
  std::vector<Runs> ours(programs.size());
  Runs theirs;
  for (int i = 0; i < kStarts; ++i) {
    for (size_t p = 0; p < programs.size(); ++p) {
      ours[p].Add(MeasureStart({programs[p].path}, env, folder + "/suite"));
    }
    theirs.Add(MeasureStart(whiptail));
  }
  // The same screen in xterm, known by its variable to carry out the repeat sequence.
  std::vector<std::pair<std::string, std::string>> in_xterm = env;
  in_xterm.emplace_back("XTERM_VERSION", "XTerm(388)");
  std::vector<std::optional<StartFigures>> repeated;
  for (const StartedProgram& program : programs) {
    repeated.push_back(MeasureStart({program.path}, in_xterm, folder + "/suite"));
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::printf(
      "Start-up to the first screen: unitprof's profile menu on a demo suite vs whiptail's\n"
      "menu, %d starts each by turns (medians), 80 x 25 pty, TERM=xterm-256color\n",
      kStarts);
  std::printf("  %-34s %9s %7s %-13s %9s %7s %-13s %6s\n", "", "exec to", "", "", "peak", "", "",
              "");
  std::printf("  %-34s %9s %7s %-13s %9s %7s %-13s %6s\n", "", "screen ms", "ratio", "",
              "memory MB", "ratio", "", "bytes");
  const double their_ms = Median(theirs.ms);
  const double their_mb = Median(theirs.kb) / 1024;
  std::printf("  %-34s %9.2f %7s %-13s %9.2f %7s %-13s %6zu\n", "whiptail", their_ms, "", "",
              their_mb, "", "", theirs.bytes);
  for (size_t p = 0; p < programs.size(); ++p) {
    const Runs& runs = ours[p];
    if (runs.ms.size() < kStarts) {
      std::printf("  %-34s (%zu of %d starts showed a screen)\n", programs[p].label.c_str(),
                  runs.ms.size(), kStarts);
    }
    const double ms = Median(runs.ms);
    const double mb = Median(runs.kb) / 1024;
    const double time_ratio = their_ms > 0 ? ms / their_ms : 0;
    const double memory_ratio = their_mb > 0 ? mb / their_mb : 0;
    std::printf("  %-34s %9.2f %7.2f %-13s %9.2f %7.2f %-13s %6zu\n", programs[p].label.c_str(), ms,
                time_ratio, GoalMark(time_ratio, kTimeGoal), mb, memory_ratio,
                GoalMark(memory_ratio, kMemoryGoal), runs.bytes);
  }
  std::printf("  %-34s %9s %7.1f %-13s %9s %7.1f\n", "goal: at most", "", kTimeGoal, "", "",
              kMemoryGoal);
  for (size_t p = 0; p < programs.size(); ++p) {
    if (repeated[p]) {
      std::printf("  %-34s %zu bytes of the first screen in xterm (XTERM_VERSION: REP)\n",
                  programs[p].label.c_str(), repeated[p]->bytes);
    }
  }
  std::printf("\n");
}

// A print run's screen echo as the report writes it: per unit a header line, then seven
// field lines, each moved to with a line end and six blanks, the value at its full width.
std::vector<std::string> EchoLines(int units) {
  std::vector<std::string> lines;
  const char* const captions[7] = {"Parking space", "Keys issued", "Alarm code",   "Pets",
                                   "Notes",         "Insurance",   "Meter numbers"};
  for (int unit = 1; unit <= units; ++unit) {
    lines.push_back("Flat:" + std::to_string(100 + unit) + " Mr. J. Tenant" + std::string(2, ' ') +
                    "Phone number:(555) 010-" + std::to_string(1000 + unit));
    for (int field = 0; field < 7; ++field) {
      const std::string caption = captions[field];
      std::string value = unit % 3 == 0 ? "" : "value " + std::to_string(unit * 7 + field);
      value.resize(field == 4 || field == 6 ? 50 : 30, ' ');
      lines.push_back(std::string(6, ' ') + caption + " " + std::string(20 - caption.size(), '-') +
                      ":" + value);
    }
  }
  return lines;
}

struct EchoFigures {
  size_t text_bytes = 0;  // the bytes of the echoed text
  size_t sent_bytes = 0;  // the bytes sent to the terminal once the screen scrolls
  size_t lines = 0;
};

EchoFigures MeasureEcho(const TerminalCaps& caps, const std::vector<std::string>& lines) {
  const GlyphTable glyphs = BuildGlyphTable(GlyphEncoding::kUtf8, caps);
  ScreenPainter painter(caps, glyphs);
  ScreenBuffer screen;
  screen.SetColor(15, 0);
  screen.Clear();
  screen.SetColor(1, 4);
  screen.MoveCursor(25, 20);
  screen.Write(" Press the spacebar to suspend printing. ");
  screen.SetColor(15, 0);
  screen.MoveCursor(1, 1);
  std::string out;
  painter.Paint(screen, out);
  EchoFigures figures;
  for (size_t i = 0; i < lines.size(); ++i) {
    screen.Write(lines[i]);
    screen.LineEnd();
    out.clear();
    painter.Paint(screen, out);
    if (i < 30) continue;                       // the screen is full and scrolls from here on
    figures.text_bytes += lines[i].size() + 2;  // and its line end
    figures.sent_bytes += out.size();
    ++figures.lines;
  }
  return figures;
}

void PrintEchoFigures() {
  std::printf("Screen echo of a print run, 80 x 25, bytes sent per echoed line once it scrolls\n");
  std::printf("  %-34s %10s %10s %10s %8s\n", "terminal", "text", "scrolled", "no region", "ratio");
  const std::vector<std::string> lines = EchoLines(120);
  struct Kind {
    const char* label;
    const char* term;
    bool in_tmux;
  };
  const Kind kinds[] = {{"xterm-256color", "xterm-256color", false},
                        {"tmux-256color, inside tmux", "tmux-256color", true},
                        {"screen-256color (no bce)", "screen-256color", false},
                        {"linux", "linux", false},
                        {"cons25 (no scroll region)", "cons25", false}};
  for (const Kind& kind : kinds) {
    TerminalCaps caps;
    if (!LoadTerminalCaps(kind.term, caps)) continue;
    if (kind.in_tmux) caps.bce = true;  // as TakeMultiplexerBackgroundErase finds inside tmux
    TerminalCaps without_scroll = caps;
    without_scroll.csr.clear();
    const EchoFigures scrolled = MeasureEcho(caps, lines);
    const EchoFigures repainted = MeasureEcho(without_scroll, lines);
    const double per_line = static_cast<double>(scrolled.lines);
    std::printf("  %-34s %10.1f %10.1f %10.1f %8.2f\n", kind.label, scrolled.text_bytes / per_line,
                scrolled.sent_bytes / per_line, repainted.sent_bytes / per_line,
                static_cast<double>(scrolled.sent_bytes) / scrolled.text_bytes);
  }
  std::printf("  by the line's length (xterm-256color): characters of text -> bytes sent\n   ");
  TerminalCaps caps;
  LoadTerminalCaps("xterm-256color", caps);
  for (int length : {0, 5, 10, 20, 40, 60, 80}) {
    std::vector<std::string> same(60, std::string(length, ' '));
    unsigned seed = 12345;
    for (std::string& line : same) {
      for (char& c : line) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>('a' + (seed >> 16) % 26);  // no two lines alike
      }
    }
    const EchoFigures f = MeasureEcho(caps, same);
    std::printf(" %d->%.0f", length, static_cast<double>(f.sent_bytes) / f.lines);
  }
  std::printf("\n\n");
}

// The painter as Present drives it, in the process.
struct PainterRig {
  PainterRig() {
    LoadTerminalCaps("xterm-256color", caps);
    glyphs = BuildGlyphTable(GlyphEncoding::kUtf8, caps);
    painter = std::make_unique<ScreenPainter>(caps, glyphs);
    screen.SetColor(7, 1);
    screen.Clear();
    screen.SetColor(15, 1);
    screen.MoveCursor(kFieldRow, kFieldColumn);
    screen.SetCursorShape(CursorShape{true, 6, 7});
    painter->Paint(screen, out);
  }
  TerminalCaps caps;
  GlyphTable glyphs;
  std::unique_ptr<ScreenPainter> painter;
  ScreenBuffer screen;
  std::string out;
};

void BM_PresentUnchanged(benchmark::State& state) {
  PainterRig rig;
  for (auto _ : state) {
    rig.out.clear();
    rig.painter->Paint(rig.screen, rig.out);
    benchmark::DoNotOptimize(rig.out);
  }
}
BENCHMARK(BM_PresentUnchanged);

void BM_PresentTypedCharacter(benchmark::State& state) {
  PainterRig rig;
  int place = 0;
  int typed = 0;
  for (auto _ : state) {
    // A character other than the one that stands there (the field fills up over and over).
    rig.screen.MoveCursor(kFieldRow, kFieldColumn + place);
    rig.screen.Write(std::string(1, static_cast<char>('a' + typed++ % 25)));
    place = (place + 1) % kFieldWidth;
    rig.out.clear();
    rig.painter->Paint(rig.screen, rig.out);
    benchmark::DoNotOptimize(rig.out);
  }
}
BENCHMARK(BM_PresentTypedCharacter);

void BM_PresentFullRedraw(benchmark::State& state) {
  PainterRig rig;
  for (auto _ : state) {
    rig.painter->Invalidate();
    rig.out.clear();
    rig.painter->Paint(rig.screen, rig.out);
    benchmark::DoNotOptimize(rig.out);
  }
}
BENCHMARK(BM_PresentFullRedraw);

}  // namespace
}  // namespace unitprof

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--field") == 0) return unitprof::RunFieldScreen();
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) std::strcpy(self, argv[0]);
  // --program [LABEL=]PATH (again for more builds) starts other builds of unitprof;
  // --start-only prints the start-up figures alone. The rest goes to Google Benchmark.
  std::vector<unitprof::StartedProgram> programs;
  bool start_only = false;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
      const std::string value = argv[++i];
      const size_t equals = value.find('=');
      programs.push_back(
          equals == std::string::npos
              ? unitprof::StartedProgram{"unitprof", value}
              : unitprof::StartedProgram{value.substr(0, equals), value.substr(equals + 1)});
    } else if (std::strcmp(argv[i], "--start-only") == 0) {
      start_only = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (programs.empty()) programs.push_back({"unitprof", UNITPROF_BINARY});
  unitprof::PrintStartComparison(programs);
  if (start_only) return 0;
  unitprof::PrintComparison(self);
  unitprof::PrintEchoFigures();
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
