// SIGTERM, SIGHUP and SIGINT on every screen of the real program, in a terminal of the
// test's own, and the terminal closed: the program dies of the signal, the terminal has the
// modes it had before the start and the user's screen back, and nothing the program started
// is left (its session is empty after it).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "profiles/profile_record.h"
#include "pty_program.h"
#include "pty_screen.h"
#include "small_suite.h"

namespace unitprof {
namespace {

using testing::PtyProgram;
using testing::SuiteFolder;

constexpr char kF10[] = "\033[21~";  // xterm-256color

using Screen = testing::PtyScreen;

// The processes whose session is `session` (the program leads one of its own).
std::vector<int> ProcessesOfSession(int session) {
  std::vector<int> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    // Read plainly: a process may end between the listing and the read (ESRCH).
    const int fd =
        open(("/proc/" + std::string(entry->d_name) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[1024];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    if (n <= 0) continue;
    const std::string stat(buffer, static_cast<size_t>(n));
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    int parent = 0, group = 0, its_session = 0;
    if (fields >> state >> parent >> group >> its_session && its_session == session) {
      found.push_back(pid);
    }
  }
  closedir(proc);
  return found;
}

constexpr int kUnits = 900;

// A suite of kUnits flats, each with a profile whose first field is filled, so that a print
// run of field 1 prints some 80 KiB: more than the printer port holds and the pipe takes
// together, so that the run waits for the printer part-way.
void WriteSuite(const SuiteFolder& suite) {
  std::vector<std::string> units;
  std::string records;
  for (int i = 1; i <= kUnits; ++i) {
    units.push_back("F" + std::to_string(i));
    ProfileRecord record = BlankProfile(units.back());
    record.Field(1) = "Two keys and a fob for flat " + std::to_string(i);
    records += EncodeProfile(record);
  }
  testing::WriteSmallSuite(suite, units);
  suite.Write("DATA/UNITDS.DAT", records);
}

// The printer: a FIFO whose read end the test holds, with the smallest pipe there is, so
// that a print run reaches it and then waits for room: the run is under way when the signal
// comes.
class StalledPrinter {
 public:
  explicit StalledPrinter(const std::string& path) : path_(path) {
    if (mkfifo(path.c_str(), 0600) != 0) return;
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) sized_ = fcntl(fd_, F_SETPIPE_SZ, kPipeSize) == kPipeSize;
  }
  ~StalledPrinter() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0 && sized_; }
  // Takes one pipe-full at most, so that the run goes on by that much. Reading until the pipe
  // is empty would race the program: while it refills the pipe as fast as the test empties
  // it, the rest of the run goes out in a few milliseconds, sooner than the run looks at the
  // keyboard again, and a space typed before ends up at the menu.
  void Take() {
    char buffer[kPipeSize];
    while (read(fd_, buffer, sizeof buffer) < 0 && errno == EINTR) {
    }
  }
  // The bytes waiting in the pipe.
  int Waiting() const {
    int waiting = 0;
    return ioctl(fd_, FIONREAD, &waiting) == 0 ? waiting : -1;
  }
  // Whether the run has reached the printer. Until the test takes from the pipe, the run
  // cannot end: the pipe and what the printer port holds take some 800 of the 900 flats.
  bool Started() const { return Waiting() > 0; }

