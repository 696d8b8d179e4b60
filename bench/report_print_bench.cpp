// Figures of the print run for a suite of 900 units, every one with a profile and an
// occupant, all seven fields selected: the time and peak memory of the run with the
// printer kept in memory and with the real printer port writing a file, and the bytes the
// screen echo sends to a terminal (xterm-256color) through the painter against the bytes
// of the echoed text itself. Each figure comes from a fresh child process, so that the
// peak memory is the run's own.
//
//   build/bench/report_print_bench
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "frame/console.h"
#include "frame/error_trap.h"
#include "frame/headless_backend.h"
#include "frame/program.h"
#include "frame/suite_context.h"
#include "frame/terminal/terminal_caps.h"
#include "frame/terminal/terminal_glyphs.h"
#include "frame/terminal/terminal_painter.h"
#include "frame/terminal/terminal_printer.h"
#include "profiles/profile_file.h"
#include "profiles/profile_record.h"
#include "reports/report_print.h"

namespace unitprof {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUnits = 900;
constexpr int kOccupantLength = 125;  // 15, 6, 30, 30, 30, 4, 10

std::string Padded(const std::string& text, size_t width) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

SuiteContext BenchContext(const std::string& folder) {
  SuiteContext context;
  context.AsOfDate = "12-22-2026";
  context.TitleLine1 = "Harbour View Estates";
  context.TitleLine2 = "Property Management Suite";
  context.OccupantNoun = "Tenant";
  context.UnitNoun = "Unit";
  context.TermNoun = "Lease";
  context.DataPath = folder + "/";
  context.EnterKeyName = "Enter";
  context.UnitCount = kUnits;
  for (int n = 1; n <= kUnits; ++n) context.UnitNumbers[n] = "U" + std::to_string(n);
  context.ColorAccentBack = 3;
  context.ColorFrame = 9;
  context.ColorHeading = 10;
  context.ColorLabel = 11;
  context.ColorText = 15;
  context.ColorTitle = 1;
  context.ColorItem = 14;
  context.ColorErrorBack = 4;
  context.OccupantLayout = {15, 6, 30, 30, 30, 4, 10};
  context.OccupantFields.assign(8, "");
  return context;
}

// UNITDS.DAT with a profile for every unit and the occupant file with a tenant in each.
void WriteSuite(const SuiteContext& context) {
  std::ofstream records(context.DataPath + kProfileFileName, std::ios::binary);
  std::ofstream occupants(context.DataPath + "OCCUPANT.DAT", std::ios::binary);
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

// The echo's painter over a memory sink: what each Present would send to the terminal.
class PaintingBackend : public HeadlessBackend {
 public:
  PaintingBackend() {
    LoadTerminalCaps("xterm-256color", caps_);
    glyphs_ = BuildGlyphTable(GlyphEncoding::kUtf8, caps_);
    painter_ = std::make_unique<ScreenPainter>(caps_, glyphs_);
  }
  void Present(const ScreenBuffer& screen) override {
    sink_.clear();
    painter_->Paint(screen, sink_);
    sent += sink_.size();
    ++presents;
  }
  size_t sent = 0;
  long presents = 0;

 private:
  TerminalCaps caps_;
  GlyphTable glyphs_;
  std::unique_ptr<ScreenPainter> painter_;
  std::string sink_;
};

// The headless backend with the real printer port behind it.
class PortBackend : public HeadlessBackend {
 public:
  explicit PortBackend(const std::string& path) : port_(path) {}
  int PrinterSend(std::string_view bytes) override { return port_.Send(bytes); }
  int PrinterEndJob() override { return port_.EndJob(); }
  void PrinterAbandonJob() override { port_.Abandon(); }

 private:
  PrinterPort port_;
};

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
  console.OpenSharedRecordFile(1, context.DataPath + "OCCUPANT.DAT", kOccupantLength);
  ReportFlags flags;
  for (int i = 1; i <= 7; ++i) flags[i] = "Y";
  console.Clear();
  backend.Present(console.Screen());  // the screen before the run: not counted below
  RunFigures figures;
  if (auto* painting = dynamic_cast<PaintingBackend*>(&backend)) painting->sent = 0;
  figures.setup_kb = PeakKb();
  const auto start = Clock::now();
  PrintRun(program, flags);
  figures.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  figures.peak_kb = PeakKb();
  figures.printed = backend.Printed().size();
  if (auto* painting = dynamic_cast<PaintingBackend*>(&backend)) {
    figures.echo_sent = painting->sent;
    figures.presents = painting->presents;
  }
  console.InstallErrorHandler(nullptr);
  return figures;
}

enum class Kind { kMemoryPrinter, kFilePrinter, kPaintedEcho };

// Runs one kind in a child process; its figures through a pipe.
bool Measure(const std::string& folder, Kind kind, RunFigures& figures) {
  int channel[2];
  if (pipe(channel) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    RunFigures result;
    if (kind == Kind::kFilePrinter) {
      PortBackend backend(folder + "/PRINTER.OUT");
      result = PrintSuite(folder, backend);
      result.printed = std::filesystem::file_size(folder + "/PRINTER.OUT");
    } else if (kind == Kind::kPaintedEcho) {
      PaintingBackend backend;
      result = PrintSuite(folder, backend);
    } else {
      HeadlessBackend backend;
      result = PrintSuite(folder, backend);
    }
    [[maybe_unused]] const ssize_t n = write(channel[1], &result, sizeof result);
    _exit(0);
  }
  close(channel[1]);
  const ssize_t n = read(channel[0], &figures, sizeof figures);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return n == static_cast<ssize_t>(sizeof figures) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The echo's own text: each unit's header line and its seven field lines (tab blanks
// included), each line with one byte for its line end.
size_t EchoTextBytes(const std::string& folder) {
  const SuiteContext context = BenchContext(folder);
  size_t bytes = 0;
  for (int n = 1; n <= kUnits; ++n) {
    const std::string number = std::to_string(n);
    const std::string name = Padded("Tenant " + number, 15);
    bytes += ("Unit:" + context.UnitNumbers[n] + " A.B. " + name + "Phone number:").size() + 13 + 1;
    bytes += 7 * (6 + std::string("Caption 1 ").size() + 11 + 1 + 1);  // caption, dashes, colon
    bytes += 5 * 30 + 2 * 50;                                          // the values, full width
  }
  return bytes;
}

int Main() {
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
               {Kind::kPaintedEcho, "headless, echo painted for xterm"}};
  RunFigures echo;
  bool ok = true;
  for (const auto& [kind, name] : kinds) {
    RunFigures figures;
    if (!Measure(folder, kind, figures)) {
      std::printf("  %-34s failed\n", name);
      ok = false;
      continue;
    }
    std::printf("  %-34s %8.1f ms  peak RSS %6.1f MB (%.1f MB before the run)  %zu bytes printed\n",
                name, figures.ms, figures.peak_kb / 1024.0, figures.setup_kb / 1024.0,
                figures.printed);
    if (kind == Kind::kPaintedEcho) echo = figures;
  }
  const size_t text = EchoTextBytes(folder);
  std::printf(
      "Screen echo: %zu bytes sent to the terminal in %ld presents, for %zu bytes of "
      "echoed text: %.1f times the text (goal: at most 2)\n",
      echo.echo_sent, echo.presents, text,
      text == 0 ? 0.0 : static_cast<double>(echo.echo_sent) / static_cast<double>(text));
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace unitprof

int main() {
  return unitprof::Main();
}
