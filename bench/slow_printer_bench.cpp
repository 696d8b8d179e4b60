// Figures of a print run on a slow printer, end to end: the real unitprof on a pseudo-terminal
// of its own prints a report of 900 units with all seven fields to a printer command that
// takes RATE bytes a second; the spacebar is pressed at a chosen moment of the run (or while
// the end of the run waits for the printer), and N answered. For each moment: the time from
// the spacebar to the question on the screen, and the bytes the printer got after N (what the
// pipe held, and the form feed and line end), beside the goals (0.25 s; the pipe's 64 KB and
// 3 bytes).
//
//   build/bench/slow_printer_bench [--program PATH] [RATE...]
//
// RATE in bytes a second: 16384 and 2048 unless given. --program runs another build of
// unitprof (to compare with an earlier one).
//
// The printer command is this program too: `slow_printer_bench --take RATE LOG` reads its
// standard input at RATE bytes a second and writes to LOG, at its end, each moment it took
// bytes (CLOCK_MONOTONIC milliseconds) and how many it had taken by then.
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "profiles/profile_record.h"
#include "pty_program.h"
#include "pty_screen.h"
#include "support/small_suite_context.h"

namespace unitprof {
namespace {

using Clock = std::chrono::steady_clock;
using testing::PtyProgram;
using testing::VtScreen;

constexpr int kUnits = 900;
constexpr double kQuestionGoalSeconds = 0.25;
constexpr long kPipeBytes = 65536;
constexpr long kStopBytes = 3;  // the form feed and the line end after N

long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1'000'000L;
}

// --take RATE LOG: the slow printer.
int Take(long rate, const std::string& log) {
  std::vector<std::pair<long, long>> taken;
  long total = 0;
  // Ten times a second it takes a tenth of its rate.
  const long piece = std::max(1L, rate / 10);
  std::vector<char> buffer(static_cast<size_t>(piece));
  for (long next = MonotonicMs();; next += 100) {
    long got = 0;
    while (got < piece) {
      const ssize_t n = read(STDIN_FILENO, buffer.data(), static_cast<size_t>(piece - got));
      if (n <= 0) break;
      got += n;
    }
    total += got;
    taken.emplace_back(MonotonicMs(), total);
    if (got < piece) break;  // the end of its input
    const long wait = next + 100 - MonotonicMs();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
  }
  std::ofstream out(log);
  for (const auto& [at, bytes] : taken) out << at << " " << bytes << "\n";
  return 0;
}

// A fresh folder holding the suite: 900 flats, each with a profile of seven filled fields;
// removed with everything in it at the end.
class Suite {
 public:
  Suite() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "unitprof-slow-printer-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    std::vector<std::string> units;
    std::string records;
    for (int n = 1; n <= kUnits; ++n) {
      units.push_back("F" + std::to_string(n));
      ProfileRecord record = BlankProfile(units.back());
      for (int i = 1; i <= kProfileFieldCount; ++i) {
        record.Field(i) = "Field " + std::to_string(i) + " of flat " + std::to_string(n) +
                          (i >= 6 ? ", with more to say in the wide field" : "");
      }
      records += EncodeProfile(record);
    }
    std::filesystem::create_directory(File("DATA"));
    Write("SUITE.CTX", testing::SmallSuiteContext(units));
    Write("DATA/UPROF.DAT",
          "Keys issued\r\nParking bay\r\nPets\r\nEmergency contact\r\nMeter numbers\r\n"
          "Access notes\r\nMaintenance notes\r\n");
    Write("DATA/UNITDS.DAT", records);
    Write("TENANTS.DAT", std::string(units.size() * 125, ' '));
    Write("LEASES.DAT", std::string(units.size() * 6, ' '));
  }
  ~Suite() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
  std::string path_;
};

using Screen = testing::PtyScreen;

struct Trial {
  double space_at;          // seconds into the run; < 0: while the end waits for the printer
  double to_question = -1;  // seconds from the spacebar to the question
  long after_n = -1;        // bytes the printer took after N
  long run_bytes = -1;      // bytes the printer took in all
  bool ok = false;
};

