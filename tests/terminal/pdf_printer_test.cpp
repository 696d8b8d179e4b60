// The pdf:PATH and pdf:|command printers through the printer port: a PDF per run rendered by
// the unitprof-pdf filter, replaced or named by date and time, put in place whole when the
// run ends, piped into a command; the filter's, the file's and the command's failures as
// printer errors, and the whole run rendered again on the retry.
#include "frame/printer/pdf_printer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "frame/printer/printer_port.h"
#include "support/pdf_text.h"
#include "support/test_program.h"
#include "support/utc_zone.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

namespace fs = std::filesystem;

class PdfPrinterTest : public ::testing::Test {
 protected:
  PdfPrinterTest() {
    char pattern[] = "/tmp/unitprof-pdf-XXXXXX";
    dir_ = mkdtemp(pattern);
    // The test binary is no unitprof: the filter is not beside it.
    setenv("UNITPROF_PDF_FILTER", UNITPROF_PDF, 1);
    setenv("PAPERSIZE", "letter", 1);
    // As the terminal backend has it: a command that has exited is an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
  }
  ~PdfPrinterTest() override {
    unsetenv("UNITPROF_PDF_FILTER");
    unsetenv("PAPERSIZE");
    fs::remove_all(dir_);
  }
  // An executable shell script in the folder; its path.
  std::string Script(const std::string& name, const std::string& body) const {
    const std::string path = Path(name);
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The text of the PDF's pages, joined.
  static std::string Text(const std::string& path) {
    std::string text;
    for (const std::string& page : PdfPageTexts(path)) text += page + "|";
    return text;
  }
  fs::path dir_;
};

const char kBoldRun[] =
    "\x0E"
    "TITLE\r\n\x1B"
    "Efirst run\x1B"
    "F\r\n\x0C";

TEST_F(PdfPrinterTest, FileIsReplacedByEachRunAndOnlyWhenTheRunEnds) {
  const std::string file = Path("report.pdf");
  PrinterPort printer("pdf:" + file);
  EXPECT_EQ(printer.Send(kBoldRun), 0);
  // Nothing is written while the run goes on, not even a partial file.
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"report.pdf"});
  EXPECT_EQ(PdfPageTexts(file).size(), 1u);
  EXPECT_NE(Text(file).find("first run"), std::string::npos);

  EXPECT_EQ(printer.Send("second run\r\n"), 0);
  EXPECT_EQ(printer.Send("\x0C"
                         "page two\r\n"),
            0);
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"report.pdf"});
  const std::vector<std::string> pages = PdfPageTexts(file);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find("second run"), std::string::npos);
  EXPECT_NE(pages[1].find("page two"), std::string::npos);
  EXPECT_EQ(Text(file).find("first run"), std::string::npos);

  // An end with nothing sent since the last leaves the file as it is.
  const auto written = fs::last_write_time(file);
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(fs::last_write_time(file), written);
}

TEST_F(PdfPrinterTest, FolderGetsANewFileForEveryRunNamedByDateAndTime) {
  const fs::path previous = fs::current_path();
  for (const std::string& path : {dir_.string() + "/", dir_.string(), std::string()}) {
    SCOPED_TRACE(path);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    fs::current_path(path.empty() ? dir_ : previous);  // "pdf:" alone: the current folder
    PrinterPort printer("pdf:" + path);
    for (const char* run : {"run one\r\n\x0C", "run two\r\n\x0C", "run three\r\n\x0C"}) {
      EXPECT_EQ(printer.Send(run), 0);
      EXPECT_EQ(printer.EndJob(), 0);
    }
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 3u);
    const std::regex name("REPORT-20[0-9]{6}-[0-9]{6}(-[23])?\\.pdf");
    std::string texts;
    for (const std::string& n : names) {
      EXPECT_TRUE(std::regex_match(n, name)) << n;
      texts += Text(Path(n));
    }
    for (const char* run : {"run one", "run two", "run three"}) {
      EXPECT_NE(texts.find(run), std::string::npos) << run;
    }
  }
  fs::current_path(previous);
}

