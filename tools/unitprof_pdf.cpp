// unitprof-pdf: turns printer bytes (what a print run sent to the printer) into the pages the
// report's dot-matrix printer would print, as a PDF or PNG pictures, on the user's paper. The
// pdf: printer runs it as a filter, standard input to standard output, for each print run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "frame/files.h"
#include "frame/printer/page_layout.h"
#include "frame/printer/paper_size.h"
#include "frame/unnamed_file.h"
#include "pdf_drawing/page_drawing.h"

namespace {

using unitprof::ByteSink;
using unitprof::DrawResult;

constexpr char kUsage[] =
    "Usage: unitprof-pdf [--paper NAME] [INPUT OUTPUT]\n"
    "       unitprof-pdf [--paper NAME] --png [--dpi N] INPUT OUTPUT\n"
    "Lays out printer bytes as the report's dot-matrix printer prints them: 80 columns and\n"
    "66 lines at 10 characters and 6 lines to the inch, with its double width (0x0E), bold\n"
    "(ESC E, ESC F) and form feeds, text in code page 437. Each page is scaled alike both\n"
    "ways to the largest size inside quarter-inch margins on the paper, and centred.\n"
    "  INPUT         the printer file (for example LPT1.PRN); - reads standard input\n"
    "  OUTPUT        the PDF to write, all pages in one file; - writes standard output;\n"
    "                with --png the pictures OUTPUT-001.png, OUTPUT-002.png, ... (a trailing\n"
    "                .png is dropped first)\n"
    "                Without INPUT and OUTPUT it is a filter: standard input to standard\n"
    "                output, as the pdf: printer of unitprof runs it.\n"
    "  --paper NAME  letter, legal, a4, ... (any of libpaper's names, in any case); by\n"
    "                default the PAPERSIZE variable, else the first word of /etc/papersize\n"
    "                (or of the file PAPERCONF names), else letter\n"
    "  --png         one PNG picture per page instead of a PDF; also when OUTPUT ends in .png\n"
    "  --dpi N       the pictures' resolution, 1 to 600 dots per inch (default 150)\n"
    "  -h, --help    this text\n"
    "Exit status: 0 written, 1 the input could not be read or the output written, 2 bad use\n"
    "(an unknown paper too), 3 no room for the output (a full disk or a file size limit).\n";

constexpr int kFailed = 1;
constexpr int kBadUse = 2;
constexpr int kNoRoom = 3;

int BadUse(const std::string& problem) {
  std::cerr << "unitprof-pdf: " << problem << "\n" << kUsage;
  return kBadUse;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsNoRoom(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// Reads `fd` to its end, handing each piece to `take`; false with errno on a read error.
bool ReadAll(int fd, const std::function<void(std::string_view)>& take) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      take(std::string_view(buffer.data(), static_cast<size_t>(n)));
    } else if (n == 0) {
      return true;
    } else if (errno != EINTR) {
      return false;
    }
  }
}

// An output: standard output or a device as it is, or a file written without a name and
// linked into place when whole (or, where the file system has no unnamed files, written
// beside its name and renamed), so that a failure or a kill leaves what was there before.
class Output {
 public:
  explicit Output(std::string path) : path_(std::move(path)) {}
  ~Output() {
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
    if (!named_.empty()) ::unlink(named_.c_str());
  }

