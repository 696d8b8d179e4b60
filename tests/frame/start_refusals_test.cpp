// The real binary refusing a context or a shared file it must not take: a message on stderr
// with nothing raw from the file in it, exit status 2, at once and without burning CPU,
// every file left as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "suite_context_demo.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Two levels up from the test binary that /proc/self/exe leads to: a test at B/tests/x gives B,
// where the unitprof binary is looked for.
fs::path BuildFolder() {
  return fs::canonical("/proc/self/exe").parent_path().parent_path();
}

struct Ended {
  bool exited = false;  // false: killed at the deadline
  // The raw status from wait4, to be read with WIFEXITED and WEXITSTATUS; it stays -1 when the
  // pipe could not be made and nothing was started.
  int status = -1;
  double cpu_seconds = 0;
  std::string stderr_text;
};

// Runs unitprof in `folder` with SUITE_CONTEXT = `context`, stdin and stdout on /dev/null,
// and collects stderr until it ends or `seconds` have passed.
Ended RunUnitprof(const fs::path& folder, const std::string& context, int seconds) {
  Ended ended;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return ended;
  // An absolute path, so the child's chdir does not change which binary execl starts.
  const std::string program = (BuildFolder() / "unitprof").string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    // Closes the pipe's own descriptors and whatever else the test process had open; the program
    // inherits only 0, 1 and 2, and stderr lives on as the dup2 copy.
    close_range(3, ~0U, 0);
    // 126 here and 127 below keep a failed start apart from the status 2 the tests expect.
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("SUITE_CONTEXT", context.c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Without this the parent's own write end would hold the pipe open, and the read below would
  // never see its end.
  close(pipe_fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool open_pipe = true;
  while (open_pipe && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{pipe_fds[0], POLLIN, 0};
    // Waits at most 50 ms at a time, so the deadline is looked at even while the program writes
    // nothing.
    if (poll(&ready, 1, 50) <= 0) continue;
    char chunk[4096];
    const ssize_t got = read(pipe_fds[0], chunk, sizeof chunk);
    if (got <= 0) open_pipe = false;
    if (got > 0) ended.stderr_text.append(chunk, static_cast<size_t>(got));
  }
  close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  pid_t reaped = 0;
  // The end of stderr does not prove that the process has gone, so it is polled until the same
  // deadline. If the reading used up the time, this loop is skipped and the kill follows.
  while (reaped == 0 && std::chrono::steady_clock::now() < deadline) {
    reaped = wait4(pid, &status, WNOHANG, &usage);
    if (reaped == 0) usleep(10000);
  }
  if (reaped != pid) {
    kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
  } else {
    ended.exited = true;
  }
  ended.status = status;
  ended.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return ended;
}

// `message` is a template without the final line end: the test fills in the placeholders and adds
// the newline.
struct RefusalCase {
  const char* what;
  // Changes the demo suite in `suite`; returns the SUITE_CONTEXT to start with.
  std::function<std::string(const fs::path& suite)> prepare;
  // What stderr says: {suite} stands for the suite's folder, {n1} and {n2} for the lines
  // after the demo context's last, {DataPath} and {TitleLine2} for the lines of those keys.
  std::string message;
};

// The search goes on behind the inserted text, so a replacement that holds `from` itself, such as
// TitleLine2= with bytes added after it, is not replaced again without end. `from` must not be
// empty, as an empty string is found at every position.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Removes first because mkfifo fails on a name that exists. A failed ASSERT leaves only this
// helper, not the test that called it.
void MakeFifo(const fs::path& path) {
  fs::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
}

std::string Context(const fs::path& suite) {
  return (suite / kDemoContextFile).string();
}

// The demo context with `line` added at the end.
std::string ContextWith(const fs::path& suite, const std::string& line) {
  // The added text is a line of its own only because the demo context ends with a line end; {n1}
  // and {n2} count on that too.
  WriteFile(Context(suite), ReadFile(Context(suite)) + line);
  return Context(suite);
}

TEST(StartRefusals, EachGivesItsMessageAndStatus2AtOnce) {
  ASSERT_TRUE(fs::exists(BuildFolder() / "unitprof")) << "build the whole project first";
  const std::string not_regular =
      ": cannot read the context file: it is not a regular file (a FIFO, a device or a socket)";
  const std::vector<RefusalCase> cases = {
      {"context file a FIFO",
       [](const fs::path& suite) {
         // Nobody writes to this FIFO, so a plain blocking open for reading would hang until the
         // deadline.
         MakeFifo(suite / "FIFO.CTX");
         return (suite / "FIFO.CTX").string();
       },
       "unitprof: {suite}/FIFO.CTX" + not_regular},
      {"context file /dev/zero", [](const fs::path&) { return std::string("/dev/zero"); },
       "unitprof: /dev/zero" + not_regular},
      {"context file a directory", [](const fs::path& suite) { return suite.string(); },
       "unitprof: {suite}: cannot read the context file: Is a directory"},
      {"a 10 MB key given twice",
       [](const fs::path& suite) {
         // 10 << 20 is 10485760 characters, so the file passes the 1048576 byte limit with its
         // first key, and the size is reported instead of the repeated key.
         const std::string key(10 << 20, 'K');
         return ContextWith(suite, key + "=1\n" + key + "=1\n");
       },
       "unitprof: {suite}/SUITE.CTX: the context file is larger than 1048576 bytes (1 MB), far "
       "more than a suite's settings take"},
      {"a key with escape sequences given twice",
       [](const fs::path& suite) {
         return ContextWith(
             suite, "\x1b]2;owned\x07\x1b[2J\x1b[41m=1\n\x1b]2;owned\x07\x1b[2J\x1b[41m=1\n");
       },
       "unitprof: {suite}/SUITE.CTX, line {n2}, key \\x1B]2;owned\\x07\\x1B[2J\\x1B[41m: given "
       "twice (first on line {n1})"},
      {"an overlong UTF-8 form",
       [](const fs::path& suite) {
         // C0 AF is a two-byte form of the slash, which UTF-8 allows only as one byte. Two dots
         // stand before it, so counting from 1 the bad byte is the third.
         WriteFile(Context(suite),
                   Replaced(ReadFile(Context(suite)), "TitleLine2=", "TitleLine2=..\xC0\xAF.."));
         return Context(suite);
       },
       "unitprof: {suite}/SUITE.CTX, line {TitleLine2}, key TitleLine2: malformed UTF-8 at byte "
       "3 of the value"},
      {"a NUL in DataPath",
       [](const fs::path& suite) {
         // The doubled backslash puts the four characters \x00 into the file; the NUL exists only
         // once the program has decoded that escape.
         WriteFile(Context(suite),
                   Replaced(ReadFile(Context(suite)), "DataPath=DATA/", "DataPath=DATA/SAME\\x00"));
         return Context(suite);
       },
       "unitprof: {suite}/SUITE.CTX, line {DataPath}, key DataPath: a NUL byte (\\x00) cannot "
       "be part of a path"},
      {"occupant file a FIFO",
       [](const fs::path& suite) {
         MakeFifo(suite / kDemoOccupantFile);
         return Context(suite);
       },
       "unitprof: TENANTS.DAT (OccupantFile): the suite's occupant file is a FIFO; it must be a "
       "regular record file"},
      {"occupant file a directory",
       [](const fs::path& suite) {
         fs::remove(suite / kDemoOccupantFile);
         fs::create_directory(suite / kDemoOccupantFile);
         return Context(suite);
       },
       "unitprof: TENANTS.DAT (OccupantFile): the suite's occupant file is a directory; it must "
       "be a regular record file"},
      {"term file a link to /dev/zero",
       [](const fs::path& suite) {
         fs::remove(suite / kDemoTermFile);
         fs::create_symlink("/dev/zero", suite / kDemoTermFile);
         return Context(suite);
       },
       "unitprof: LEASES.DAT (TermFile): the suite's term file is a device; it must be a "
       "regular record file"},
  };
  for (const RefusalCase& c : cases) {
    TempDir dir;
    const fs::path suite = dir.path() / "suite";
    std::string error;
    ASSERT_TRUE(WriteDemoSuite(suite.string(), error)) << error;
    const std::string demo = ReadFile(Context(suite));
    // With N line ends in the untouched demo context, the lines a case adds are N + 1 and N + 2.
    const auto lines = std::count(demo.begin(), demo.end(), '\n');
    std::string message = Replaced(c.message, "{suite}", suite.string());
    message = Replaced(message, "{n1}", std::to_string(lines + 1));
    message = Replaced(message, "{n2}", std::to_string(lines + 2));
    for (const std::string key : {"DataPath", "TitleLine2"}) {
      // The line ends before the key, plus one. The key must be in the demo context, since the
      // result of find is used unchecked.
      const auto line = std::count(demo.begin(), demo.begin() + demo.find(key + "="), '\n') + 1;
      message = Replaced(message, "{" + key + "}", std::to_string(line));
    }
    const std::string captions = (suite / kDemoDataFolder / "UPROF.DAT").string();
    const std::string captions_before = ReadFile(captions);
    const std::string records = (suite / kDemoDataFolder / "UNITDS.DAT").string();
    const std::string records_before = ReadFile(records);
    const std::string context = c.prepare(suite);
    // Taken after the case has made its changes, and only from a regular file: reading /dev/zero
    // would never end and the FIFO would block.
    const std::string context_before =
        fs::is_regular_file(context) ? ReadFile(context) : std::string();
    const Ended ended = RunUnitprof(suite, context, 10);
    ASSERT_TRUE(ended.exited) << c.what << ": still running after 10 s";
    EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 2)
        << c.what << ": status " << ended.status;
    // The deadline alone cannot tell a program that waits from one that spins, so processor time
    // has a limit of its own.
    EXPECT_LT(ended.cpu_seconds, 1.0) << c.what;
    EXPECT_EQ(ended.stderr_text, message + "\n") << c.what;
    // ESC, BEL and the one-byte CSI: raw in a message, they could drive the terminal that shows
    // it.
    for (char control : {'\x1b', '\x07', '\x9b'}) {
      EXPECT_EQ(ended.stderr_text.find(control), std::string::npos) << c.what;
    }
    // Nothing was touched: the data files, the context and odd files as they were.
    EXPECT_EQ(ReadFile(captions), captions_before) << c.what;
    EXPECT_EQ(ReadFile(records), records_before) << c.what;
    if (fs::is_regular_file(context)) {
      EXPECT_EQ(ReadFile(context), context_before) << c.what;
    }
  }
}

// A pdf: printer on a paper no one knows is refused at start-up; another printer does not
// need a paper.
TEST(StartRefusals, UnknownPaperOfAPdfPrinterIsRefused) {
  TempDir dir;
  const fs::path suite = dir.path() / "suite";
  std::string error;
  ASSERT_TRUE(WriteDemoSuite(suite.string(), error)) << error;
  struct Case {
    std::string printer;
    std::string paper;
    std::string message;  // "" when it starts (and then stops at the missing terminal)
  };
  // The first two differ only in what follows pdf:, and both are refused. A4 in capitals is
  // accepted, and the last printer has no pdf: prefix, so its unknown paper does not matter.
  const Case cases[] = {
      {"pdf:REPORTS/", "quarto-ish",
       "unitprof: the PDF printer cannot print: the paper 'quarto-ish' (from PAPERSIZE) is "
       "unknown; it may be letter, legal, a4, a3, a5 or another of libpaper's names.\n"},
      {"pdf:|lp", "quarto-ish",
       "unitprof: the PDF printer cannot print: the paper 'quarto-ish' (from PAPERSIZE) is "
       "unknown; it may be letter, legal, a4, a3, a5 or another of libpaper's names.\n"},
      {"pdf:REPORTS/", "A4", ""},
      {"LPT1.PRN", "quarto-ish", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer + " on " + c.paper);
    // Set in the test process because the forked child inherits them; they are removed before the
    // checks, so an ASSERT that returns early leaves nothing for later tests.
    setenv("SUITE_PRINTER", c.printer.c_str(), 1);
    setenv("PAPERSIZE", c.paper.c_str(), 1);
    const Ended ended = RunUnitprof(suite, Context(suite), 10);
    unsetenv("SUITE_PRINTER");
    unsetenv("PAPERSIZE");
    ASSERT_TRUE(ended.exited);
    EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 2);
    if (c.message.empty()) {
      // A run that got past the paper check also ends with status 2, because stdin and stdout are
      // /dev/null; only the text tells the two outcomes apart.
      EXPECT_EQ(ended.stderr_text, "unitprof: must be started on a terminal (stdin and stdout).\n");
    } else {
      EXPECT_EQ(ended.stderr_text, c.message);
    }
  }
}

}  // namespace
}  // namespace unitprof
