// Figures of the print run for a suite of 900 units, every one with a profile and an
// occupant, all seven fields selected, side by side: the time and peak memory of the run
// with the printer kept in memory and with the real printer port writing a file; the bytes
// the screen echo sends to a terminal through the painter (xterm-256color, screen-256color
// and tmux-256color inside tmux and outside, ansi) against the printer's bytes and those of
// the echoed text itself; and the time, size and peak memory of the unitprof-pdf filter on
// that run's printer bytes beside enscript -B -f Courier10 | ps2pdf on the same bytes, and
// the filter on a run 100 times as long. Each figure comes from a fresh child process, so
// that the peak memory is its own.
//
//   build/bench/report_print_bench [--keep FOLDER]
//
// --keep leaves the run's printer file (PRINTER.OUT) and its PDF (REPORT.PDF) in FOLDER,
// to look at.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_goal.h"
#include "bench_suite.h"
#include "frame/console.h"
#include "frame/error_trap.h"
#include "frame/headless_backend.h"
#include "frame/printer/page_layout.h"
#include "frame/printer/pdf_printer.h"
#include "frame/printer/printer_port.h"
#include "frame/program.h"
#include "frame/suite_context.h"
#include "frame/terminal/terminal_caps.h"
#include "frame/terminal/terminal_glyphs.h"
#include "frame/terminal/terminal_painter.h"
#include "profiles/profile_file.h"
#include "profiles/profile_record.h"
#include "reports/report_print.h"

namespace unitprof {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUnits = kBenchUnits;
constexpr int kOccupantLength = 125;  // 15, 6, 30, 30, 30, 4, 10

using testing::Padded;

// UNITDS.DAT with a profile for every unit and the occupant file with a tenant in each.
void WriteSuite(const SuiteContext& context) {
  std::ofstream records(context.DataPath + kProfileFileName, std::ios::binary);
  std::ofstream occupants(context.OccupantFile, std::ios::binary);
  for (int n = 1; n <= kUnits; ++n) {
    ProfileRecord record = BlankProfile(context.UnitNumbers[n]);
    const std::string number = std::to_string(n);
    record.Field(1) = "Owner of unit " + number;
    record.Field(2) = "Two cats";
    record.Field(3) = "Bay " + number;
    record.Field(4) = "Keys with the caretaker";
    record.Field(5) = "Code " + number;
    record.Field(6) = "Kitchen renewed in 2024, windows in 2025";
    record.Field(7) = "Quiet tenant, pays on time";
    records << EncodeProfile(record);
    occupants << Padded("Tenant " + number, 15) << Padded("12AB", 6) << std::string(94, ' ')
              << Padded("555" + std::to_string(1000000 + n), 10);
  }
}

// The terminals the echo is painted for: the entry, and whether the program runs inside
// tmux (TMUX set), where the screen and tmux entries take tmux's erase in the background.
struct EchoTerminal {
  const char* term;
  bool in_tmux;
};
constexpr EchoTerminal kEchoTerminals[] = {{"xterm-256color", false}, {"screen-256color", false},
                                           {"screen-256color", true}, {"tmux-256color", false},
                                           {"tmux-256color", true},   {"ansi", false}};

std::string EchoTerminalName(const EchoTerminal& terminal) {
  return std::string(terminal.term) + (terminal.in_tmux ? ", inside tmux" : "");
}

// The echo's painter over a memory sink: what each Present would send to the terminal.
// `real_clock`: the screen is paced to frames of real time, as on a terminal; otherwise
// every reading of the clock is a frame later, and every line is presented.
class PaintingBackend : public HeadlessBackend {
 public:
  PaintingBackend(const EchoTerminal& terminal, bool real_clock) : real_clock_(real_clock) {
    LoadTerminalCaps(terminal.term, caps_);
    if (terminal.in_tmux) {
      setenv("TMUX", "/tmp/tmux-bench/default,1,0", 1);
    } else {
      unsetenv("TMUX");
    }
    unsetenv("STY");
    TakeMultiplexerBackgroundErase(caps_);
    glyphs_ = BuildGlyphTable(GlyphEncoding::kUtf8, caps_);
    painter_ = std::make_unique<ScreenPainter>(caps_, glyphs_);
  }
  void Present(const ScreenBuffer& screen) override {
    sink_.clear();
    painter_->Paint(screen, sink_);
    sent += sink_.size();
    ++presents;
  }
  int64_t ClockMs() override {
    if (!real_clock_) return HeadlessBackend::ClockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
  }
  size_t sent = 0;
  long presents = 0;

