// The commands' CSV: RFC 4180 rows, for unitprof-export and unitprof-history alike.
#pragma once

#include <string>
#include <vector>

namespace unitprof {

// One field: quoted when it holds a comma, a quote or a line end, its quotes doubled.
std::string CsvField(const std::string& text);
// One row of fields, ended by CR LF.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace unitprof