 private:
  static constexpr int kPipeSize = 4096;  // the smallest there is: one page
  std::string path_;
  int fd_ = -1;
  bool sized_ = false;
};

// The ways to a screen, from the menu on; each ends with the screen shown.
enum class Place {
  kProfileMenu,
  kReviewScreen,
  kCaptionSetUp,
  kReportSelection,
  kPrinterBox,
  kPrintRun,
  kSuspendQuestion,
};

struct PlaceCase {
  const char* name;
  Place place;
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
  *out << c.name;
}

// Goes from the menu to `place`; false (with a failure) when a screen does not come.
void GoTo(Place place, PtyProgram& program, Screen& screen, StalledPrinter& printer) {
  ASSERT_TRUE(screen.WaitFor("Return to the Main Menu")) << screen.Text();
  switch (place) {
    case Place::kProfileMenu:
      return;
    case Place::kReviewScreen:
      program.Type("1");
      ASSERT_TRUE(screen.WaitForCursorOn("Enter Flat number:")) << screen.Text();
      program.Type("F7\r");
      ASSERT_TRUE(screen.WaitFor("Two keys and a fob for flat 7")) << screen.Text();
      return;
    case Place::kCaptionSetUp:
      program.Type("3");
      ASSERT_TRUE(screen.WaitFor("Change to field name")) << screen.Text();
      return;
    default:
      break;
  }
  program.Type("2");
  ASSERT_TRUE(screen.WaitFor("To print reports, select each field to be printed")) << screen.Text();
  if (place == Place::kReportSelection) return;
  // Field 1 marked; the editor drops keys typed before it starts, so each key waits for the
  // cursor of its field.
  ASSERT_TRUE(screen.WaitForCursorOn("Keys issued --")) << screen.Text();
  program.Type("y");
  ASSERT_TRUE(screen.WaitForCursorOn("Parking bay --")) << screen.Text();
  program.Type(kF10);
  ASSERT_TRUE(screen.WaitFor("Prepare the printer")) << screen.Text();
  if (place == Place::kPrinterBox) return;
  program.Type("x");
  ASSERT_TRUE(screen.WaitFor("Press the spacebar to suspend printing")) << screen.Text();
  for (int waited = 0; waited < 10000 && !printer.Started(); waited += 20) program.Drain(20);
  ASSERT_TRUE(printer.Started()) << "the print run never reached the printer's pipe: "
                                 << printer.Waiting() << " bytes\n"
                                 << screen.Text();
  if (place == Place::kPrintRun) return;
  // The space is read between two lines of the run, once the printer takes the next ones: a
  // pipe-full every 20 ms, which leaves the rest of the run waiting for the printer.
  program.Type(" ");
  for (int waited = 0; waited < 10000; waited += 20) {
    printer.Take();
    if (screen.Text().find("Do you want to continue printing? Y/N") != std::string::npos) return;
    program.Drain(20);
  }
  FAIL() << "no suspend question:\n" << screen.Text();
}

class SignalsOnScreens : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(SignalsOnScreens, EndTheProgramWithTheTerminalAsItWasAndNothingLeft) {
  struct Ending {
    int signal;
    bool hang_up;  // the terminal closed (the kernel's SIGHUP), else kill(2)
  };
  for (const auto [signal, hang_up] : {Ending{SIGTERM, false}, Ending{SIGHUP, false},
                                       Ending{SIGINT, false}, Ending{SIGHUP, true}}) {
    SCOPED_TRACE(hang_up ? std::string("the terminal closed")
                         : std::string("signal ") + sigabbrev_np(signal));
    SuiteFolder suite;
    ASSERT_FALSE(suite.path().empty());
    WriteSuite(suite);
    StalledPrinter printer(suite.File("PRINTER.FIFO"));
    ASSERT_TRUE(printer.ok());
    PtyProgram program({UNITPROF_BINARY}, {.env = {{"SUITE_CONTEXT", suite.File("SUITE.CTX")},
                                                   {"SUITE_SOUND", "off"},
                                                   {"SUITE_PRINTER", suite.File("PRINTER.FIFO")},
                                                   {"LANG", "C.UTF-8"}},
                                           .directory = suite.path()});
    ASSERT_TRUE(program.ok());
    Screen screen(program);
    GoTo(GetParam().place, program, screen, printer);
    if (HasFatalFailure()) return;
    // While it runs, the terminal is in the program's modes.
    ASSERT_NE(program.Modes(), program.ModesAtStart());

    const std::vector<int> before = ProcessesOfSession(program.pid());
    ASSERT_NE(std::find(before.begin(), before.end(), program.pid()), before.end())
        << "the program is not in the session it leads";
    if (hang_up) {
      program.CloseMaster();
    } else {
      kill(program.pid(), signal);
    }
    int status = -1;
    ASSERT_TRUE(program.WaitForExit(status, 10));
    EXPECT_EQ(status, 128 + signal);
    if (hang_up) {
      // Nothing of the terminal is left to look at but what the program left running.
      EXPECT_EQ(ProcessesOfSession(program.pid()), std::vector<int>{});
      continue;
    }
    EXPECT_EQ(program.Modes(), program.ModesAtStart());
    // The user's screen is back: the alternate one was left after it was last entered.
    const size_t entered = program.Output().rfind("\033[?1049h");
    ASSERT_NE(entered, std::string::npos);
    EXPECT_NE(program.Output().find("\033[?1049l", entered), std::string::npos);
    EXPECT_EQ(ProcessesOfSession(program.pid()), std::vector<int>{})
        << "the session had " << ::testing::PrintToString(before) << " before the signal";
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, SignalsOnScreens,
                         ::testing::Values(PlaceCase{"ProfileMenu", Place::kProfileMenu},
                                           PlaceCase{"ReviewScreen", Place::kReviewScreen},
                                           PlaceCase{"CaptionSetUp", Place::kCaptionSetUp},
                                           PlaceCase{"ReportSelection", Place::kReportSelection},
                                           PlaceCase{"PrinterBox", Place::kPrinterBox},
                                           PlaceCase{"PrintRun", Place::kPrintRun},
                                           PlaceCase{"SuspendQuestion", Place::kSuspendQuestion}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace unitprof
