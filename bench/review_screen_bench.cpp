// Figures of the review screen on the demo suite: the time from the unit number's Enter to
// the drawn review screen, and from F10 (which writes and syncs the record) to the drawn
// profile menu; first in the process over the headless backend, then with the real binary
// in an 80 x 25 pseudo-terminal.
//
//   build/bench/review_screen_bench [--dir FOLDER] [--binary PATH]
//
// FOLDER (default: the system's temp folder) is where the demo suites are written; the
// save's fsync costs what that folder's file system makes it cost. REVIEW_BENCH_DEBUG=1
// prints the pty output of a screen that did not show what was expected.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frame/console.h"
#include "frame/headless_backend.h"
#include "frame/keys.h"
#include "frame/program.h"
#include "frame/startup.h"
#include "frame/suite_context.h"
#include "suite_context_demo.h"

namespace unitprof {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPasses = 200;    // headless
constexpr int kPtyPasses = 25;  // real binary
constexpr int kQuietMs = 150;   // a pty screen counts as drawn when the output pauses this long
const char* const kUnit = "A203";

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void PrintFigures(const char* what, std::vector<double> ms) {
  if (ms.empty()) {
    std::printf("  %-46s n/a\n", what);
    return;
  }
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[static_cast<size_t>(q * (ms.size() - 1))]; };
  std::printf("  %-46s median %8.3f ms  p90 %8.3f ms  min %8.3f ms  (n=%zu)\n", what, at(0.5),
              at(0.9), ms.front(), ms.size());
}

// A fresh demo suite in a new folder under `parent`.
std::optional<std::string> NewDemoSuite(const std::string& parent) {
  std::string pattern = parent + "/unitprof-review-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  std::string error;
  if (!WriteDemoSuite(pattern + "/suite", error)) {
    std::fprintf(stderr, "review_screen_bench: %s\n", error.c_str());
    return std::nullopt;
  }
  return pattern;
}

// The headless backend, timing from the key that starts an action to the next key wait.
class TimingBackend : public HeadlessBackend {
 public:
  std::string ReadKey(int timeout_ms) override {
    if (timeout_ms < 0 && started_) {
      (*started_for_)->push_back(Ms(Clock::now() - *started_));
      started_.reset();
    }
    std::string key = HeadlessBackend::ReadKey(timeout_ms);
    if (key == std::string(1, kEnter)) Start(&entry_ms);
    if (key == ExtendedKey(kScanF10)) Start(&save_ms);
    return key;
  }
  std::vector<double> entry_ms;
  std::vector<double> save_ms;

 private:
  void Start(std::vector<double>* into) {
    started_ = Clock::now();
    started_for_ = into;
  }
  std::optional<Clock::time_point> started_;
  std::optional<std::vector<double>*> started_for_;
};

void HeadlessFigures(const std::string& suite) {
  SuiteContext context;
  std::string error;
  if (!LoadSuiteContext(suite + "/SUITE.CTX", context, error)) {
    std::fprintf(stderr, "review_screen_bench: %s\n", error.c_str());
    return;
  }
  context.DataPath = suite + "/" + context.DataPath;
  context.OccupantFile = suite + "/" + context.OccupantFile;
  context.TermFile = suite + "/" + context.TermFile;
  TimingBackend backend;
  Console console(backend);
  OpenSuiteChannels(console, context);
  Program program(console, context);
  for (int pass = 0; pass < kPasses; ++pass) {
    backend.Script({"1"});
    backend.ScriptText(kUnit);
    backend.Script({std::string(1, kEnter), std::string(1, static_cast<char>('a' + pass % 26)),
                    ExtendedKey(kScanF10)});
  }
  try {
    RunProgram(program);
  } catch (const ScriptExhausted&) {
  }
  std::printf("Headless backend, demo suite, unit %s, %d passes:\n", kUnit, kPasses);
  PrintFigures("Enter on the number -> review screen drawn", backend.entry_ms);
  PrintFigures("F10 -> record synced, profile menu drawn", backend.save_ms);
}