 private:
  bool real_clock_;
  TerminalCaps caps_;
  GlyphTable glyphs_;
  std::unique_ptr<ScreenPainter> painter_;
  std::string sink_;
};

// The headless backend with the real printer port behind it.
class PortBackend : public HeadlessBackend {
 public:
  explicit PortBackend(const std::string& path) : port_(path) {}
  int PrinterSend(std::string_view bytes) override {
    const int result = port_.Send(bytes);
    return result == kPrinterPortWouldWait ? kPrinterWouldWait : result;
  }
  int PrinterEndJob() override { return port_.EndJob(); }
  void PrinterAbandonJob() override { port_.Abandon(); }

 private:
  PrinterPort port_;
};

// The print run as the terminal backend makes it, but without a terminal: the real printer
// port to a file, the screen painted for xterm-256color and written to /dev/null at every
// Present, the keyboard (a pipe nobody writes to) looked at no more than once a frame, and
// the real clock. Its system calls are the run's own.
class TerminalLikeBackend : public PortBackend {
 public:
  explicit TerminalLikeBackend(const std::string& printer_path) : PortBackend(printer_path) {
    LoadTerminalCaps("xterm-256color", caps_);
    glyphs_ = BuildGlyphTable(GlyphEncoding::kUtf8, caps_);
    painter_ = std::make_unique<ScreenPainter>(caps_, glyphs_);
    screen_fd_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    [[maybe_unused]] const int made = pipe(keyboard_);
  }
  ~TerminalLikeBackend() override {
    close(screen_fd_);
    close(keyboard_[0]);
    close(keyboard_[1]);
  }
  void Present(const ScreenBuffer& screen) override {
    PortBackend::Present(screen);
    sink_.clear();
    painter_->Paint(screen, sink_);
    [[maybe_unused]] const ssize_t n = write(screen_fd_, sink_.data(), sink_.size());
  }
  bool KeyWaiting() override {
    const auto now = Clock::now();
    if (now < next_look_) return false;
    next_look_ = now + std::chrono::milliseconds(16);
    pollfd key{keyboard_[0], POLLIN, 0};
    return poll(&key, 1, 0) > 0;
  }
  int64_t ClockMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
  }

 private:
  TerminalCaps caps_;
  GlyphTable glyphs_;
  std::unique_ptr<ScreenPainter> painter_;
  std::string sink_;
  int screen_fd_ = -1;
  int keyboard_[2] = {-1, -1};
  Clock::time_point next_look_{};
};

// Failing calls that mark the run's start and end in a trace of the system calls.
constexpr int kRunStartsMark = -1000;
constexpr int kRunEndsMark = -1001;

struct RunFigures {
  double ms = 0;
  long setup_kb = 0;
  long peak_kb = 0;
  size_t printed = 0;
  size_t echo_sent = 0;
  long presents = 0;
};

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One print run of the whole suite over `backend`.
RunFigures PrintSuite(const std::string& folder, HeadlessBackend& backend) {
  Console console(backend);
  SuiteContext context = BenchContext(folder);
  Program program(console, context);
  for (int i = 1; i <= 7; ++i) program.FieldLabels[i] = "Caption " + std::to_string(i);
  ErrorTrap trap(program);
  console.InstallErrorHandler(&trap);
  OpenProfileFile(program);
  console.OpenSharedRecordFile(1, context.OccupantFile, kOccupantLength);
  ReportFlags flags;
  for (int i = 1; i <= 7; ++i) flags[i] = "Y";
  console.Clear();
  backend.Present(console.Screen());  // the screen before the run: not counted below
  RunFigures figures;
  auto* painting = dynamic_cast<PaintingBackend*>(&backend);
  if (painting != nullptr) painting->sent = 0;
  figures.setup_kb = PeakKb();
  const auto start = Clock::now();
  close(kRunStartsMark);
  PrintRun(program, flags);
  close(kRunEndsMark);
  figures.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  figures.peak_kb = PeakKb();
  figures.printed = backend.Printed().size();
  if (painting != nullptr) {
    figures.echo_sent = painting->sent;
    figures.presents = painting->presents;
  }
  console.InstallErrorHandler(nullptr);
  return figures;
}

