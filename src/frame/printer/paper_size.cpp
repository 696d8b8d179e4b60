// Paper names and sizes, and where the system names its paper.
#include "frame/printer/paper_size.h"

#include <cctype>
#include <cstdlib>

#include "frame/small_file.h"

namespace unitprof {
namespace {

struct KnownPaper {
  const char* name;
  double width_points;
  double height_points;
};

// libpaper's table, in points (1/72 inch).
constexpr KnownPaper kPapers[] = {
    {"letter", 612, 792},    {"legal", 612, 1008},     {"a4", 595, 842},
    {"executive", 522, 756}, {"halfletter", 396, 612}, {"note", 540, 720},
    {"statement", 396, 612}, {"tabloid", 792, 1224},   {"ledger", 1224, 792},
    {"11x17", 792, 1224},    {"10x14", 720, 1008},     {"folio", 612, 936},
    {"quarto", 610, 780},    {"a0", 2384, 3370},       {"a1", 1684, 2384},
    {"a2", 1191, 1684},      {"a3", 842, 1191},        {"a5", 420, 595},
    {"a6", 297, 420},        {"a7", 210, 297},         {"a8", 148, 210},
    {"a9", 105, 148},        {"a10", 73, 105},         {"b0", 2835, 4008},
    {"b1", 2004, 2835},      {"b2", 1417, 2004},       {"b3", 1001, 1417},
    {"b4", 709, 1001},       {"b5", 499, 709},         {"b6", 354, 499},
    {"c5", 459, 649},        {"dl", 312, 624},         {"comm10", 297, 684},
    {"monarch", 279, 540},   {"archA", 648, 864},      {"archB", 864, 1296},
    {"archC", 1296, 1728},   {"archD", 1728, 2592},    {"archE", 2592, 3456},
    {"flsa", 612, 936},      {"flse", 612, 936},       {"csheet", 1224, 1584},
    {"dsheet", 1584, 2448},  {"esheet", 2448, 3168},   {"11x14", 792, 1008},
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The first word of the file that is not in a comment (a # to the end of its line).
std::string FirstWord(const std::string& path) {
  std::string text;
  if (!ReadSmallFile(path, text)) return {};
  const auto is_blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  bool in_comment = false;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\n') {
      in_comment = false;
    } else if (text[at] == '#') {
      in_comment = true;
    } else if (!in_comment && !is_blank(text[at])) {
      size_t end = at;
      while (end < text.size() && !is_blank(text[end]) && text[end] != '#') ++end;
      return text.substr(at, end - at);
    }
  }
  return {};
}

}  // namespace

bool FindPaper(std::string_view name, Paper& paper) {
  const std::string wanted = Lower(name);
  for (const KnownPaper& known : kPapers) {
    if (Lower(known.name) == wanted) {
      paper = Paper{wanted, known.width_points, known.height_points};
      return true;
    }
  }
  return false;
}

std::string KnownPaperNames() {
  std::string names;
  for (const KnownPaper& known : kPapers) {
    if (!names.empty()) names += ", ";
    names += known.name;
  }
  return names;
}

bool PaperFromSystem(Paper& paper, std::string& error) {
  std::string name;
  std::string source;
  if (const char* value = std::getenv("PAPERSIZE"); value != nullptr && *value != '\0') {
    name = value;
    source = "PAPERSIZE";
  } else {
    const char* conf = std::getenv("PAPERCONF");
    const std::string file = conf != nullptr && *conf != '\0' ? conf : "/etc/papersize";
    name = FirstWord(file);
    source = file;
  }
  if (name.empty()) {
    name = "letter";
    source = "the default";
  }
  if (FindPaper(name, paper)) return true;
  error = "the paper '" + name + "' (from " + source +
          ") is unknown; it may be letter, legal, a4, a3, a5 or another of libpaper's names.";
  return false;
}

}  // namespace unitprof
