// unitprof-pdf: a saved printer file to PDF or PNG pages, its usage and its exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf_drawing/page_drawing.h"
#include "support/pdf_text.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

struct Outcome {
  int status = -1;
  std::string output;  // standard output and error
};

Outcome Convert(const std::string& arguments) {
  // Standard input is the test's own only when the arguments say otherwise.
  const std::string input = arguments.find('<') == std::string::npos ? " < /dev/null" : "";
  const std::string command = std::string(UNITPROF_PDF) + " " + arguments + input + " 2>&1";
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
  for (const std::string& arguments : std::vector<std::string>{
           In("LPT1.PRN"), "--png", "--png - -", "--paper", "--dpi 0 " + In("LPT1.PRN") + " x.pdf",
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
  // No room for the output has a status of its own, so that the pdf: printer can say so.
  const Outcome full = Convert(In("LPT1.PRN") + " /dev/full");
  EXPECT_EQ(full.status, 3) << full.output;
  const Outcome full_output = Convert("< " + In("LPT1.PRN") + " > /dev/full");
  EXPECT_EQ(full_output.status, 3) << full_output.output;
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));  // a device is never removed
  // No file is left half written, nor a temporary one beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// With no INPUT and OUTPUT it is the pdf: printer's filter: standard input to standard
// output, nothing else said there.
TEST_F(PrinterToPdf, FilterReadsStandardInputAndWritesStandardOutput) {
  for (const std::string& arguments :
       {std::string(), std::string("- -"), std::string("--paper a4")}) {
    const Outcome outcome =
        Convert(arguments + " < " + In("LPT1.PRN") + " > " + In("filtered.pdf"));
    EXPECT_EQ(outcome.status, 0) << arguments << outcome.output;
    EXPECT_TRUE(outcome.output.empty()) << outcome.output;
    EXPECT_EQ(PdfPageTexts(dir.File("filtered.pdf")).size(), 2u) << arguments;
  }
}

// The paper: --paper, else PAPERSIZE, else the first word of the papersize file, else letter;
// in any case of letters; an unknown one is refused.
TEST_F(PrinterToPdf, PaperComesFromTheOptionTheVariableOrThePapersizeFile) {
  testing::WriteFile(dir.File("papersize"), "# the system's paper\n\n  a4  \n");
  testing::WriteFile(dir.File("empty"), "# none\n");
  struct Case {
    std::string setting;  // what comes before the command
    std::string arguments;
    double width;
    double height;
  };
  const std::string conf = "PAPERCONF=" + In("papersize") + " ";
  const Case cases[] = {
      {"PAPERSIZE= PAPERCONF=" + In("empty") + " ", "", 612, 792},
      {"PAPERSIZE=A4 ", "", 595, 842},
      {"PAPERSIZE=Legal ", "", 612, 1008},
      {"PAPERSIZE= " + conf, "", 595, 842},
      {"PAPERSIZE=letter " + conf, "", 612, 792},
      {"PAPERSIZE=a4 ", "--paper LETTER", 612, 792},
  };
  for (const Case& c : cases) {
    const std::string out = dir.File("paper.pdf");
    const std::string command = c.setting + std::string(UNITPROF_PDF) + " " + c.arguments + " " +
                                In("LPT1.PRN") + " " + In("paper.pdf") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<PageSize> sizes = PdfPageSizes(out);
    ASSERT_EQ(sizes.size(), 2u) << command;
    for (const PageSize& size : sizes) {
      EXPECT_NEAR(size.width, c.width, 0.5) << command;
      EXPECT_NEAR(size.height, c.height, 0.5) << command;
    }
  }
  for (const std::string& command :
       {"PAPERSIZE=quarter " + std::string(UNITPROF_PDF) + " " + In("LPT1.PRN") + " x.pdf",
        std::string(UNITPROF_PDF) + " --paper quarter " + In("LPT1.PRN") + " x.pdf"}) {
    const int status = std::system((command + " > " + In("said") + " 2>&1").c_str());
    const std::string said = testing::ReadFile(dir.File("said"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << command;
    EXPECT_NE(said.find("'quarter'"), std::string::npos) << said;
    EXPECT_NE(said.find("unknown"), std::string::npos) << said;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.pdf")));
}

// A full page on letter and on A4: every word inside the quarter-inch margins, the grid
// centred, columns and lines in whole steps, and all 66 lines on the page.
TEST_F(PrinterToPdf, PageFitsInsideTheMarginsOnLetterAndA4) {
  std::string bytes = "\x90" + std::string(78, 'W') + "\x90\r\n";  // É...É, full width
  bytes +=
      "\x0E"
      "WIDE TITLE LINE OF FORTY CHARACTERS WIDE\r\n";  // 40 double-width
  for (int line = 3; line <= 65; ++line) bytes += "\r\n";
  bytes +=
      "\x1B"
      "Egjpqy"
      "\xB3\xC4\xDB"
      "\x1B"
      "F" +
      std::string(71, '_') + "|\r\n\x0C";
  testing::WriteFile(dir.File("FULL.PRN"), bytes);
  struct Case {
    const char* paper;
    double width;
    double height;
  };
  for (const Case& c : {Case{"letter", 612, 792}, Case{"a4", 595, 842}}) {
    SCOPED_TRACE(c.paper);
    const std::string out = dir.File(std::string("full-") + c.paper + ".pdf");
    const Outcome outcome =
        Convert(std::string("--paper ") + c.paper + " " + In("FULL.PRN") + " '" + out + "'");
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const std::vector<PageSize> sizes = PdfPageSizes(out);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].width, c.width, 0.5);
    EXPECT_NEAR(sizes[0].height, c.height, 0.5);
    const std::vector<WordBox> words = PdfWordBoxes(out);
    ASSERT_GE(words.size(), 4u);
    constexpr double kMargin = 18;  // a quarter inch
    double left = 1e9, right = 0, top = 1e9, bottom = 0;
    for (const WordBox& word : words) {
      EXPECT_GE(word.x_min, kMargin - 0.01) << word.text;
      EXPECT_LE(word.x_max, c.width - kMargin + 0.01) << word.text;
      EXPECT_GE(word.y_min, kMargin - 0.01) << word.text;
      EXPECT_LE(word.y_max, c.height - kMargin + 0.01) << word.text;
      left = std::min(left, word.x_min);
      right = std::max(right, word.x_max);
      top = std::min(top, word.y_min);
      bottom = std::max(bottom, word.y_max);
    }
    // As large as the margins allow one way or the other, and centred.
    EXPECT_TRUE(std::abs(left - kMargin) < 0.5 || std::abs(top - kMargin) < 0.5)
        << left << " " << top;
    EXPECT_NEAR(left, c.width - right, 0.5);
    EXPECT_NEAR(top, c.height - bottom, 0.5);
    // The first and the last line are 80 columns; the line of 66 stands 65 lines below the
    // first, each in whole columns and lines of the grid as placed on the sheet.
    Paper paper;
    ASSERT_TRUE(FindPaper(c.paper, paper));
    const GridOnSheet grid = PlaceGrid(paper);
    const double column = kColumnUnits * grid.points_per_unit;
    const double line = kLineUnits * grid.points_per_unit;
    const WordBox& first = words.front();
    const WordBox& last = words.back();
    EXPECT_NEAR(first.x_min, grid.left_points, 0.05);
    EXPECT_NEAR(first.x_max, grid.left_points + 80 * column, 0.1);
    EXPECT_NEAR(last.x_max, grid.left_points + 80 * column, 0.1);
    EXPECT_NEAR(last.y_min - first.y_min, 65 * line, 0.05);
    // The double-width title: 40 characters over the 80 columns.
    bool wide_found = false;
    for (const WordBox& word : words) {
      if (word.text == "WIDE" && !wide_found) {
        wide_found = true;
        EXPECT_NEAR(word.x_min, grid.left_points, 0.05);
        EXPECT_NEAR(word.x_max - word.x_min, 4 * 2 * column, 0.05);
      }
    }
    EXPECT_TRUE(wide_found);
  }
}

// The PDF, packed small, is sound for a strict reader too: Ghostscript draws every page
// without a complaint, and poppler sees the fonts embedded as subsets.
TEST_F(PrinterToPdf, PackedPdfIsSoundForAStrictReader) {
  std::string bytes;
  for (int page = 0; page < 3; ++page) {
    bytes +=
        "\x0E"
        "TITLE\r\n\x1B"
        "Ebold \xC9\xCD\xBB\x1B"
        "F plain (\\) <>\r\n\x0C";
  }
  testing::WriteFile(dir.File("THREE.PRN"), bytes);
  ASSERT_EQ(Convert(In("THREE.PRN") + " " + In("three.pdf")).status, 0);
  std::string said;
  const std::string command = std::string(GHOSTSCRIPT_PROGRAM) +
                              " -q -dNOPAUSE -dBATCH -dPDFSTOPONERROR -sDEVICE=nullpage '" +
                              dir.File("three.pdf") + "' 2>&1";
  EXPECT_TRUE(CaptureOutput(command, said)) << said;
  EXPECT_EQ(said, "");
  const std::string fonts = PdfFonts(dir.File("three.pdf"));
  EXPECT_NE(fonts.find("DejaVuSansMono-Bold  "), std::string::npos) << fonts;
  EXPECT_EQ(PdfPageTexts(dir.File("three.pdf")).size(), 3u);
  for (const std::string& page : PdfPageTexts(dir.File("three.pdf"))) {
    EXPECT_NE(page.find("bold ╔═╗ plain (\\) <>"), std::string::npos) << page;
  }
}

// The manual page names every option and exit status the usage names.
TEST(UnitprofPdfManual, AgreesWithTheUsage) {
  const Outcome help = Convert("--help");
  ASSERT_EQ(help.status, 0);
  std::string manual = testing::ReadFile(UNITPROF_PDF_MAN_PAGE);
  ASSERT_FALSE(manual.empty());
  // roff's escaped minus signs as plain ones.
  for (size_t at; (at = manual.find("\\-")) != std::string::npos;) manual.replace(at, 2, "-");
  for (const char* option :
       {"--paper", "--png", "--dpi", "--help", "-h", "PAPERSIZE", "/etc/papersize", "PAPERCONF"}) {
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
    EXPECT_NE(manual.find(option), std::string::npos) << option;
  }
  for (const char* status : {"0 written", "1 the input", "2 bad use", "3 no room"}) {
    EXPECT_NE(help.output.find(status), std::string::npos) << status;
  }
  for (const char* status :
       {".B 0\nWritten.", ".B 1\nThe input", ".B 2\nBad use", ".B 3\nNo room"}) {
    EXPECT_NE(manual.find(status), std::string::npos) << status;
  }
}

}  // namespace
}  // namespace unitprof
