// unitprof-pdf: turns a saved printer file (the bytes a print run sent to the printer)
// into the pages the report's dot-matrix printer would print, as a PDF or PNG pictures.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/printer/page_drawing.h"
#include "frame/printer/page_layout.h"

namespace {

constexpr char kUsage[] =
    "Usage: unitprof-pdf [--png] [--dpi N] INPUT OUTPUT\n"
    "Lays out a saved printer file as the report's dot-matrix printer prints it: 10\n"
    "characters and 6 lines to the inch on 66-line US-letter pages, with its double width\n"
    "(0x0E), bold (ESC E, ESC F) and form feeds, text in code page 437.\n"
    "  INPUT       the printer file (for example LPT1.PRN); - reads standard input\n"
    "  OUTPUT      the PDF to write, all pages in one file; with --png the pictures\n"
    "              OUTPUT-001.png, OUTPUT-002.png, ... (a trailing .png is dropped first)\n"
    "  --png       one PNG picture per page instead of a PDF; also when OUTPUT ends in .png\n"
    "  --dpi N     the pictures' resolution, 1 to 600 dots per inch (default 150)\n"
    "  -h, --help  this text\n"
    "Exit status: 0 written, 1 the input could not be read or the output written, 2 bad use.\n";

int BadUse(const std::string& problem) {
  std::cerr << "unitprof-pdf: " << problem << "\n" << kUsage;
  return 2;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool ReadInput(const std::string& path, std::string& bytes) {
  if (path == "-") {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes one output file. A file is written beside its name and renamed into place, so a
// failure leaves what was there before; a device (or pipe) is written as it is.
bool WriteOutput(const std::string& path,
                 const std::function<unitprof::DrawResult(const unitprof::ByteSink&)>& draw) {
  struct stat info {};
  const bool device = ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
  std::string written = path;
  std::FILE* file = nullptr;
  if (device) {
    file = std::fopen(path.c_str(), "wb");
  } else {
    const size_t slash = path.rfind('/');
    written = slash == std::string::npos
                  ? "." + path + ".XXXXXX"
                  : path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    const int fd = ::mkstemp(written.data());
    if (fd >= 0) {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      ::fchmod(fd, 0666 & ~mask);
      file = ::fdopen(fd, "wb");
      if (file == nullptr) ::close(fd);
    }
  }
  if (file == nullptr) {
    std::cerr << "unitprof-pdf: cannot write " << path << ": " << std::strerror(errno) << "\n";
    if (!device) ::unlink(written.c_str());
    return false;
  }
  int write_error = 0;
  const unitprof::DrawResult result = draw([&](std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) return true;
    write_error = errno;
    return false;
  });
  bool closed = std::fclose(file) == 0;
  if (!closed && write_error == 0) write_error = errno;
  if (result == unitprof::DrawResult::kDone && closed && !device &&
      std::rename(written.c_str(), path.c_str()) != 0) {
    write_error = errno;
    closed = false;
  }
  if (result == unitprof::DrawResult::kDone && closed) return true;
  std::cerr << "unitprof-pdf: " << path << ": " << unitprof::DrawResultText(result);
  if (write_error != 0) std::cerr << " (" << std::strerror(write_error) << ")";
  std::cerr << "\n";
  if (!device) ::unlink(written.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bool png = false;
  int dpi = 150;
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
    } else if (arg.size() > 1 && arg[0] == '-') {
      return BadUse("unknown option '" + arg + "'");
    } else {
      names.push_back(arg);
    }
  }
  if (names.size() != 2) return BadUse("it takes an INPUT and an OUTPUT");
  const std::string& input = names[0];
  std::string output = names[1];
  if (EndsWith(output, ".png")) {
    png = true;
    output.resize(output.size() - 4);
  }

  std::string bytes;
  if (!ReadInput(input, bytes)) {
    std::cerr << "unitprof-pdf: cannot read " << input << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  const std::vector<unitprof::PrintedPage> pages = unitprof::LayOutPages(bytes);
  if (!png) {
    if (!WriteOutput(output, [&](const unitprof::ByteSink& sink) {
          return unitprof::WritePdf(pages, sink);
        })) {
      return 1;
    }
    std::cout << pages.size() << (pages.size() == 1 ? " page" : " pages") << " written to "
              << output << "\n";
    return 0;
  }
  for (size_t n = 0; n < pages.size(); ++n) {
    char number[32];
    std::snprintf(number, sizeof number, "-%03zu.png", n + 1);
    if (!WriteOutput(output + number, [&](const unitprof::ByteSink& sink) {
          return unitprof::WritePng(pages[n], dpi, sink);
        })) {
      return 1;
    }
  }
  std::cout << pages.size() << (pages.size() == 1 ? " picture" : " pictures") << " written as "
            << output << "-NNN.png\n";
  return 0;
}
