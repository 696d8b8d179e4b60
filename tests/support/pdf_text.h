// The text of a PDF as a user's tools see it: poppler's pdftotext -layout, one string per
// page; its fonts (pdffonts), its page sizes (pdfinfo) and its words' boxes (pdftotext -bbox).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace unitprof {

// The standard output of `command`; false when it could not run or failed.
inline bool CaptureOutput(const std::string& command, std::string& text) {
  text.clear();
  std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  return pclose(pipe) == 0;
}

// Empty when the file is no PDF pdftotext can read.
inline std::vector<std::string> PdfPageTexts(const std::string& path) {
  std::string text;
  if (!CaptureOutput(std::string(PDFTOTEXT_PROGRAM) + " -layout -enc UTF-8 '" + path + "' -",
                     text)) {
    return {};
  }
  // Every page ends with a form feed.
  std::vector<std::string> pages;
  for (size_t start = 0, end; (end = text.find('\f', start)) != std::string::npos;
       start = end + 1) {
    pages.push_back(text.substr(start, end - start));
  }
  return pages;
}

#ifdef PDFFONTS_PROGRAM
// pdffonts' list: one line per font, its name first.
inline std::string PdfFonts(const std::string& path) {
  std::string text;
  CaptureOutput(std::string(PDFFONTS_PROGRAM) + " '" + path + "'", text);
  return text;
}
#endif

#ifdef PDFINFO_PROGRAM
struct PageSize {
  double width = 0;  // points
  double height = 0;
};

// The size of every page.
inline std::vector<PageSize> PdfPageSizes(const std::string& path) {
  std::string text;
  if (!CaptureOutput(std::string(PDFINFO_PROGRAM) + " -f 1 -l 100000 '" + path + "'", text)) {
    return {};
  }
  std::vector<PageSize> sizes;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // "Page    1 size: 612 x 792 pts (letter)"
    if (line.rfind("Page", 0) != 0 || line.find(" size:") == std::string::npos) continue;
    std::istringstream words(line.substr(line.find(" size:") + 6));
    PageSize size;
    std::string by;
    words >> size.width >> by >> size.height;
    sizes.push_back(size);
  }
  return sizes;
}
#endif

struct WordBox {
  int page = 0;                                       // 1-based
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // points from the page's top left
  std::string text;
};

// Every word of the PDF with its box, as pdftotext -bbox gives them.
inline std::vector<WordBox> PdfWordBoxes(const std::string& path) {
  std::string html;
  if (!CaptureOutput(std::string(PDFTOTEXT_PROGRAM) + " -bbox -enc UTF-8 '" + path + "' -", html)) {
    return {};
  }
  std::vector<WordBox> words;
  int page = 0;
  auto attribute = [](const std::string& tag, const std::string& name) {
    const size_t at = tag.find(" " + name + "=\"");
    return at == std::string::npos ? 0.0 : std::atof(tag.c_str() + at + name.size() + 3);
  };
  for (size_t at = 0; (at = html.find('<', at)) != std::string::npos; ++at) {
    if (html.compare(at, 5, "<page") == 0) {
      ++page;
    } else if (html.compare(at, 5, "<word") == 0) {
      const size_t close = html.find('>', at);
      const size_t end = html.find("</word>", close);
      if (close == std::string::npos || end == std::string::npos) break;
      const std::string tag = html.substr(at, close - at);
      words.push_back(WordBox{page, attribute(tag, "xMin"), attribute(tag, "yMin"),
                              attribute(tag, "xMax"), attribute(tag, "yMax"),
                              html.substr(close + 1, end - close - 1)});
    }
  }
  return words;
}

}  // namespace unitprof
