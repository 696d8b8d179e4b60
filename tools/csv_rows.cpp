// RFC 4180 rows, with no control byte and no text a spreadsheet would run as a formula.
#include "csv_rows.h"

#include <string_view>

namespace unitprof {
namespace {

// What a spreadsheet takes for the start of a formula (or, after a tab or a carriage return
// it drops, of one).
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

}  // namespace

std::string CsvField(std::string text, bool raw) {
  text.erase(text.find_last_not_of('\0') + 1);
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  if (!raw && !text.empty() && kFormulaStarts.find(text[0]) != std::string_view::npos) {
    text.insert(0, 1, '\'');
  }
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields, bool raw) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + CsvField(fields[i], raw);
  return line + "\r\n";
}

}  // namespace unitprof