TEST_F(PdfPrinterTest, NameIsTheLocalDateAndTimeWithANumberWhenTaken) {
  testing::UtcZone utc;
  PdfPrinter printer(Path(""), [] { return std::time_t{1798151405}; });  // 2026-12-24 22:30:05
  for (int run = 0; run < 3; ++run) {
    EXPECT_EQ(printer.Send("run"), 0);
    EXPECT_EQ(printer.EndJob(), 0);
  }
  EXPECT_EQ(printer.LastFile(), Path("REPORT-20261224-223005-3.pdf"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"REPORT-20261224-223005-2.pdf",
                                               "REPORT-20261224-223005-3.pdf",
                                               "REPORT-20261224-223005.pdf"}));
}

// A folder that cannot take the PDF is the printer's error at the run's first bytes, as a
// file printer's is: the printer prompt shows before the run goes by. Nothing is kept, so
// the retry sends the same bytes and the PDF holds them once.
TEST_F(PdfPrinterTest, MissingFolderIsTheErrorOfTheRunsFirstBytes) {
  for (const bool file_per_run : {false, true}) {
    SCOPED_TRACE(file_per_run ? "a folder" : "a file");
    const std::string folder = Path(file_per_run ? "absent" : "missing");
    const std::string path = file_per_run ? folder + "/" : folder + "/report.pdf";
    const std::vector<std::string> before = Names();
    PrinterPort printer("pdf:" + path);
    EXPECT_EQ(printer.Send("first line\r\n"), 68);  // device unavailable
    EXPECT_EQ(printer.Send("first line\r\n"), 68);
    EXPECT_EQ(Names(), before);  // nothing made, not even a temporary file
    fs::create_directory(folder);
    EXPECT_EQ(printer.Send("first line\r\n"), 0);
    EXPECT_EQ(printer.Send("second line\r\n"), 0);
    EXPECT_TRUE(fs::is_empty(folder));  // the PDF comes when the run ends
    EXPECT_EQ(printer.EndJob(), 0);
    const std::string pdf = file_per_run ? fs::directory_iterator(folder)->path().string() : path;
    const std::string text = Text(pdf);
    EXPECT_NE(text.find("first line"), std::string::npos) << text;
    EXPECT_EQ(text.find("first line"), text.rfind("first line")) << text;  // once
    EXPECT_NE(text.find("second line"), std::string::npos) << text;
  }
}

// A folder that goes while the run goes on: the printer's error when the run ends; the run
// is kept for a retry, and nothing half written is left behind.
TEST_F(PdfPrinterTest, WriteFailureIsAPrinterErrorAndTheRunIsKeptForTheRetry) {
  const std::string file = Path("missing/report.pdf");
  fs::create_directory(Path("missing"));
  PrinterPort printer("pdf:" + file);
  EXPECT_EQ(printer.Send("kept for the retry\r\n"), 0);
  fs::remove(Path("missing"));
  EXPECT_EQ(printer.EndJob(), 68);  // device unavailable
  EXPECT_EQ(printer.EndJob(), 68);
  EXPECT_TRUE(Names().empty());
  fs::create_directory(Path("missing"));
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_NE(Text(file).find("kept for the retry"), std::string::npos);
  EXPECT_EQ(fs::directory_iterator(Path("missing"))->path().filename(), "report.pdf");

  // A folder that goes, for a new file per run, is unavailable too.
  fs::create_directory(Path("absent"));
  PrinterPort folder("pdf:" + Path("absent/"));
  EXPECT_EQ(folder.Send("x"), 0);
  fs::remove(Path("absent"));
  EXPECT_EQ(folder.EndJob(), 68);
}

