// The printer port: files appended to, commands fed through a pipe, failures by number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "frame/printer/printer_port.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// More than a pipe holds, each byte telling where it stands.
std::string LongOutput() {
  std::string bytes(200000, ' ');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('0' + i % 75);
  return bytes;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Long enough that a wait that runs to its end fails the test instead.
constexpr milliseconds kForever = std::chrono::hours(1);

// Sends as the console does: once more when the port says that it would wait.
int Send(PrinterPort& printer, std::string_view bytes) {
  const int result = printer.Send(bytes);
  return result == kPrinterPortWouldWait ? printer.Send(bytes) : result;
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
  // Polls until `path` holds a process id a command wrote.
  bool WaitForProcessFile(const std::string& path) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (testing::ProcessIn(path) <= 0) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(milliseconds(10));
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
  EXPECT_EQ(Send(printer, control), 0);
  printer.EndJob();
  EXPECT_EQ(Send(printer, "second run"), 0);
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
    EXPECT_EQ(Send(printer, "page"), 0);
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
    EXPECT_EQ(Send(printer, "line\r\n"), c.error) << c.destination;
    EXPECT_EQ(Send(printer, "line\r\n"), c.error) << c.destination << " again";
  }
  EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

// Sends `bytes` while files may grow to no more than 100,000 bytes: a write into a file
// fails part-way.
int SendPastAFileSizeLimit(PrinterPort& printer, const std::string& bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit limit = previous;
  limit.rlim_cur = 100000;
  setrlimit(RLIMIT_FSIZE, &limit);
  const int error = Send(printer, bytes);
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, SIG_DFL);
  return error;
}

// A file that takes part of an output and then fails is cut back: a retry sends it whole.
// (The output is larger than the port holds, so that it is written at once.)
TEST_F(PrinterPortTest, PartlyWrittenOutputIsTakenBack) {
  const std::string file = Path("limited.out");
  PrinterPort printer(file);
  ASSERT_EQ(Send(printer, "12345"), 0);
  const std::string output = LongOutput();
  const int error = SendPastAFileSizeLimit(printer, output);
  EXPECT_EQ(error, 27);
  EXPECT_EQ(ReadAll(file), "12345");
  EXPECT_EQ(Send(printer, output), 0);
  printer.EndJob();
  EXPECT_EQ(ReadAll(file), "12345" + output);
}

// A file that cannot be cut back (append-only) keeps what a failed write put in it, as a
// device does: the retry adds only the rest, and nothing is printed twice.
TEST_F(PrinterPortTest, AFileThatCannotBeCutBackKeepsWhatItTook) {
  const std::string file = Path("append-only.out");
  std::ofstream(file) << "";
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int flags = 0;
  ioctl(fd, FS_IOC_GETFLAGS, &flags);
  flags |= FS_APPEND_FL;
  if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
    ::close(fd);
    GTEST_SKIP() << "the file system or the user cannot make a file append-only";
  }
  PrinterPort printer(file);
  ASSERT_EQ(Send(printer, "12345"), 0);
  const std::string output = LongOutput();
  const int error = SendPastAFileSizeLimit(printer, output);
  EXPECT_EQ(error, 27);
  EXPECT_EQ(Send(printer, output), 0);
  printer.EndJob();
  flags &= ~FS_APPEND_FL;
  ioctl(fd, FS_IOC_SETFLAGS, &flags);
  ::close(fd);
  EXPECT_EQ(ReadAll(file), "12345" + output);
}

