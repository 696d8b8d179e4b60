// The commands' CSV: RFC 4180 rows safe to open in a spreadsheet, for unitprof-export and
// unitprof-history alike.
#pragma once

#include <string>
#include <vector>

namespace unitprof {

// One field, safe to open in a spreadsheet: code page 437's byte 0, which no text should
// carry raw, shown as the screens show it (a blank; at the end, where it pads the text,
// dropped); a text that a spreadsheet would take for a formula (one that begins with = + - @, a
// tab or a carriage return) with a leading ', as OWASP recommends, unless `raw`; then quoted
// when it holds a comma, a quote or a line end, its quotes doubled.
std::string CsvField(std::string text, bool raw = false);
// One row of fields, ended by CR LF.
std::string CsvLine(const std::vector<std::string>& fields, bool raw = false);

}  // namespace unitprof