TEST_F(PdfPrinterTest, FullDiskLeavesTheLastReportAsItWas) {
  const std::string file = Path("report.pdf");
  PrinterPort printer("pdf:" + file);
  ASSERT_EQ(printer.Send("old report\r\n"), 0);
  ASSERT_EQ(printer.EndJob(), 0);
  std::string long_run;
  for (int line = 0; line < 2000; ++line) long_run += "line " + std::to_string(line) + "\r\n";
  ASSERT_EQ(printer.Send(long_run), 0);
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit limit = previous;
  limit.rlim_cur = 2000;
  setrlimit(RLIMIT_FSIZE, &limit);
  const int error = printer.EndJob();
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(error, 27);  // out of paper
  EXPECT_EQ(Names(), std::vector<std::string>{"report.pdf"});
  EXPECT_NE(Text(file).find("old report"), std::string::npos);
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_NE(Text(file).find("line 1999"), std::string::npos);
}

// A device is written to, never replaced; a link keeps naming the report it names.
TEST_F(PdfPrinterTest, DeviceIsWrittenToAndALinkIsFollowed) {
  PrinterPort full("pdf:/dev/full");
  EXPECT_EQ(full.Send("x"), 0);
  EXPECT_EQ(full.EndJob(), 27);
  full.Abandon();
  EXPECT_TRUE(fs::is_character_file("/dev/full"));

  fs::create_directory(Path("reports"));
  fs::create_symlink("reports/latest.pdf", Path("latest.pdf"));
  PrinterPort linked("pdf:" + Path("latest.pdf"));
  EXPECT_EQ(linked.Send("through the link\r\n"), 0);
  EXPECT_EQ(linked.EndJob(), 0);
  EXPECT_TRUE(fs::is_symlink(Path("latest.pdf")));
  EXPECT_NE(Text(Path("reports/latest.pdf")).find("through the link"), std::string::npos);
}

// Abandoning a run writes what it can and lets go of the rest: the next run starts afresh.
TEST_F(PdfPrinterTest, AbandonedRunThatCannotBeWrittenIsLetGo) {
  fs::create_directory(Path("later"));
  PrinterPort printer("pdf:" + Path("later/report.pdf"));
  EXPECT_EQ(printer.Send("abandoned\r\n"), 0);
  fs::remove(Path("later"));  // the folder goes before the run ends
  printer.Abandon();
  fs::create_directory(Path("later"));
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_TRUE(fs::is_empty(Path("later")));
  EXPECT_EQ(printer.Send("next run\r\n"), 0);
  printer.Abandon();  // this one can be written
  const std::string text = Text(Path("later/report.pdf"));
  EXPECT_NE(text.find("next run"), std::string::npos);
  EXPECT_EQ(text.find("abandoned"), std::string::npos);
}

