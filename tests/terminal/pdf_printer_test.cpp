// The pdf:PATH printer through the printer port: a PDF per run, replaced or named by date
// and time, put in place whole when the run ends, and write failures as printer errors.
#include "frame/printer/pdf_printer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "frame/printer/printer_port.h"
#include "support/pdf_text.h"

namespace unitprof {
namespace {

namespace fs = std::filesystem;

class PdfPrinterTest : public ::testing::Test {
 protected:
  PdfPrinterTest() {
    char pattern[] = "/tmp/unitprof-pdf-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~PdfPrinterTest() override { fs::remove_all(dir_); }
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
  const char* zone = std::getenv("TZ");
  const std::string previous = zone == nullptr ? "" : zone;
  setenv("TZ", "UTC", 1);
  tzset();
  PdfPrinter printer(Path(""), [] { return std::time_t{1798151405}; });  // 2026-12-24 22:30:05
  for (int run = 0; run < 3; ++run) {
    EXPECT_EQ(printer.Send("run"), 0);
    EXPECT_EQ(printer.EndJob(), 0);
  }
  EXPECT_EQ(printer.LastFile(), Path("REPORT-20261224-223005-3.pdf"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"REPORT-20261224-223005-2.pdf",
                                               "REPORT-20261224-223005-3.pdf",
                                               "REPORT-20261224-223005.pdf"}));
  if (zone == nullptr) {
    unsetenv("TZ");
  } else {
    setenv("TZ", previous.c_str(), 1);
  }
  tzset();
}

// A PDF that cannot be written is the printer's error, raised when the run ends; the run is
// kept for a retry, and nothing half written is left behind.
TEST_F(PdfPrinterTest, WriteFailureIsAPrinterErrorAndTheRunIsKeptForTheRetry) {
  const std::string file = Path("missing/report.pdf");
  PrinterPort printer("pdf:" + file);
  EXPECT_EQ(printer.Send("kept for the retry\r\n"), 0);
  EXPECT_EQ(printer.EndJob(), 68);  // device unavailable
  EXPECT_EQ(printer.EndJob(), 68);
  EXPECT_TRUE(Names().empty());
  fs::create_directory(Path("missing"));
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_NE(Text(file).find("kept for the retry"), std::string::npos);
  EXPECT_EQ(fs::directory_iterator(Path("missing"))->path().filename(), "report.pdf");

  // A folder that is not there, for a new file per run, is unavailable too.
  PrinterPort folder("pdf:" + Path("absent/"));
  EXPECT_EQ(folder.Send("x"), 0);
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
  PrinterPort printer("pdf:" + Path("later/report.pdf"));
  EXPECT_EQ(printer.Send("abandoned\r\n"), 0);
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

}  // namespace
}  // namespace unitprof
