// The print run with its screen shown once a frame, painted on a terminal (the test
// emulator) of each kind: at the end of the run and at the suspend question the terminal
// shows, cell for cell, what the line-by-line echo painted on it shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frame/console.h"
#include "frame/error_trap.h"
#include "frame/headless_backend.h"
#include "frame/program.h"
#include "frame/suite_context.h"
#include "frame/terminal/terminal_caps.h"
#include "frame/terminal/terminal_glyphs.h"
#include "frame/terminal/terminal_painter.h"
#include "profiles/profile_file.h"
#include "profiles/profile_record.h"
#include "reports/report_print.h"
#include "small_suite.h"
#include "support/test_program.h"
#include "vt_screen.h"

namespace unitprof {
namespace {

using testing::Padded;
using testing::VtCell;
using testing::VtScreen;

constexpr int kUnits = 40;
constexpr int kOccupantLength = 125;  // 15, 6, 30, 30, 30, 4, 10

// The sample context, its data in `folder`, with kUnits units.
SuiteContext PacingContext(const std::string& folder) {
  SuiteContext context = testing::SampleContext();
  context.DataPath = folder + "/";
  context.UnitCount = kUnits;
  for (int n = 1; n <= kUnits; ++n) context.UnitNumbers[n] = "U" + std::to_string(n);
  return context;
}

// A profile for every unit, every other unit let.
void WriteSuite(const SuiteContext& context) {
  std::ofstream records(context.DataPath + kProfileFileName, std::ios::binary);
  std::ofstream occupants(context.DataPath + "OCCUPANT.DAT", std::ios::binary);
  for (int n = 1; n <= kUnits; ++n) {
    ProfileRecord record = BlankProfile(context.UnitNumbers[n]);
    const std::string number = std::to_string(n);
    for (int i = 1; i <= 7; ++i) record.Field(i) = "Field " + std::to_string(i) + " of " + number;
    records << EncodeProfile(record);
    occupants << Padded(n % 2 == 0 ? "" : "Tenant " + number, 15) << Padded("12AB", 6)
              << std::string(94, ' ') << Padded("555" + std::to_string(1000000 + n), 10);
  }
}

// The headless backend whose every Present is painted on an emulated terminal of kind
// `term`; at printer output `space_at` it types the spacebar, and at the question (the first
// key wait) it keeps what the terminal shows, then answers "y".
class PaintedBackend : public HeadlessBackend {
 public:
  PaintedBackend(const std::string& term, int space_at) : space_at_(space_at) {
    loaded = LoadTerminalCaps(term, caps_);
    glyphs_ = BuildGlyphTable(GlyphEncoding::kUtf8, caps_);
    painter_ = std::make_unique<ScreenPainter>(caps_, glyphs_);
    painter_->SetTerminalSize(ScreenBuffer::kRows, ScreenBuffer::kColumns);
    vt = std::make_unique<VtScreen>(ScreenBuffer::kRows, ScreenBuffer::kColumns, caps_.xenl,
                                    caps_.bce);
    vt->Feed(caps_.enacs);
    Script({"y"});
  }
  void Present(const ScreenBuffer& screen) override {
    HeadlessBackend::Present(screen);
    std::string out;
    painter_->Paint(screen, out);
    vt->Feed(out);
    ++presents;
  }
  int PrinterSend(std::string_view bytes) override {
    if (++outputs == space_at_) TypeAhead(" ");
    return HeadlessBackend::PrinterSend(bytes);
  }
  std::string ReadKey(int timeout_ms) override {
    if (timeout_ms < 0 && !at_question) at_question = std::make_unique<VtScreen>(*vt);
    return HeadlessBackend::ReadKey(timeout_ms);
  }
  bool Xenl() const { return caps_.xenl; }

  bool loaded = false;
  std::unique_ptr<VtScreen> vt;
  std::unique_ptr<VtScreen> at_question;
  int presents = 0;
  int outputs = 0;

