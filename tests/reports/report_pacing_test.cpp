// The print run's screen shown at most once a frame: whenever it is shown (while printing,
// at the end, at the suspend question), it is what the line-by-line echo shows at that point;
// and the keyboard is read only when a key waits.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/keys.h"
#include "frame/screen_buffer.h"
#include "reports/report_run.h"

namespace unitprof {
namespace {

using testing::KeysToPrint;
using testing::ReportRun;
using testing::ReportUnit;
using testing::TextAt;

const std::string kQuestion = " Do you want to continue printing? Y/N ";

// Units enough to scroll the echo several times, every one in use with all seven fields.
std::vector<ReportUnit> ManyUnits(int count = 30) {
  std::vector<ReportUnit> units;
  for (int n = 1; n <= count; ++n) {
    const std::string number = std::to_string(n);
    units.push_back({.identifier = "A" + number,
                     .name = "Tenant " + number,
                     .code = "1T",
                     .phone = "555" + std::to_string(1000000 + n),
                     .fields = {"Owner " + number, "Pets " + number, "Bay " + number, "Keys",
                                "Code " + number, "Notes of unit " + number, "Remarks"}});
  }
  return units;
}

// A run of the many units with all fields, the clock moving `step_ms` a reading; `space_at`
// (counted in printer outputs, 0 for none) types the spacebar, answered with "y".
struct PacedRun {
  PacedRun(int step_ms, int space_at, int units = 30) {
    run.WriteSuite(ManyUnits(units));
    run.backend.keep_presents = true;
    run.backend.SetClockStep(step_ms);
    run.backend.act_after = space_at;
    run.backend.key = " ";
    std::vector<std::string> keys = KeysToPrint({1, 2, 3, 4, 5, 6, 7});
    if (space_at > 0) keys.push_back("y");
    run.backend.Script(keys);
    run.Run();
  }
  // The same run, the printer failing with `error` once after output `fail_at`; Enter at the
  // printer prompt.
  struct Faulted {};
  PacedRun(int step_ms, int fail_at, int error, Faulted) {
    run.WriteSuite(ManyUnits());
    run.backend.keep_presents = true;
    run.backend.SetClockStep(step_ms);
    run.backend.act_after = fail_at;
    run.backend.fail_error = error;
    std::vector<std::string> keys = KeysToPrint({1, 2, 3, 4, 5, 6, 7});
    keys.push_back(std::string(1, kEnter));
    run.backend.Script(keys);
    run.Run();
  }
  // The screens presented while the echo ran (from the cleared screen with the spacebar
  // line to the end of the run, which brings the menu).
  std::vector<std::pair<int, ScreenBuffer>> RunPresents() const {
    std::vector<std::pair<int, ScreenBuffer>> during;
    bool began = false;
    for (const auto& present : run.backend.presents) {
      const std::string bottom = TextAt(present.second, 25, 20, 41);
      if (bottom == " Press the spacebar to suspend printing. ") began = true;
      if (began && bottom != " Press the spacebar to suspend printing. " &&
          TextAt(present.second, 25, 20, static_cast<int>(kQuestion.size())) != kQuestion) {
        break;  // the menu
      }
      if (began) during.push_back(present);
    }
    return during;
  }
  ReportRun run;
};

void ExpectSameScreen(const ScreenBuffer& shown, const ScreenBuffer& echo,
                      const std::string& when) {
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    for (int column = 1; column <= ScreenBuffer::kColumns; ++column) {
      if (shown.At(row, column) == echo.At(row, column)) continue;
      ADD_FAILURE() << when << ": row " << row << " column " << column << " shows \""
                    << shown.RowText(row) << "\", the echo \"" << echo.RowText(row) << "\"";
      return;
    }
  }
  EXPECT_EQ(shown.CursorRow(), echo.CursorRow()) << when;
  EXPECT_EQ(shown.CursorColumn(), echo.CursorColumn()) << when;
}

// The line-by-line echo: a clock that moves a frame at every reading shows every line.
constexpr int kEveryLine = 16;
// A frame is 16 ms: the screen is shown at most every fourth line or so.
constexpr int kPaced = 4;

TEST(ReportPacing, ScreenShownOnceAFrameIsTheLineByLineEchoWheneverShown) {
  const PacedRun line_by_line(kEveryLine, 0);
  const PacedRun paced(kPaced, 0);
  EXPECT_EQ(paced.run.backend.Printed(), line_by_line.run.backend.Printed());
  // The echo's screens stay in this vector while the map points into it.
  const auto echo_presents = line_by_line.RunPresents();
  std::map<int, const ScreenBuffer*> echo;
  for (const auto& [reading, screen] : echo_presents) echo[reading] = &screen;
  const auto shown = paced.RunPresents();
  ASSERT_GT(shown.size(), 5u);
  // Paced: a fraction of the line-by-line presents.
  EXPECT_LT(shown.size() * 3, echo.size());
  for (const auto& [reading, screen] : shown) {
    const auto same_point = echo.find(reading);
    ASSERT_NE(same_point, echo.end()) << "no line-by-line screen at reading " << reading;
    ExpectSameScreen(screen, *same_point->second, "reading " + std::to_string(reading));
    if (::testing::Test::HasFailure()) return;
  }
  // The end of the run is shown, whatever the pace: the last unit's last field line.
  const ScreenBuffer& last = shown.back().second;
  ExpectSameScreen(last, echo_presents.back().second, "the end");
  EXPECT_EQ(TextAt(last, 24, 1, 1), " ");  // the echo's line stays open on row 24
  EXPECT_EQ(TextAt(last, 23, 7, 9), "Remarks -");
}

TEST(ReportPacing, SuspendQuestionShowsTheLineByLineEcho) {
  for (const int space_at : {40, 123, 200}) {
    SCOPED_TRACE(space_at);
    const PacedRun line_by_line(kEveryLine, space_at);
    const PacedRun paced(kPaced, space_at);
    const auto question = [](const PacedRun& run) -> const ScreenBuffer* {
      for (const ScreenBuffer& screen : run.run.backend.waits) {
        if (TextAt(screen, 25, 20, static_cast<int>(kQuestion.size())) == kQuestion) {
          return &screen;
        }
      }
      return nullptr;
    };
    ASSERT_NE(question(line_by_line), nullptr);
    ASSERT_NE(question(paced), nullptr);
    ExpectSameScreen(*question(paced), *question(line_by_line), "the question");
    EXPECT_EQ(paced.run.backend.Printed(), line_by_line.run.backend.Printed());
  }
}

// A printer fault: the prompt shows the echo as the line-by-line echo has it, and Enter
// goes on as without the fault.
TEST(ReportPacing, PrinterPromptShowsTheLineByLineEcho) {
  const std::string prompt = "Please check the Printer, press Enter for retry, Esc for the Menu.";
  for (const int fail_at : {30, 111}) {
    SCOPED_TRACE(fail_at);
    const PacedRun line_by_line(kEveryLine, fail_at, 27, PacedRun::Faulted{});
    const PacedRun paced(kPaced, fail_at, 27, PacedRun::Faulted{});
    const auto at_prompt = [&prompt](const PacedRun& run) -> const ScreenBuffer* {
      for (const ScreenBuffer& screen : run.run.backend.waits) {
        if (TextAt(screen, 24, 8, static_cast<int>(prompt.size())) == prompt) return &screen;
      }
      return nullptr;
    };
    ASSERT_NE(at_prompt(line_by_line), nullptr);
    ASSERT_NE(at_prompt(paced), nullptr);
    ExpectSameScreen(*at_prompt(paced), *at_prompt(line_by_line), "the printer prompt");
    EXPECT_EQ(paced.run.backend.Printed(), line_by_line.run.backend.Printed());
  }
}

// Between lines the keyboard is read only when a key waits: a run with no key typed reads
// no more of it for 30 units than for one (the screens before the run read some), and a key
// typed while printing is still seen, with one read.
TEST(ReportPacing, KeyboardIsReadOnlyWhenAKeyWaits) {
  const PacedRun one_unit(kPaced, 0, 1);
  const PacedRun quiet(kPaced, 0);
  EXPECT_EQ(quiet.run.backend.reads_without_waiting, one_unit.run.backend.reads_without_waiting);
  const PacedRun suspended(kPaced, 50);
  EXPECT_EQ(suspended.run.backend.reads_without_waiting,
            quiet.run.backend.reads_without_waiting + 1);
  EXPECT_EQ(suspended.run.backend.Printed(), quiet.run.backend.Printed());
}

}  // namespace
}  // namespace unitprof