TEST_F(PdfPrinterTest, FileKeepsTheModeOfANewFile) {
  const mode_t mask = umask(022);
  PrinterPort printer("pdf:" + Path("report.pdf"));
  EXPECT_EQ(printer.Send("x"), 0);
  EXPECT_EQ(printer.EndJob(), 0);
  umask(mask);
  EXPECT_EQ(fs::status(Path("report.pdf")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

// The filter's failures: it is not there or is no program (68), it fails or is killed part
// way (25), it finds no room (27). Each leaves nothing behind and keeps the run, and the
// retry after the fault is gone renders the whole run.
TEST_F(PdfPrinterTest, FilterFaultsArePrinterErrorsAndTheRetryRendersTheWholeRun) {
  std::ofstream(Path("plain-file")) << "not a program\n";
  struct Case {
    std::string name;
    std::string filter;
    int error;
  };
  const Case cases[] = {
      {"missing", Path("nowhere/unitprof-pdf"), 68},
      {"not a program", Path("plain-file"), 68},
      {"failing", Script("failing", "head -c 10 >/dev/null; printf '%%PDF-1.5 half'; exit 1"), 25},
      {"killed", Script("killed", "head -c 10 >/dev/null; printf '%%PDF-1.5 half'; kill -9 $$"),
       25},
      {"no room", Script("full", "cat >/dev/null; exit 3"), 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directory(Path("reports"));
    const std::string file = Path("reports/report.pdf");
    PrinterPort printer("pdf:" + file);
    EXPECT_EQ(printer.Send("first part\r\n\x0C"), 0);
    EXPECT_EQ(printer.Send("second part\r\n\x0C"), 0);
    setenv("UNITPROF_PDF_FILTER", c.filter.c_str(), 1);
    EXPECT_EQ(printer.EndJob(), c.error);
    EXPECT_EQ(printer.EndJob(), c.error);  // the run is kept, and fails again
    EXPECT_TRUE(fs::is_empty(Path("reports")));
    setenv("UNITPROF_PDF_FILTER", UNITPROF_PDF, 1);
    EXPECT_EQ(printer.EndJob(), 0);
    const std::vector<std::string> pages = PdfPageTexts(file);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("first part"), std::string::npos);
    EXPECT_NE(pages[1].find("second part"), std::string::npos);
    fs::remove_all(Path("reports"));
  }
}

// A filter that hangs (takes no CPU time, ends never) times out and is stopped.
TEST_F(PdfPrinterTest, FilterThatHangsTimesOutAndIsStopped) {
  const std::string pid_file = Path("filter.pid");
  setenv("UNITPROF_PDF_FILTER",
         Script("hanging", "echo $$ > '" + pid_file + "'; exec sleep 100").c_str(), 1);
  PrinterPort printer("pdf:" + Path("report.pdf"), std::chrono::milliseconds(600));
  EXPECT_EQ(printer.Send("x\r\n"), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(printer.EndJob(), 24);  // device timeout
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  const pid_t pid = testing::ProcessIn(pid_file);
  ASSERT_GT(pid, 0);
  EXPECT_NE(kill(pid, 0), 0);  // stopped and reaped
  EXPECT_FALSE(fs::exists(Path("report.pdf")));
}

// While the filter writes, the PDF's folder shows nothing: its file has no name until it is
// whole. On a file system without unnamed files it is drawn into a temporary named beside it
// (".report.pdf." and six letters), renamed into place whole; nothing else is left either way.
TEST_F(PdfPrinterTest, PdfHasNoNameUntilItIsWhole) {
  fs::create_directory(Path("reports"));
  setenv("UNITPROF_PDF_FILTER",
         Script("lister", "ls -A '" + Path("reports") + "' > '" + Path("listing") + "'; exec '" +
                              UNITPROF_PDF + "' \"$@\"")
             .c_str(),
         1);
  for (const bool unnamed : {true, false}) {
    for (const std::string& path : {Path("reports/report.pdf"), Path("reports/")}) {
      SCOPED_TRACE(path + (unnamed ? ", unnamed" : ", named from the start"));
      fs::remove_all(Path("reports"));
      fs::create_directory(Path("reports"));
      PdfPrinter printer(path);
      if (!unnamed) printer.DisableUnnamedFiles();
      EXPECT_EQ(printer.Send("whole\r\n"), 0);
      EXPECT_EQ(printer.EndJob(), 0);
      const std::string listing = testing::ReadFile(Path("listing"));
      if (unnamed) {
        EXPECT_EQ(listing, "");
      } else {
        const std::string stem = path.back() == '/' ? ".REPORT.pdf." : ".report.pdf.";
        EXPECT_EQ(listing.rfind(stem, 0), 0u) << listing;
        EXPECT_EQ(listing.size(), stem.size() + 7) << listing;  // six letters and the line end
      }
      ASSERT_EQ(std::distance(fs::directory_iterator(Path("reports")), {}), 1);
      EXPECT_NE(Text(fs::directory_iterator(Path("reports"))->path()).find("whole"),
                std::string::npos);
    }
  }
}

// pdf:|command: each run's PDF is piped into the command. A status other than 0, a signal
// or a command still running after its input ended is a device fault, the run kept for the
// retry; nothing is left in the temporary folder.
TEST_F(PdfPrinterTest, CommandGetsEachRunsPdfAndItsFailuresArePrinterErrors) {
  fs::create_directory(Path("tmp"));
  setenv("TMPDIR", Path("tmp").c_str(), 1);
  const std::string script = Path("print.sh");
  const std::string piped = Path("piped.pdf");
  struct Case {
    std::string name;
    std::string command;  // the script's body
    int error;
  };
  const Case cases[] = {
      {"succeeds", "cat > '" + piped + "'", 0},
      {"exits 1", "cat > /dev/null; exit 1", 25},
      {"exits at once", "exit 1", 25},
      {"killed", "kill -9 $$", 25},
      {"hangs", "cat > /dev/null; exec sleep 100", 25},
      {"reads nothing and hangs", "exec sleep 100", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(piped);
    Script("print.sh", c.command);
    PrinterPort printer("pdf:|sh '" + script + "'", std::chrono::seconds(5),
                        std::chrono::seconds(1));
    EXPECT_EQ(printer.Send("through the command\r\n\x0C"), 0);
    EXPECT_EQ(printer.Send("its second page\r\n\x0C"), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(printer.EndJob(), c.error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    if (c.error != 0) {
      EXPECT_FALSE(fs::exists(piped));
      Script("print.sh", "cat > '" + piped + "'");  // the fault is gone
      EXPECT_EQ(printer.EndJob(), 0);
    }
    const std::vector<std::string> pages = PdfPageTexts(piped);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("through the command"), std::string::npos);
    EXPECT_NE(pages[1].find("its second page"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(Path("tmp")));
  }
  unsetenv("TMPDIR");
}

// Esc at the end-of-run wait: the filter, or the command, is stopped at once and the run let
// go.
TEST_F(PdfPrinterTest, GivingUpAtTheEndOfTheRunStopsTheWaitAtOnce) {
  const std::string pid_file = Path("child.pid");
  const std::string hanging = "echo $$ > '" + pid_file + "'; exec sleep 100";
  struct Case {
    std::string name;
    std::string destination;
    std::string filter;
  };
  const Case cases[] = {
      {"the filter hangs", "pdf:" + Path("report.pdf"), Script("hanging-filter", hanging)},
      {"the command hangs", "pdf:|sh '" + Script("hanging-command", hanging) + "'", UNITPROF_PDF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(pid_file);
    setenv("UNITPROF_PDF_FILTER", c.filter.c_str(), 1);
    PrinterPort printer(c.destination, std::chrono::seconds(30), std::chrono::seconds(30));
    EXPECT_EQ(printer.Send("given up\r\n"), 0);
    const auto start = std::chrono::steady_clock::now();
    const PrinterWaitCheck give_up = [&] {
      return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300) &&
                     fs::exists(pid_file)
                 ? PrinterWait::kGiveUp
                 : PrinterWait::kGoOn;
    };
    EXPECT_EQ(printer.EndJob(give_up), kPrinterEndGivenUp);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const pid_t pid = testing::ProcessIn(pid_file);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(testing::WaitUntilEnded(pid, 5));  // stopped (a grandchild is left to init to reap)
    // The run is let go: nothing is left to end.
    setenv("UNITPROF_PDF_FILTER", UNITPROF_PDF, 1);
    EXPECT_EQ(printer.EndJob(), 0);
    EXPECT_FALSE(fs::exists(Path("report.pdf")));
  }
}

// A check that pauses the end's wait the first time it is asked.
PrinterWaitCheck PauseOnce(int& asked) {
  return [&asked] { return ++asked == 1 ? PrinterWait::kPause : PrinterWait::kGoOn; };
}

// The end of the run can be paused for a key while the filter draws, and goes on where it
// stood: one filter, one PDF.
TEST_F(PdfPrinterTest, TheEndCanBePausedAndGoesOnWhereItStood) {
  const std::string starts = Path("starts");
  setenv("UNITPROF_PDF_FILTER",
         Script("counting", "echo start >> '" + starts + "'; sleep 0.3; exec '" +
                                std::string(UNITPROF_PDF) + "' \"$@\"")
             .c_str(),
         1);
  PdfPrinter printer(Path("report.pdf"));
  EXPECT_EQ(printer.Send("paused once\r\n"), 0);
  int asked = 0;
  EXPECT_EQ(printer.EndJob(PauseOnce(asked)), kPrinterPortPaused);
  EXPECT_FALSE(fs::exists(Path("report.pdf")));
  EXPECT_EQ(printer.EndJob(PauseOnce(asked)), 0);
  EXPECT_NE(Text(Path("report.pdf")).find("paused once"), std::string::npos);
  EXPECT_EQ(testing::ReadFile(starts), "start\n");
}

// A rename into place that fails (a folder put in the PDF's place while it was drawn) is a
// printer error and leaves no temporary beside it, with unnamed files or without.
TEST_F(PdfPrinterTest, ARenameThatFailsLeavesNoTemporary) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named from the start");
    fs::remove_all(Path("report.pdf"));
    // A filter that waits a while before it draws, so that the end is surely waited for.
    setenv("UNITPROF_PDF_FILTER",
           Script("slow", std::string("sleep 0.3; exec '") + UNITPROF_PDF + "' \"$@\"").c_str(), 1);
    PdfPrinter printer(Path("report.pdf"));
    if (!unnamed) printer.DisableUnnamedFiles();
    EXPECT_EQ(printer.Send("never placed\r\n"), 0);
    int asked = 0;
    ASSERT_EQ(printer.EndJob(PauseOnce(asked)), kPrinterPortPaused);
    fs::create_directories(Path("report.pdf/in the way"));
    EXPECT_NE(printer.EndJob(), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"report.pdf", "slow"}));
  }
}

// A PDF that replaces another keeps that one's permission bits, with unnamed files or without.
TEST_F(PdfPrinterTest, AReplacedPdfKeepsItsMode) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named from the start");
    const std::string file = Path("report.pdf");
    testing::WriteFile(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    PdfPrinter printer(file);
    if (!unnamed) printer.DisableUnnamedFiles();
    EXPECT_EQ(printer.Send("new\r\n"), 0);
    EXPECT_EQ(printer.EndJob(), 0);
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_NE(Text(file).find("new"), std::string::npos);
  }
}

// The system calls of a PDF put in place, as strace sees them in a child that renders one:
// after the link (or rename) that names the PDF, its folder is opened and synced.
TEST_F(PdfPrinterTest, TheFolderIsSyncedAfterThePdfIsNamed) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named from the start");
    fs::remove_all(Path("reports"));
    fs::create_directory(Path("reports"));
    const std::string log = Path("strace.log");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      raise(SIGSTOP);  // until strace has taken it
      PdfPrinter printer(Path("reports/"));
      if (!unnamed) printer.DisableUnnamedFiles();
      printer.Send("synced\r\n");
      _exit(printer.EndJob() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    const pid_t tracer = fork();
    if (tracer == 0) {
      execlp("strace", "strace", "-qq", "-o", log.c_str(), "-e",
             "trace=openat,linkat,rename,renameat,renameat2,fsync", "-p",
             std::to_string(child).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Traced once /proc says so.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (testing::ReadProcFile("/proc/" + std::to_string(child) + "/status")
                   .find("TracerPid:\t0\n") != std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    waitpid(tracer, &status, 0);
    const std::string trace = testing::ReadFile(log);
    const size_t named = unnamed ? trace.find("linkat(") : trace.find("rename(");
    ASSERT_NE(named, std::string::npos) << trace;
    // openat(AT_FDCWD, ".../reports", O_RDONLY|O_CLOEXEC|O_DIRECTORY) = 5, then fsync(5) = 0.
    const std::regex folder_sync("openat\\(AT_FDCWD, \"" + Path("reports") +
                                 "/?\", O_RDONLY[^)]*O_DIRECTORY[^)]*\\) = ([0-9]+)[^]*"
                                 "fsync\\(\\1\\) += 0");
    EXPECT_TRUE(std::regex_search(trace.substr(named), folder_sync)) << trace.substr(named);
  }
}

}  // namespace
}  // namespace unitprof