// One print run: the spacebar at `trial.space_at`, N at the question.
void RunTrial(const std::string& self, const std::string& unitprof, long rate, Trial& trial) {
  Suite suite;
  const std::string log = suite.File("TAKEN.LOG");
  const std::string printer = "|'" + self + "' --take " + std::to_string(rate) + " '" + log + "'";
  PtyProgram program({unitprof}, {.env = {{"SUITE_CONTEXT", suite.File("SUITE.CTX")},
                                          {"SUITE_SOUND", "off"},
                                          {"SUITE_PRINTER", printer},
                                          {"LANG", "C.UTF-8"}},
                                  .directory = suite.path()});
  Screen screen(program);
  if (!screen.WaitUntil([&] { return screen.Shows("Return to the Main Menu"); })) return;
  program.Type("2");
  // Each field's edit drops the keys typed before it began: Y once its cursor shows.
  for (int field = 1; field <= 7; ++field) {
    if (!screen.WaitUntil([&] { return screen.CursorRow() == 7 + field; })) return;
    program.Type("y");
  }
  if (!screen.WaitUntil([&] { return screen.CursorRow() == 8; })) return;
  program.Type("\033[21~");  // F10
  if (!screen.WaitUntil([&] { return screen.Shows("Prepare the printer"); })) return;
  program.Type("x");
  const auto started = Clock::now();
  if (!screen.WaitUntil([&] { return screen.Shows("Press the spacebar to suspend printing."); })) {
    return;
  }
  if (trial.space_at >= 0) {
    screen.WaitUntil(
        [&] { return Clock::now() - started >= std::chrono::duration<double>(trial.space_at); },
        trial.space_at + 1);
  } else {
    // The run's last line on the screen: the end waits for the printer.
    const std::string last = "Flat:F" + std::to_string(kUnits);
    if (!screen.WaitUntil([&] { return screen.Shows(last); }, 600)) {
      std::fprintf(stderr, "no last line of the run:\n%s", screen.Text().c_str());
      return;
    }
    trial.space_at = std::chrono::duration<double>(Clock::now() - started).count();
  }
  program.Type(" ");
  const auto spacebar = Clock::now();
  if (!screen.WaitUntil([&] { return screen.Shows("Do you want to continue printing? Y/N"); },
                        60)) {
    std::fprintf(stderr, "no question:\n%s", screen.Text().c_str());
    return;
  }
  trial.to_question = std::chrono::duration<double>(Clock::now() - spacebar).count();
  const long stopped_at = MonotonicMs();
  program.Type("n");
  // The pipe drains into the slow printer before the run has ended.
  if (!screen.WaitUntil([&] { return screen.Shows("Return to the Main Menu"); }, 600)) return;
  program.Type("\033");  // to the suite's main menu: the program ends
  int status = 0;
  program.WaitForExit(status, 10);
  std::ifstream taken(log);
  long at = 0;
  long bytes = 0;
  long before_n = 0;
  while (taken >> at >> bytes) {
    if (at <= stopped_at) before_n = bytes;
    trial.run_bytes = bytes;
  }
  trial.after_n = trial.run_bytes - before_n;
  trial.ok = trial.run_bytes >= 0;
}

}  // namespace
}  // namespace unitprof

int main(int argc, char** argv) {
  using unitprof::Trial;
  if (argc == 4 && std::string(argv[1]) == "--take") {
    return unitprof::Take(std::atol(argv[2]), argv[3]);
  }
  std::string unitprof = UNITPROF_BINARY;
  std::vector<long> rates;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--program" && i + 1 < argc) {
      unitprof = argv[++i];
    } else {
      rates.push_back(std::atol(argv[i]));
    }
  }
  if (rates.empty()) rates = {16384, 2048};
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::printf(
      "A print run of %d units, all seven fields, to a printer command that takes a\n"
      "fixed rate; the spacebar at a moment of the run, N at the question.\n\n",
      unitprof::kUnits);
  std::printf("%8s %12s %14s %14s %14s\n", "rate", "spacebar at", "to question", "after N",
              "printed");
  bool all_met = true;
  for (const long rate : rates) {
    for (const double at : {0.5, 2.5, 4.5, 18.8, -1.0}) {
      // The wait at the end of a run at 2 KB/s comes after some six minutes: not waited for.
      if (at < 0 && rate < 8192) continue;
      Trial trial{.space_at = at};
      unitprof::RunTrial(self, unitprof, rate, trial);
      if (!trial.ok) {
        std::printf("%6ld/s %11.1fs   (the run did not come to the question and its end)\n", rate,
                    at);
        all_met = false;
        continue;
      }
      const bool met = trial.to_question <= unitprof::kQuestionGoalSeconds &&
                       trial.after_n <= unitprof::kPipeBytes + unitprof::kStopBytes;
      all_met = all_met && met;
      std::printf("%6ld/s %10.1fs%s %12.3fs %12ld B %12ld B%s\n", rate, trial.space_at,
                  at < 0 ? "*" : " ", trial.to_question, trial.after_n, trial.run_bytes,
                  met ? "" : "   goal not met");
    }
  }
  std::printf(
      "\n* while the end of the run waits for the printer.\n"
      "Goals: the question within %.2f s; after N at most the pipe's %ld bytes and %ld.\n",
      unitprof::kQuestionGoalSeconds, unitprof::kPipeBytes, unitprof::kStopBytes);
  return all_met ? 0 : 1;
}