 private:
  int space_at_;
  TerminalCaps caps_;
  GlyphTable glyphs_;
  std::unique_ptr<ScreenPainter> painter_;
};

// A run of the suite with all seven fields, the headless clock moving `step_ms` a reading.
struct PaintedRun {
  PaintedRun(const std::string& term, int step_ms, int space_at) : backend(term, space_at) {
    char pattern[] = "/tmp/unitprof-pacing-XXXXXX";
    folder = mkdtemp(pattern);
    context = PacingContext(folder);
    WriteSuite(context);
    backend.SetClockStep(step_ms);
    Console console(backend);
    Program program(console, context);
    for (int i = 1; i <= 7; ++i) program.FieldLabels[i] = "Caption " + std::to_string(i);
    ErrorTrap trap(program);
    console.InstallErrorHandler(&trap);
    OpenProfileFile(program);
    console.OpenSharedRecordFile(1, context.DataPath + "OCCUPANT.DAT", kOccupantLength);
    ReportFlags flags;
    for (int i = 1; i <= 7; ++i) flags[i] = "Y";
    console.Clear();
    PrintRun(program, flags);
    console.InstallErrorHandler(nullptr);
  }
  ~PaintedRun() { std::filesystem::remove_all(folder); }
  std::string folder;
  SuiteContext context;
  PaintedBackend backend;
};

void ExpectSamePicture(const VtScreen& shown, const VtScreen& echo, bool xenl,
                       const std::string& when) {
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    for (int column = 1; column <= ScreenBuffer::kColumns; ++column) {
      if (!xenl && row == ScreenBuffer::kRows && column == ScreenBuffer::kColumns) continue;
      const VtCell& a = shown.At(row, column);
      const VtCell& b = echo.At(row, column);
      bool same = a.ch == b.ch && a.bg == b.bg && a.reverse == b.reverse;
      if (a.ch != U' ') same = same && a.fg == b.fg && a.bold == b.bold;
      if (!same) {
        ADD_FAILURE() << when << ": cell " << row << "," << column << " shows U+" << std::hex
                      << uint32_t(a.ch) << " " << std::dec << a.fg << "/" << a.bg
                      << ", the line-by-line echo U+" << std::hex << uint32_t(b.ch) << " "
                      << std::dec << b.fg << "/" << b.bg;
        return;
      }
    }
  }
  EXPECT_EQ(shown.CursorRow(), echo.CursorRow()) << when;
  EXPECT_EQ(shown.CursorColumn(), echo.CursorColumn()) << when;
  EXPECT_TRUE(shown.Unknown().empty()) << when << ": " << shown.Unknown().front();
}

class PacedRunOnTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(PacedRunOnTerminal, ShowsTheLineByLineEchoAtTheEndAndAtTheQuestion) {
  for (const int space_at : {0, 97}) {
    SCOPED_TRACE(space_at == 0 ? "to the end" : "suspended at output 97");
    const PaintedRun line_by_line(GetParam(), 16, space_at);
    ASSERT_TRUE(line_by_line.backend.loaded) << "no terminfo entry " << GetParam();
    const PaintedRun paced(GetParam(), 4, space_at);
    EXPECT_LT(paced.backend.presents * 3, line_by_line.backend.presents);
    EXPECT_EQ(paced.backend.Printed(), line_by_line.backend.Printed());
    const bool xenl = paced.backend.Xenl();
    ExpectSamePicture(*paced.backend.vt, *line_by_line.backend.vt, xenl, "the end");
    // The last field line of the last unit, on row 23, the open echo line below it.
    std::u32string last;
    for (int column = 7; column < 7 + 9; ++column) last += paced.backend.vt->At(23, column).ch;
    EXPECT_TRUE(last == U"Caption 7");
    if (space_at != 0) {
      ASSERT_TRUE(paced.backend.at_question && line_by_line.backend.at_question);
      ExpectSamePicture(*paced.backend.at_question, *line_by_line.backend.at_question, xenl,
                        "the question");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PacedRunOnTerminal,
                         ::testing::Values("xterm-256color", "screen-256color", "tmux-256color",
                                           "ansi"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) c = std::isalnum(c) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace unitprof
