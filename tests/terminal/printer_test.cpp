// The printer port: files appended to, commands fed through a pipe, failures by number.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "frame/terminal/terminal_printer.h"

namespace unitprof {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh folder, and SIGPIPE ignored as the terminal backend has it.
class PrinterPortTest : public ::testing::Test {
 protected:
  PrinterPortTest() {
    char pattern[] = "/tmp/unitprof-printer-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::signal(SIGPIPE, SIG_IGN);
  }
  ~PrinterPortTest() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Polls until `path` holds `bytes` (a command writes it in its own time).
  bool WaitForFile(const std::string& path, const std::string& bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadAll(path) != bytes) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  std::filesystem::path dir_;
};

TEST_F(PrinterPortTest, FileIsAppendedToRunAfterRun) {
  const std::string file = Path("printer.out");
  std::ofstream(file) << "old\n";
  PrinterPort printer(file);
  const std::string control =
      "\x1B"
      "E\x0E"
      "bold wide\x1B"
      "F\r\n\x0C";
  EXPECT_EQ(printer.Send(control), 0);
  printer.EndJob();
  EXPECT_EQ(printer.Send("second run"), 0);
  printer.EndJob();
  EXPECT_EQ(ReadAll(file), "old\n" + control + "second run");
}

TEST_F(PrinterPortTest, DefaultIsLpt1InTheCurrentDirectory) {
  struct Case {
    const char* setting;  // nullptr: unset
    const char* printer;
  };
  for (const Case& c : {Case{nullptr, "LPT1.PRN"}, Case{"", "LPT1.PRN"}, Case{"|lpr", "|lpr"},
                        Case{"/dev/usb/lp0", "/dev/usb/lp0"}}) {
    if (c.setting == nullptr) {
      unsetenv("SUITE_PRINTER");
    } else {
      setenv("SUITE_PRINTER", c.setting, 1);
    }
    EXPECT_EQ(PrinterFromEnvironment(), c.printer);
  }
  unsetenv("SUITE_PRINTER");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  {
    PrinterPort printer(PrinterFromEnvironment());
    EXPECT_EQ(printer.Send("page"), 0);
  }
  std::filesystem::current_path(previous);
  EXPECT_EQ(ReadAll(Path("LPT1.PRN")), "page");
}

TEST_F(PrinterPortTest, FailuresHaveTheirNumbers) {
  struct Case {
    std::string destination;
    int error;
  };
  const Case cases[] = {
      {Path("missing/LPT1.PRN"), 68},  // device unavailable
      {dir_.string(), 68},             // a directory is no printer
      {"/dev/full", 27},               // out of paper
  };
  for (const Case& c : cases) {
    PrinterPort printer(c.destination);
    EXPECT_EQ(printer.Send("line\r\n"), c.error) << c.destination;
    EXPECT_EQ(printer.Send("line\r\n"), c.error) << c.destination << " again";
  }
  EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

// A file that takes part of an output and then fails is cut back: a retry sends it whole.
TEST_F(PrinterPortTest, PartlyWrittenOutputIsTakenBack) {
  const std::string file = Path("limited.out");
  PrinterPort printer(file);
  ASSERT_EQ(printer.Send("12345"), 0);
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit limit = previous;
  limit.rlim_cur = 10;
  setrlimit(RLIMIT_FSIZE, &limit);
  const int error = printer.Send("67890abcdef");
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(error, 27);
  EXPECT_EQ(ReadAll(file), "12345");
  EXPECT_EQ(printer.Send("67890abcdef"), 0);
  printer.EndJob();
  EXPECT_EQ(ReadAll(file), "1234567890abcdef");
}

TEST_F(PrinterPortTest, CommandRunsOncePerPrintRun) {
  const std::string out = Path("piped.out");
  const std::string runs = Path("runs");
  PrinterPort printer("|echo run >> " + runs + "; cat >> " + out);
  for (int job = 1; job <= 2; ++job) {
    EXPECT_EQ(printer.Send("line one\r\n"), 0);
    EXPECT_EQ(printer.Send(std::string("\x1B"
                                       "E\x0C",
                                       3)),
              0);
    printer.EndJob();  // waits for the command
  }
  const std::string job = std::string("line one\r\n") +
                          "\x1B"
                          "E\x0C";
  EXPECT_EQ(ReadAll(out), job + job);
  EXPECT_EQ(ReadAll(runs), "run\nrun\n");
}

TEST_F(PrinterPortTest, CommandThatHasExitedIsDeviceFaultAndStartsAgain) {
  const std::string runs = Path("runs");
  PrinterPort printer("|echo run >> " + runs + "; exit 3");
  int error = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (error == 0 && std::chrono::steady_clock::now() < deadline) {
    error = printer.Send("line\r\n");
    if (error == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(error, 25);
  ASSERT_TRUE(WaitForFile(runs, "run\n"));
  printer.Send("retry\r\n");  // a retry starts the command again
  printer.EndJob();
  EXPECT_TRUE(WaitForFile(runs, "run\nrun\n"));
}

}  // namespace
}  // namespace unitprof
