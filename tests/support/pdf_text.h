// The text of a PDF as a user's tools see it: poppler's pdftotext -layout, one string per page.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace unitprof {

// Empty when the file is no PDF pdftotext can read.
inline std::vector<std::string> PdfPageTexts(const std::string& path) {
  const std::string command =
      std::string(PDFTOTEXT_PROGRAM) + " -layout -enc UTF-8 '" + path + "' - 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  if (pclose(pipe) != 0) return {};
  // Every page ends with a form feed.
  std::vector<std::string> pages;
  for (size_t start = 0, end; (end = text.find('\f', start)) != std::string::npos;
       start = end + 1) {
    pages.push_back(text.substr(start, end - start));
  }
  return pages;
}

}  // namespace unitprof