// Runs `work` in a child process and takes the figures it returns through a pipe; false
// when the child failed.
template <class Figures, class Work>
bool InChild(Work work, Figures& figures) {
  int channel[2];
  if (pipe(channel) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    bool ok = false;
    const Figures result = work(ok);
    [[maybe_unused]] const ssize_t n = write(channel[1], &result, sizeof result);
    _exit(ok ? 0 : 1);
  }
  close(channel[1]);
  const ssize_t n = read(channel[0], &figures, sizeof figures);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return n == static_cast<ssize_t>(sizeof figures) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The echo's own text, taken from the printer's bytes of the same run: each unit's header
// line as the screen shows it (without the bold codes, the name one blank after the
// identifier instead of at "In use by:") and its field lines, each line with one byte for
// its line end. The title lines and the heading are not echoed.
size_t EchoTextBytes(const std::string& printed) {
  const std::string kBoldOn =
      "\x1B"
      "E";
  const std::string kBoldOff =
      "\x1B"
      "F";
  const std::string kInUse = "In use by:";
  size_t bytes = 0;
  bool in_units = false;
  for (size_t start = 0, end; (end = printed.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    std::string line = printed.substr(start, end - start);
    if (!line.empty() && line[0] == '\x0C') line.erase(0, 1);
    if (line.rfind(kBoldOn, 0) == 0) {
      in_units = true;
      line.erase(0, kBoldOn.size());
      if (line.size() >= kBoldOff.size() && line.ends_with(kBoldOff)) {
        line.erase(line.size() - kBoldOff.size());
      }
      const size_t in_use = line.find(kInUse);
      if (in_use != std::string::npos) {
        const size_t unit_end = line.find_last_not_of(' ', in_use - 1) + 1;
        line = line.substr(0, unit_end) + " " + line.substr(in_use + kInUse.size());
      }
    }
    if (in_units) bytes += line.size() + 1;
  }
  return bytes;
}

// Runs `command` under /bin/sh with `input` as its standard input and its standard output
// in `output` (a file): the wall time, and the peak memory of the largest process in it.
struct CommandFigures {
  bool ok = false;
  double ms = 0;
  long peak_kb = 0;
  size_t bytes = 0;
};

CommandFigures RunCommand(const std::string& command, const std::string& input,
                          const std::string& output) {
  CommandFigures figures;
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return figures;
  figures.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  figures.peak_kb = usage.ru_maxrss;
  std::error_code missing;
  figures.bytes = std::filesystem::file_size(output, missing);
  figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !missing;
  return figures;
}

// The best time of `rounds` runs; the memory and size of the last.
CommandFigures BestOf(int rounds, const std::string& command, const std::string& input,
                      const std::string& output) {
  CommandFigures best;
  for (int i = 0; i < rounds; ++i) {
    const CommandFigures run = RunCommand(command, input, output);
    if (!run.ok) return run;
    const double ms = i == 0 ? run.ms : std::min(best.ms, run.ms);
    best = run;
    best.ms = ms;
  }
  return best;
}

struct PdfFigures {
  CommandFigures filter;    // unitprof-pdf, standard input to standard output
  CommandFigures enscript;  // enscript -B -f Courier10 | ps2pdf, the same bytes and paper
  CommandFigures large;     // unitprof-pdf on a run 100 times as long
  double printer_ms = 0;    // the pdf: printer's end of run: the filter, the link into place
  int printer_error = 0;
  int pages = 0;
  int large_pages = 0;
};

constexpr int kLargeTimes = 100;

template <class Work>
double BestMs(int rounds, Work&& work) {
  double best = 1e12;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

PdfFigures MeasurePdf(const std::string& folder, const std::string& printed) {
  PdfFigures figures;
  const std::string filter = std::string(UNITPROF_PDF) + " --paper letter";
  const std::string input = folder + "/PRINTER.OUT";
  figures.pages = static_cast<int>(LayOutPages(printed).size());
  figures.filter = BestOf(5, filter, input, folder + "/REPORT.PDF");
  figures.enscript = BestOf(3, "enscript -q -B -f Courier10 -M Letter -p - | ps2pdf - -", input,
                            folder + "/ENSCRIPT.PDF");
  {
    std::ofstream large(folder + "/LARGE.OUT", std::ios::binary);
    for (int i = 0; i < kLargeTimes; ++i) large << printed;
  }
  figures.large_pages = figures.pages * kLargeTimes;
  figures.large = RunCommand(filter, folder + "/LARGE.OUT", folder + "/LARGE.PDF");
  std::filesystem::remove(folder + "/LARGE.OUT");
  std::filesystem::remove(folder + "/LARGE.PDF");
  // The printer the program has, finding the filter as the tests point it out.
  setenv("UNITPROF_PDF_FILTER", UNITPROF_PDF, 1);
  setenv("PAPERSIZE", "letter", 1);
  PdfPrinter printer(folder + "/PRINTED.PDF");
  figures.printer_ms = BestMs(5, [&] {
    printer.Send(printed);
    figures.printer_error |= printer.EndJob();
  });
  return figures;
}

enum class Kind { kMemoryPrinter, kFilePrinter, kTerminalLike };

RunFigures MeasureRun(const std::string& folder, Kind kind, bool& ok) {
  RunFigures result;
  if (kind == Kind::kFilePrinter) {
    PortBackend backend(folder + "/PRINTER.OUT");
    result = PrintSuite(folder, backend);
    result.printed = std::filesystem::file_size(folder + "/PRINTER.OUT");
  } else if (kind == Kind::kTerminalLike) {
    const std::string path = folder + "/TERMINAL.OUT";
    {
      TerminalLikeBackend backend(path);
      result = PrintSuite(folder, backend);
      result.presents = backend.Presents();
    }
    result.printed = std::filesystem::file_size(path);
    std::filesystem::remove(path);
  } else {
    HeadlessBackend backend;
    result = PrintSuite(folder, backend);
  }
  ok = true;
  return result;
}

// One print run of the whole suite with its echo painted for `terminal`.
RunFigures MeasureEcho(const std::string& folder, const EchoTerminal& terminal, bool real_clock,
                       bool& ok) {
  PaintingBackend backend(terminal, real_clock);
  const RunFigures result = PrintSuite(folder, backend);
  ok = true;
  return result;
}

// The echo's bytes per terminal beside the printer's bytes of the same run and the echoed
// text itself.
// `echoes`: a Present after every line, then paced to frames, for each terminal.
void PrintEchoFigures(const std::vector<RunFigures>& echoes, size_t printed, size_t text) {
  std::printf(
      "\nScreen echo of the run against the %zu printer bytes (%zu bytes of echoed text): "
      "every line presented,\nand paced to frames of real time as on a terminal:\n",
      printed, text);
  std::printf("  %-34s %12s %10s %10s %12s %9s   %s\n", "terminal", "every line", "x printer",
              "x text", "paced", "presents", "goal");
  for (size_t i = 0; i + 1 < echoes.size(); i += 2) {
    const RunFigures& every = echoes[i];
    const RunFigures& paced = echoes[i + 1];
    const std::string name = EchoTerminalName(kEchoTerminals[i / 2]);
    if (every.echo_sent == 0 || paced.echo_sent == 0) {
      std::printf("  %-34s failed\n", name.c_str());
      continue;
    }
    const double ratio = static_cast<double>(every.echo_sent) / static_cast<double>(printed);
    const char* mark = GoalMark(ratio, 1.1);
    std::printf("  %-34s %12zu %10.2f %10.2f %12zu %9ld   at most 1.1 x printer%s%s\n",
                name.c_str(), every.echo_sent, ratio,
                static_cast<double>(every.echo_sent) / static_cast<double>(text), paced.echo_sent,
                paced.presents, *mark != '\0' ? "   " : "", mark);
  }
}

struct SyscallFigures {
  bool ok = false;
  long calls = 0;
  std::vector<std::pair<std::string, long>> by_name;  // most first
};

// Runs this program again under strace (following every process it starts) on the suite in
// `folder` with --traced-run, and counts the system calls between the run's two marks.
SyscallFigures TraceRun(const std::string& folder) {
  SyscallFigures figures;
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return figures;
  self[length] = '\0';
  const std::string log = folder + "/strace.log";
  const pid_t child = fork();
  if (child == 0) {
    execlp("strace", "strace", "-f", "-qq", "-o", log.c_str(), self, "--traced-run", folder.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return figures;
  std::ifstream in(log);
  std::map<std::string, long> counts;
  bool in_run = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("close(" + std::to_string(kRunStartsMark) + ")") != std::string::npos) {
      in_run = true;
      continue;
    }
    if (line.find("close(" + std::to_string(kRunEndsMark) + ")") != std::string::npos) {
      figures.ok = in_run;
      break;
    }
    if (!in_run) continue;
    // "PID name(args) = result"; a call split by another process's is counted at its start.
    size_t at = line.find_first_not_of("0123456789 ");
    if (at == std::string::npos || line.compare(at, 3, "+++") == 0 ||
        line.compare(at, 3, "---") == 0 || line.compare(at, 4, "<...") == 0) {
      continue;
    }
    const size_t open = line.find('(', at);
    if (open == std::string::npos) continue;
    ++counts[line.substr(at, open - at)];
    ++figures.calls;
  }
  figures.by_name.assign(counts.begin(), counts.end());
  std::sort(figures.by_name.begin(), figures.by_name.end(),
            [](const auto& a, const auto& b) { return a.second > b.second; });
  return figures;
}

int Main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--traced-run") {
    bool ok = false;
    MeasureRun(argv[2], Kind::kTerminalLike, ok);
    return ok ? 0 : 1;
  }
  std::string keep;
  if (argc == 3 && std::string(argv[1]) == "--keep") {
    keep = argv[2];
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: %s [--keep FOLDER]\n", argv[0]);
    return 2;
  }
  char pattern[] = "/tmp/unitprof-report-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  const std::string folder = pattern;
  WriteSuite(BenchContext(folder));

  std::printf("Print run of %d units, all seven fields selected (%d printer lines):\n", kUnits,
              kUnits * 8);
  const struct {
    Kind kind;
    const char* name;
  } kinds[] = {{Kind::kMemoryPrinter, "headless, printer in memory"},
               {Kind::kFilePrinter, "headless, printer port to a file"},
               {Kind::kTerminalLike, "as on a terminal, printer to a file"}};
  RunFigures runs[3];
  bool ok = true;
  for (const auto& [kind, name] : kinds) {
    RunFigures& figures = runs[static_cast<int>(kind)];
    if (!InChild([&](bool& done) { return MeasureRun(folder, kind, done); }, figures)) {
      std::printf("  %-34s failed\n", name);
      ok = false;
      continue;
    }
    std::printf("  %-34s %8.1f ms  peak RSS %6.1f MB (%.1f MB before the run)  %zu bytes printed\n",
                name, figures.ms, figures.peak_kb / 1024.0, figures.setup_kb / 1024.0,
                figures.printed);
  }

  std::vector<RunFigures> echoes;
  for (const EchoTerminal& terminal : kEchoTerminals) {
    for (const bool real_clock : {false, true}) {
      RunFigures& figures = echoes.emplace_back();
      if (!InChild([&](bool& done) { return MeasureEcho(folder, terminal, real_clock, done); },
                   figures)) {
        figures = RunFigures{};
        ok = false;
      }
    }
  }

  const std::string printed = ReadFile(folder + "/PRINTER.OUT");
  const size_t text = EchoTextBytes(printed);
  const PdfFigures pdf = MeasurePdf(folder, printed);
  if (!pdf.filter.ok || !pdf.large.ok || pdf.printer_error != 0) {
    std::printf("  rendering the run to PDF failed\n");
    ok = false;
  }

  const RunFigures& file = runs[static_cast<int>(Kind::kFilePrinter)];
  // One row of the table: what, the figure, the goal.
  auto row = [](const std::string& what, const char* format, auto... values) {
    char measured[64];
    std::snprintf(measured, sizeof measured, format, values...);
    return std::pair<std::string, std::string>{what, measured};
  };
  // The goal, and "goal not met" beside a figure above the most it allows.
  auto print = [](const std::pair<std::string, std::string>& figure, const char* goal = "",
                  double value = 0, double most = 0) {
    const char* mark = *goal != '\0' ? GoalMark(value, most) : "";
    std::printf("%-50s %-28s %s%s%s\n", figure.first.c_str(), figure.second.c_str(), goal,
                *mark != '\0' ? "   " : "", mark);
  };
  std::printf("\n%-50s %-28s %s\n", "Figure (one run of the report)", "Measured", "Goal");
  const RunFigures& terminal_like = runs[static_cast<int>(Kind::kTerminalLike)];
  const SyscallFigures traced = TraceRun(folder);
  print(row("print run to a file printer: time", "%.1f ms", file.ms));
  print(row("print run to a file printer: peak memory", "%.1f MB", file.peak_kb / 1024.0));
  print(row("the same as on a terminal (painted, keys): time", "%.1f ms", terminal_like.ms),
        "at most 20 ms", terminal_like.ms, 20);
  print(row("the same: peak memory", "%.1f MB", terminal_like.peak_kb / 1024.0));
  print(row("the same: screens presented", "%ld", terminal_like.presents));
  if (traced.ok) {
    print(row("the same: system calls per unit (strace -f)", "%.2f (%ld in all)",
              static_cast<double>(traced.calls) / kUnits, traced.calls),
          "at most 3", static_cast<double>(traced.calls) / kUnits, 3);
    std::string names;
    for (size_t i = 0; i < traced.by_name.size() && i < 6; ++i) {
      names += (i == 0 ? "" : ", ") + traced.by_name[i].first + " " +
               std::to_string(traced.by_name[i].second);
    }
    std::printf("    %s\n", names.c_str());
  } else {
    print(row("the same: system calls per unit", "%s", "not counted (strace missing?)"));
  }
  print(row("printer bytes of the run", "%zu bytes", printed.size()));
  print(row("echoed text (unit header and field lines)", "%zu bytes", text));
  const double ratio_size =
      pdf.enscript.bytes == 0 ? 0 : static_cast<double>(pdf.filter.bytes) / pdf.enscript.bytes;
  print(row("PDF: pages (letter)", "%d", pdf.pages));
  print(row("PDF: unitprof-pdf time (best of 5)", "%.1f ms", pdf.filter.ms));
  print(row("PDF: enscript | ps2pdf time (best of 3)", "%.1f ms", pdf.enscript.ms));
  print(row("PDF: unitprof-pdf size", "%.1f KB = %.2f x enscript", pdf.filter.bytes / 1024.0,
            ratio_size),
        "at most 1 x enscript | ps2pdf", ratio_size, 1);
  if (pdf.enscript.ok) {
    print(row("PDF: enscript | ps2pdf size", "%.1f KB", pdf.enscript.bytes / 1024.0));
  } else {
    print(row("PDF: enscript | ps2pdf", "%s", "failed (are enscript and ghostscript there?)"));
  }
  print(row("PDF: unitprof-pdf peak memory", "%.1f MB", pdf.filter.peak_kb / 1024.0));
  print(row("PDF: enscript | ps2pdf peak memory", "%.1f MB", pdf.enscript.peak_kb / 1024.0));
  print(row("PDF: pdf: printer's end of run (best of 5)", "%.1f ms", pdf.printer_ms));
  char large[80];
  std::snprintf(large, sizeof large, "PDF: unitprof-pdf on %d units (%d pages)",
                kUnits * kLargeTimes, pdf.large_pages);
  // Flat: a run 100 times as long takes at most a quarter more memory at its peak.
  print(row(large, "%.0f ms, %.1f MB peak, %.0f KB", pdf.large.ms, pdf.large.peak_kb / 1024.0,
            pdf.large.bytes / 1024.0),
        "memory flat in the pages (1.25 x)",
        pdf.filter.peak_kb > 0 ? static_cast<double>(pdf.large.peak_kb) / pdf.filter.peak_kb : 0,
        1.25);

  PrintEchoFigures(echoes, printed.size(), text);

  std::error_code ignored;
  if (!keep.empty()) {
    std::filesystem::create_directories(keep, ignored);
    for (const char* name : {"PRINTER.OUT", "REPORT.PDF"}) {
      std::filesystem::copy_file(folder + "/" + name, keep + "/" + name,
                                 std::filesystem::copy_options::overwrite_existing, ignored);
    }
  }
  std::filesystem::remove_all(folder, ignored);
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace unitprof

int main(int argc, char** argv) {
  return unitprof::Main(argc, argv);
}