  bool Open() {
    if (path_ == "-") {
      fd_ = STDOUT_FILENO;
      return true;
    }
    struct stat info {};
    if (::stat(path_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      device_ = true;
      return fd_ >= 0 || Fail(errno);
    }
    // A PDF that replaces another keeps its permission bits.
    const mode_t mode =
        ::stat(path_.c_str(), &info) == 0 ? info.st_mode & 07777 : unitprof::NewFileMode();
    unitprof::RemoveStaleTemporaries(path_);
    fd_ = unitprof::OpenUnnamedFor(path_, mode, named_);
    return fd_ >= 0 || Fail(errno);
  }

  ByteSink Sink() {
    return [this](std::string_view bytes) {
      const int error = unitprof::WriteWhole(fd_, bytes);
      return error == 0 || Fail(error);
    };
  }

  // The output is whole: put in place and closed.
  bool Close() {
    const int fd = std::exchange(fd_, -1);
    if (fd == STDOUT_FILENO) return true;
    bool placed = true;
    if (!device_ && named_.empty() && !unitprof::ReplaceWithUnnamedFile(fd, path_)) {
      placed = Fail(errno);
    }
    if (::close(fd) != 0 && placed) placed = Fail(errno);
    if (placed && !named_.empty()) {
      if (std::rename(named_.c_str(), path_.c_str()) != 0) return Fail(errno);
      named_.clear();
    }
    // The link or the rename is on disk once the folder is.
    if (placed && !device_) {
      if (const int error = unitprof::SyncFolder(unitprof::FolderOf(path_))) placed = Fail(error);
    }
    return placed;
  }

  int error() const { return error_; }

 private:
  bool Fail(int error) {
    if (error_ == 0) error_ = error;
    return false;
  }

  std::string path_;
  std::string named_;  // the named file written instead of an unnamed one
  bool device_ = false;
  int fd_ = -1;
  int error_ = 0;
};

// Says why `output` failed and gives the exit status.
int Failure(const std::string& output, DrawResult result, int error) {
  std::cerr << "unitprof-pdf: " << (output == "-" ? "standard output" : output) << ": ";
  if (result != DrawResult::kDone && result != DrawResult::kWriteFailed) {
    std::cerr << unitprof::DrawResultText(result);
  } else {
    std::cerr << "cannot write";
  }
  if (error != 0) std::cerr << " (" << std::strerror(error) << ")";
  std::cerr << "\n";
  return IsNoRoom(error) ? kNoRoom : kFailed;
}

int OpenInput(const std::string& input) {
  if (input == "-") return STDIN_FILENO;
  return ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
}

int CannotRead(const std::string& input, int error) {
  std::cerr << "unitprof-pdf: cannot read " << input << ": " << std::strerror(error) << "\n";
  return kFailed;
}

// Lays out all of `in`, which is then closed unless it is standard input; false, with the
// message said, on a read error.
bool LayOutInput(int in, const std::string& input, unitprof::PageLayout& layout) {
  const bool read = ReadAll(in, [&](std::string_view bytes) { layout.Take(bytes); });
  const int read_error = errno;
  if (in != STDIN_FILENO) ::close(in);
  if (!read) {
    CannotRead(input, read_error);
    return false;
  }
  layout.Finish();
  return true;
}

// The PDF, drawn page by page as the input is read and laid out.
int WritePdfFile(const std::string& input, const std::string& output,
                 const unitprof::Paper& paper) {
  const int in = OpenInput(input);
  if (in < 0) return CannotRead(input, errno);
  Output out(output);
  if (!out.Open()) return Failure(output, DrawResult::kWriteFailed, out.error());
  unitprof::PdfDrawing drawing(paper, out.Sink());
  unitprof::PageLayout layout([&](unitprof::PrintedPage&& page) { return drawing.AddPage(page); });
  if (!LayOutInput(in, input, layout)) return kFailed;
  const DrawResult result = drawing.Finish();
  if (result != DrawResult::kDone || !out.Close()) {
    return Failure(output, result, out.error());
  }
  if (output != "-") {
    std::cout << layout.Pages() << (layout.Pages() == 1 ? " page" : " pages") << " written to "
              << output << "\n";
  }
  return 0;
}

int WritePngFiles(const std::string& input, const std::string& output, const unitprof::Paper& paper,
                  int dpi) {
  const int in = OpenInput(input);
  if (in < 0) return CannotRead(input, errno);
  int status = 0;
  unitprof::PageLayout layout([&](unitprof::PrintedPage&& page) {
    char number[32];
    std::snprintf(number, sizeof number, "-%03d.png", layout.Pages());
    const std::string name = output + number;
    Output out(name);
    if (!out.Open()) {
      status = Failure(name, DrawResult::kWriteFailed, out.error());
      return false;
    }
    const DrawResult result = unitprof::WritePng(page, paper, dpi, out.Sink());
    if (result != DrawResult::kDone || !out.Close()) {
      status = Failure(name, result, out.error());
      return false;
    }
    return true;
  });
  if (!LayOutInput(in, input, layout)) return kFailed;
  if (status != 0) return status;
  std::cout << layout.Pages() << (layout.Pages() == 1 ? " picture" : " pictures") << " written as "
            << output << "-NNN.png\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit is a full output, told by the exit status, not a signal.
  std::signal(SIGXFSZ, SIG_IGN);
  bool png = false;
  int dpi = 150;
  std::string paper_name;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--png") {
      png = true;
    } else if (arg == "--dpi") {
      if (i + 1 >= argc) return BadUse("--dpi needs a number");
      const std::string value = argv[++i];
      char* end = nullptr;
      const long number = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || number < 1 || number > 600) {
        return BadUse("--dpi takes 1 to 600, not '" + value + "'");
      }
      dpi = static_cast<int>(number);
    } else if (arg == "--paper") {
      if (i + 1 >= argc) return BadUse("--paper needs a name");
      paper_name = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return BadUse("unknown option '" + arg + "'");
    } else {
      names.push_back(arg);
    }
  }
  if (names.empty() && !png) names = {"-", "-"};
  if (names.size() != 2) return BadUse("it takes an INPUT and an OUTPUT, or neither");
  unitprof::Paper paper;
  if (paper_name.empty()) {
    std::string error;
    if (!unitprof::PaperFromSystem(paper, error)) {
      std::cerr << "unitprof-pdf: " << error << "\n";
      return kBadUse;
    }
  } else if (!unitprof::FindPaper(paper_name, paper)) {
    return BadUse("the paper '" + paper_name + "' is unknown; it may be one of " +
                  unitprof::KnownPaperNames());
  }
  const std::string& input = names[0];
  std::string output = names[1];
  if (EndsWith(output, ".png")) {
    png = true;
    output.resize(output.size() - 4);
  }
  if (png && output == "-") return BadUse("--png writes files, not standard output");
  return png ? WritePngFiles(input, output, paper, dpi) : WritePdfFile(input, output, paper);
}