TEST_F(PrinterPortTest, CommandRunsOncePerPrintRun) {
  const std::string out = Path("piped.out");
  const std::string runs = Path("runs");
  PrinterPort printer("|echo run >> " + runs + "; cat >> " + out);
  for (int job = 1; job <= 2; ++job) {
    EXPECT_EQ(Send(printer, "line one\r\n"), 0);
    EXPECT_EQ(Send(printer, std::string("\x1B"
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
    error = Send(printer, "line\r\n");
    if (error == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(error, 25);
  ASSERT_TRUE(WaitForFile(runs, "run\n"));
  Send(printer, "retry\r\n");  // a retry starts the command again
  printer.EndJob();
  EXPECT_TRUE(WaitForFile(runs, "run\nrun\n"));
}

// A command that stops reading is a device timeout after the wait, not a program that hangs;
// Esc lets it go at once: it is stopped, not waited for (it would take forever).
TEST_F(PrinterPortTest, CommandThatDoesNotReadTimesOut) {
  const std::string pid_file = Path("pid");
  const auto start = Clock::now();
  {
    PrinterPort printer("|echo $$ > " + pid_file + "; exec sleep 3600", milliseconds(200),
                        kForever);
    EXPECT_EQ(Send(printer, LongOutput()), 24);
    EXPECT_EQ(Send(printer, LongOutput()), 24);  // Enter: the printer is still not taking it
    printer.Abandon();
  }
  EXPECT_LT(Clock::now() - start, kForever / 2);
  ASSERT_TRUE(WaitForProcessFile(pid_file));
  EXPECT_TRUE(testing::WaitUntilEnded(testing::ProcessIn(pid_file)));
}

// A device (here a FIFO) that takes no bytes times out; each retry sends only the rest. One
// with nobody at the other end is unavailable rather than waited for.
TEST_F(PrinterPortTest, DeviceThatTakesNoBytesTimesOut) {
  const std::string device = Path("device");
  ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
  EXPECT_EQ(PrinterPort(device, milliseconds(100)).Send("line\r\n"), 68);
  const int reader = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const auto drain = [reader](std::string& got) {
    char buffer[65536];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  };
  PrinterPort printer(device, milliseconds(100));
  const std::string bytes = LongOutput();
  std::string got;
  int error = Send(printer, bytes);
  EXPECT_EQ(error, 24);
  for (int retry = 0; error != 0 && retry < 20; ++retry) {
    drain(got);
    error = Send(printer, bytes);
  }
  EXPECT_EQ(error, 0);
  printer.EndJob();
  drain(got);
  ::close(reader);
  EXPECT_EQ(got, bytes);
}

// Enter after a timeout sends only what the printer did not take.
TEST_F(PrinterPortTest, RetryAfterTimeoutSendsTheRestOnce) {
  const std::string out = Path("slow.out");
  PrinterPort printer("|sleep 0.3; cat > " + out, milliseconds(100));
  const std::string bytes = LongOutput();
  int error = Send(printer, bytes);
  EXPECT_EQ(error, 24);
  for (int retry = 0; error != 0 && retry < 50; ++retry) {
    error = Send(printer, bytes);
    EXPECT_TRUE(error == 0 || error == 24) << error;
  }
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Send(printer, "end\r\n"), 0);
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(ReadAll(out), bytes + "end\r\n");
}

// Outputs held by the port, then one that fills the pipe part-way through itself: the retry
// adds only the rest of it, and the held ones go out once.
TEST_F(PrinterPortTest, HeldOutputsAndAPartlyTakenOutputGoOutOnce) {
  const std::string out = Path("slow.out");
  const std::string go = Path("go");
  PrinterPort printer("|while [ ! -e " + go + " ]; do sleep 0.02; done; cat > " + out,
                      milliseconds(100));
  std::string sent;
  for (int line = 1; line <= 100; ++line) {
    const std::string bytes = "held line " + std::to_string(line) + "\r\n";
    ASSERT_EQ(Send(printer, bytes), 0);
    sent += bytes;
  }
  const std::string bytes = LongOutput();
  int error = Send(printer, bytes);
  EXPECT_EQ(error, 24);
  std::ofstream(go) << "";
  for (int retry = 0; error != 0 && retry < 100; ++retry) {
    error = Send(printer, bytes);
    EXPECT_TRUE(error == 0 || error == 24) << error;
  }
  EXPECT_EQ(error, 0);
  sent += bytes;
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_TRUE(ReadAll(out) == sent);
}

// A device or command that takes no more bytes just now: the first try says that it would
// wait, without waiting; the same output again waits, and adds only the rest.
TEST_F(PrinterPortTest, FirstTryAtAFullPipeSaysItWouldWait) {
  const std::string out = Path("out");
  const std::string go = Path("go");
  PrinterPort printer("|while [ ! -e " + go + " ]; do sleep 0.02; done; cat > " + out, kForever);
  const std::string bytes = LongOutput();
  EXPECT_EQ(printer.Send("first\r\n"), 0);
  EXPECT_EQ(printer.Send(bytes), kPrinterPortWouldWait);
  std::ofstream(go) << "";
  EXPECT_EQ(printer.Send(bytes), 0);
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_TRUE(ReadAll(out) == "first\r\n" + bytes);
}

// What the port holds goes to a device or command when the program is about to wait for a
// key, without waiting itself: the printer is not left behind the screen.
TEST_F(PrinterPortTest, HeldBytesArePushedBeforeAKeyWait) {
  const std::string out = Path("out");
  PrinterPort printer("|cat > " + out);
  std::string sent;
  for (int line = 1; line <= 20; ++line) {
    const std::string bytes = "line " + std::to_string(line) + "\r\n";
    ASSERT_EQ(Send(printer, bytes), 0);
    sent += bytes;
  }
  printer.Push();
  EXPECT_TRUE(WaitForFile(out, sent));  // the run is not over: the command reads as it goes
  EXPECT_EQ(Send(printer, "end\r\n"), 0);
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(ReadAll(out), sent + "end\r\n");
}

// A command that fails at the end of the run is a device fault; one still running is stopped
// with what it started.
TEST_F(PrinterPortTest, CommandThatFailsAtTheEndIsDeviceFault) {
  const std::string late = Path("late");
  const std::string started = Path("started");
  struct Case {
    std::string command;
    milliseconds finish;
  };
  // The last one starts a process of its own (which notes its pid) that would write `late`
  // after a while: it is stopped with the command.
  const Case cases[] = {
      {"cat >/dev/null; exit 3", kForever},
      {"cat >/dev/null; kill -9 $$", kForever},
      {"cat >/dev/null; sh -c 'echo $$ > " + started + "; sleep 3600; echo late > " + late +
           "' & while [ ! -s " + started + " ]; do sleep 0.01; done; wait",
       milliseconds(500)},
  };
  for (const Case& c : cases) {
    PrinterPort printer("|" + c.command, kPrinterDeviceWait, c.finish);
    EXPECT_EQ(Send(printer, "line\r\n"), 0) << c.command;
    const auto start = Clock::now();
    EXPECT_EQ(printer.EndJob(), 25) << c.command;
    EXPECT_LT(Clock::now() - start, kForever / 2) << c.command;  // not waited for to the end
    printer.Abandon();
  }
  ASSERT_TRUE(WaitForProcessFile(started));
  EXPECT_TRUE(testing::WaitUntilEnded(testing::ProcessIn(started)));
  EXPECT_FALSE(std::filesystem::exists(late));
}

// Enter after a failed end runs the command again with the whole run; a later run is its own.
TEST_F(PrinterPortTest, RetriedEndRunsTheCommandAgainWithTheWholeRun) {
  const std::string out = Path("out");
  const std::string runs = Path("runs");
  const std::string ready = Path("ready");
  PrinterPort printer("|echo run >> " + runs + "; cat > " + out + "; test -e " + ready);
  EXPECT_EQ(Send(printer, "one\r\n"), 0);
  EXPECT_EQ(Send(printer, "two\r\n"), 0);
  EXPECT_EQ(printer.EndJob(), 25);
  EXPECT_EQ(printer.EndJob(), 25);
  std::ofstream(ready) << "";
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(ReadAll(out), "one\r\ntwo\r\n");
  EXPECT_EQ(ReadAll(runs), "run\nrun\nrun\n");
  EXPECT_EQ(Send(printer, "three\r\n"), 0);
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(ReadAll(out), "three\r\n");
}

// A command started again part-way through a run gets the run so far first.
TEST_F(PrinterPortTest, CommandStartedAgainGetsTheRunSoFar) {
  const std::string out = Path("out");
  const std::string ready = Path("ready");
  PrinterPort printer("|test -e " + ready + " || exit 3; cat > " + out);
  std::string sent;
  int error = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (int line = 1; error == 0 && Clock::now() < deadline; ++line) {
    const std::string bytes = "line " + std::to_string(line) + "\r\n";
    error = Send(printer, bytes);
    if (error == 0) sent += bytes;
    if (error != 0) {
      std::ofstream(ready) << "";
      EXPECT_EQ(error, 25);
      EXPECT_EQ(Send(printer, bytes), 0);  // Enter
      sent += bytes;
    }
  }
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(ReadAll(out), sent);
}

// Esc after a failure sends nothing more: the kept run is let go.
TEST_F(PrinterPortTest, AbandonAfterFailureSendsNothingMore) {
  const std::string out = Path("out");
  const std::string runs = Path("runs");
  PrinterPort printer("|echo run >> " + runs + "; cat >> " + out + "; exit 3");
  EXPECT_EQ(Send(printer, "line\r\n"), 0);
  EXPECT_EQ(printer.EndJob(), 25);
  printer.Abandon();
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(ReadAll(runs), "run\n");
  EXPECT_EQ(ReadAll(out), "line\r\n");
}

// The write system calls this process has made so far.
long WriteCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return -1;
}

// A file takes the run at once: it is written in large pieces, not output by output.
TEST_F(PrinterPortTest, AFileIsWrittenInLargePieces) {
  const std::string file = Path("pieces.out");
  PrinterPort printer(file);
  const std::string line(78, 'x');
  std::string sent;
  const long before = WriteCalls();
  ASSERT_GE(before, 0);
  for (int n = 0; n < 3000; ++n) {
    ASSERT_EQ(Send(printer, line + "\r\n"), 0);
    sent += line + "\r\n";
  }
  EXPECT_EQ(printer.EndJob(), 0);
  const long writes = WriteCalls() - before;
  // 240 KB: the run's first output at once, then pieces of 64 KB.
  EXPECT_LE(writes, 8) << writes << " writes";
  EXPECT_EQ(ReadAll(file), sent);
}

// A device (a FIFO with a pipe of one page) read at about 20 KB/s by another thread.
class SlowReader {
 public:
  explicit SlowReader(const std::string& path) {
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    EXPECT_GT(fcntl(fd_, F_SETPIPE_SZ, 4096), 0);
    thread_ = std::thread([this] {
      char buffer[100];
      while (!stop_) {
        if (reading_) {
          const ssize_t n = ::read(fd_, buffer, sizeof buffer);
          if (n > 0) {
            got_.append(buffer, static_cast<size_t>(n));
            read_ += n;
          }
        }
        std::this_thread::sleep_for(milliseconds(5));
      }
    });
  }
  ~SlowReader() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  long Read() const { return read_; }
  void SetReading(bool reading) { reading_ = reading; }
  // Everything read, once the thread has read what is there.
  std::string Drained() {
    SetReading(true);
    for (long last = -1; last != read_;) {
      last = read_;
      std::this_thread::sleep_for(milliseconds(100));
    }
    stop_ = true;
    thread_.join();
    thread_ = std::thread([] {});
    return got_;
  }

 private:
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> reading_{true};
  std::atomic<long> read_{0};
  std::string got_;
  std::thread thread_;
};

// The time this thread has been ready to run while the machine ran others (the scheduler's
// run delay; none where the kernel does not keep it).
Clock::duration TimeWaitingForAProcessor() {
  std::istringstream stat(testing::ReadProcFile("/proc/thread-self/schedstat"));
  long long running = 0;
  long long waiting = 0;
  stat >> running >> waiting;
  return std::chrono::nanoseconds(waiting);
}

// A moment of the test, with how long the thread had waited for a processor by then.
struct Moment {
  Clock::time_point at;
  Clock::duration unrun;
};

Moment Now() {
  return {Clock::now(), TimeWaitingForAProcessor()};
}

// A slow printer is given each output as it takes it, not pieces gathered ahead of it: the
// program runs at most its buffer and an output ahead of the paper, and while it waits for
// the printer it asks the check every step (the keyboard is looked at).
TEST_F(PrinterPortTest, ASlowPrinterIsWrittenAsItTakesBytesAndTheKeysAreLookedAt) {
  const std::string device = Path("slow");
  SlowReader reader(device);
  PrinterPort printer(device, std::chrono::seconds(10));
  std::vector<Moment> asked;
  bool waiting = false;
  const PrinterWaitCheck check = [&] {
    if (waiting) asked.push_back(Now());
    return PrinterWait::kGoOn;
  };
  const std::string line = std::string(48, 'y') + "\r\n";
  long sent = 0;
  long most_ahead = 0;
  milliseconds longest_gap{0};
  for (int n = 0; n < 500; ++n) {
    waiting = true;
    const Moment began = Now();
    asked.clear();
    int result = printer.Send(line, check);
    if (result == kPrinterPortWouldWait) result = printer.Send(line, check);
    waiting = false;
    ASSERT_EQ(result, 0);
    // The gaps between the looks while this output waited for the printer, less the time the
    // machine did not run the test: a loaded one can leave it waiting for a processor longer
    // than a step, which is no gap of the port's.
    Moment last = began;
    for (const Moment& look : asked) {
      const Clock::duration gap = (look.at - last.at) - (look.unrun - last.unrun);
      longest_gap = std::max(longest_gap, std::chrono::duration_cast<milliseconds>(gap));
      last = look;
    }
    sent += static_cast<long>(line.size());
    most_ahead = std::max(most_ahead, sent - reader.Read());
  }
  EXPECT_EQ(printer.EndJob(), 0);
  // The pipe's page and the first piece (4 KB), before the printer is found slow, and the
  // output being written and what the reader has in hand.
  EXPECT_LE(most_ahead, 2 * 4096 + 2 * static_cast<long>(line.size()) + 200) << most_ahead;
  EXPECT_LE(longest_gap, milliseconds(50)) << longest_gap.count() << " ms";
  EXPECT_EQ(reader.Drained().size(), static_cast<size_t>(sent));
}

// A key while the printer is waited for ends the wait at once, the output taken; N lets go of
// what is held: the printer gets only what its buffer has, and the form feed.
TEST_F(PrinterPortTest, AKeyEndsTheWaitAndWhatIsHeldCanBeLetGo) {
  const std::string device = Path("stalled");
  SlowReader reader(device);
  reader.SetReading(false);
  PrinterPort printer(device, std::chrono::seconds(10));
  const std::string bytes = LongOutput();  // more than the pipe's page
  EXPECT_EQ(printer.Send(bytes), kPrinterPortWouldWait);
  const auto start = Clock::now();
  const PrinterWaitCheck key_after_100ms = [&] {
    return Clock::now() - start > milliseconds(100) ? PrinterWait::kPause : PrinterWait::kGoOn;
  };
  EXPECT_EQ(printer.Send(bytes, key_after_100ms), 0);
  EXPECT_LT(Clock::now() - start, milliseconds(250));
  EXPECT_TRUE(printer.HoldsBytes());
  printer.DropHeld();
  EXPECT_FALSE(printer.HoldsBytes());
  reader.SetReading(true);
  EXPECT_EQ(Send(printer, "\x0C\r\n"), 0);
  EXPECT_EQ(printer.EndJob(), 0);
  const std::string got = reader.Drained();
  ASSERT_GE(got.size(), 3u);
  EXPECT_LE(got.size(), 4096u + 3);
  EXPECT_EQ(got.substr(0, got.size() - 3), bytes.substr(0, got.size() - 3));
  EXPECT_EQ(got.substr(got.size() - 3), "\x0C\r\n");
}

// The end of a run waits for a slow command to take what its pipe holds before its input ends,
// and only then gives it `command_finish` to end; the wait can be paused for a key and taken up
// again, and Esc gives it up.
TEST_F(PrinterPortTest, TheEndWaitsForTheCommandToTakeItsPipeAndCanBePaused) {
  const std::string out = Path("late.out");
  {
    PrinterPort printer("|sleep 0.6; cat > " + out, kPrinterDeviceWait, milliseconds(300));
    EXPECT_EQ(Send(printer, "whole run\r\n"), 0);
    int calls = 0;
    const PrinterWaitCheck pause_once = [&] {
      return ++calls == 3 ? PrinterWait::kPause : PrinterWait::kGoOn;
    };
    EXPECT_EQ(printer.EndJob(pause_once), kPrinterPortPaused);
    EXPECT_EQ(printer.EndJob(pause_once), 0);
    EXPECT_EQ(ReadAll(out), "whole run\r\n");
  }
  const std::string pid_file = Path("lingering.pid");
  PrinterPort printer("|cat > /dev/null; echo $$ > " + pid_file + "; exec sleep 100",
                      kPrinterDeviceWait, std::chrono::seconds(30));
  EXPECT_EQ(Send(printer, "line\r\n"), 0);
  int calls = 0;
  const PrinterWaitCheck pause_then_esc = [&] {
    if (!std::filesystem::exists(pid_file)) return PrinterWait::kGoOn;
    return ++calls == 1 ? PrinterWait::kPause : PrinterWait::kGiveUp;
  };
  EXPECT_EQ(printer.EndJob(pause_then_esc), kPrinterPortPaused);
  const auto start = Clock::now();
  EXPECT_EQ(printer.EndJob(pause_then_esc), kPrinterEndGivenUp);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(testing::WaitUntilEnded(testing::ProcessIn(pid_file)));
}

// Abandoning a run waits for a command that still takes its bytes to end, and Esc gives that
// wait up at once.
TEST_F(PrinterPortTest, AbandonsWaitForTheCommandCanBeGivenUp) {
  const std::string pid_file = Path("abandoned.pid");
  PrinterPort printer("|cat > /dev/null; echo $$ > " + pid_file + "; exec sleep 100",
                      kPrinterDeviceWait, std::chrono::seconds(30));
  EXPECT_EQ(Send(printer, "line\r\n"), 0);
  const auto start = Clock::now();
  printer.Abandon([&] {
    return std::filesystem::exists(pid_file) ? PrinterWait::kGiveUp : PrinterWait::kGoOn;
  });
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  ASSERT_TRUE(WaitForProcessFile(pid_file));
  EXPECT_TRUE(testing::WaitUntilEnded(testing::ProcessIn(pid_file)));
}

}  // namespace
}  // namespace unitprof
