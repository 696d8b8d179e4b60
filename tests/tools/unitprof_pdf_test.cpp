// unitprof-pdf: a saved printer file to PDF or PNG pages, its usage and its exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/pdf_text.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

struct Outcome {
  int status = -1;
  std::string output;  // standard output and error
};

Outcome Convert(const std::string& arguments) {
  const std::string command = std::string(UNITPROF_PDF) + " " + arguments + " 2>&1";
  Outcome outcome;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    outcome.output.append(buffer, n);
  }
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

class PrinterToPdf : public ::testing::Test {
 protected:
  PrinterToPdf() {
    // Two pages: a bold line, a form feed, a double-width line; the run's own form feed.
    testing::WriteFile(dir.File("LPT1.PRN"),
                       "\x1B"
                       "Ebold line\x1B"
                       "F\r\n\x0C\x0E"
                       "WIDE\r\n\x0C");
  }
  std::string In(const std::string& name) const { return "'" + dir.File(name) + "'"; }
  testing::TempDir dir;
};

TEST_F(PrinterToPdf, WritesAllPagesToOnePdf) {
  const Outcome outcome = Convert(In("LPT1.PRN") + " " + In("report.pdf"));
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("2 pages"), std::string::npos) << outcome.output;
  const std::vector<std::string> pages = PdfPageTexts(dir.File("report.pdf"));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find("bold line"), std::string::npos);
  EXPECT_NE(pages[1].find("WIDE"), std::string::npos);
}

TEST_F(PrinterToPdf, WritesOnePngPerPage) {
  for (const std::string& arguments : {"--png " + In("LPT1.PRN") + " " + In("page"),
                                       "--dpi 50 " + In("LPT1.PRN") + " " + In("page.png")}) {
    std::filesystem::remove(dir.File("page-001.png"));
    std::filesystem::remove(dir.File("page-002.png"));
    const Outcome outcome = Convert(arguments);
    EXPECT_EQ(outcome.status, 0) << arguments << outcome.output;
    EXPECT_TRUE(std::filesystem::exists(dir.File("page-001.png"))) << arguments;
    EXPECT_TRUE(std::filesystem::exists(dir.File("page-002.png"))) << arguments;
    EXPECT_FALSE(std::filesystem::exists(dir.File("page-003.png"))) << arguments;
  }
  EXPECT_LT(std::filesystem::file_size(dir.File("page-001.png")), 20000u);  // 50 dpi is small
}

TEST_F(PrinterToPdf, ReadsStandardInput) {
  const Outcome outcome = Convert("- " + In("piped.pdf") + " < " + In("LPT1.PRN"));
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_EQ(PdfPageTexts(dir.File("piped.pdf")).size(), 2u);
}

TEST_F(PrinterToPdf, BadUseExitsWithTwoAndTheUsage) {
  for (const std::string& arguments :
       {std::string(""), In("LPT1.PRN"), "--dpi 0 " + In("LPT1.PRN") + " x.pdf",
        "--dpi " + In("LPT1.PRN") + " x.pdf", "--pages " + In("LPT1.PRN") + " x.pdf",
        In("LPT1.PRN") + " a.pdf b.pdf"}) {
    const Outcome outcome = Convert(arguments);
    EXPECT_EQ(outcome.status, 2) << arguments;
    EXPECT_NE(outcome.output.find("Usage: unitprof-pdf"), std::string::npos) << arguments;
  }
  const Outcome help = Convert("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("Usage: unitprof-pdf", 0), 0u);
}

TEST_F(PrinterToPdf, FailuresExitWithOneAndLeaveNoFile) {
  const Outcome unreadable = Convert(In("NONE.PRN") + " " + In("out.pdf"));
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_NE(unreadable.output.find("cannot read"), std::string::npos) << unreadable.output;
  const Outcome unwritable = Convert(In("LPT1.PRN") + " " + In("missing/out.pdf"));
  EXPECT_EQ(unwritable.status, 1);
  const Outcome full = Convert(In("LPT1.PRN") + " /dev/full");
  EXPECT_EQ(full.status, 1) << full.output;
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));  // a device is never removed
  // No file is left half written, nor a temporary one beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace unitprof