// The real binary in a pseudo-terminal of 80 x 25.
class PtyProgram {
 public:
  PtyProgram(const std::string& binary, const std::string& suite) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(suite.c_str()) != 0) _exit(127);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      setenv("SUITE_CONTEXT", (suite + "/SUITE.CTX").c_str(), 1);
      setenv("SUITE_SOUND", "off", 1);
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      Drain();
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return pid_ > 0; }
  // Reads until the output pauses for kQuietMs; what was read, and when its last byte came.
  std::string Drain(Clock::time_point* last = nullptr) {
    std::string out;
    for (;;) {
      pollfd output{master_, POLLIN, 0};
      if (poll(&output, 1, kQuietMs) <= 0) return out;
      char buffer[65536];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return out;
      out.append(buffer, static_cast<size_t>(n));
      if (last != nullptr) *last = Clock::now();
    }
  }
  void Type(const std::string& bytes) {
    [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size());
  }
  // Types `bytes` and waits for the screen it brings; ms to the last byte, or nothing when
  // the screen did not hold `expect`.
  std::optional<double> Timed(const std::string& bytes, const std::string& expect) {
    const auto sent = Clock::now();
    auto last = sent;
    Type(bytes);
    const std::string out = Drain(&last);
    if (out.find(expect) == std::string::npos) {
      if (getenv("REVIEW_BENCH_DEBUG"))
        std::fprintf(stderr, "%zu bytes: %s\n", out.size(), out.c_str());
      return std::nullopt;
    }
    return Ms(last - sent);
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
};

void PtyFigures(const std::string& binary, const std::string& suite) {
  std::printf("Real binary in an 80 x 25 pty (TERM=xterm-256color), %d passes:\n", kPtyPasses);
  if (access(binary.c_str(), X_OK) != 0) {
    std::printf("  %s not found; build it or pass --binary\n", binary.c_str());
    return;
  }
  PtyProgram program(binary, suite);
  if (!program.ok() || program.Drain().find("Main Menu") == std::string::npos) {
    std::printf("  the program did not show its menu\n");
    return;
  }
  std::vector<double> entry_ms, save_ms;
  for (int pass = 0; pass < kPtyPasses; ++pass) {
    program.Type("1");
    program.Drain();
    program.Type(kUnit);
    program.Drain();
    const auto entry = program.Timed("\r", "Review or change the profile");
    program.Type(std::string(1, static_cast<char>('a' + pass % 26)));
    program.Drain();
    const auto save = program.Timed("\x1b[21~", "Main Menu");
    if (!entry || !save) {
      std::printf("  pass %d did not show the expected screens\n", pass + 1);
      break;
    }
    entry_ms.push_back(*entry);
    save_ms.push_back(*save);
  }
  PrintFigures("Enter on the number -> review screen drawn", entry_ms);
  PrintFigures("F10 -> record synced, profile menu drawn", save_ms);
}

}  // namespace
}  // namespace unitprof

int main(int argc, char** argv) {
  std::string dir = std::filesystem::temp_directory_path().string();
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) std::strcpy(self, argv[0]);
  std::string binary = (std::filesystem::path(self).parent_path().parent_path() / "unitprof");
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
    if (std::strcmp(argv[i], "--binary") == 0) binary = argv[i + 1];
  }
  const auto root = unitprof::NewDemoSuite(dir);
  if (!root) return 1;
  std::printf("Demo suites under %s\n", root->c_str());
  unitprof::HeadlessFigures(*root + "/suite");
  // A second suite, so that the pty run starts from the demo's own profiles.
  std::string error;
  const std::string pty_suite = *root + "/pty-suite";
  if (unitprof::WriteDemoSuite(pty_suite, error)) unitprof::PtyFigures(binary, pty_suite);
  std::error_code ignored;
  std::filesystem::remove_all(*root, ignored);
  return 0;
}
