// Test support: printer bytes as the report's print run sends them, for the page layout's
// and the drawing's tests.
#pragma once

#include <string>

namespace unitprof::printer_bytes {

inline const std::string kBoldOn =
    "\x1B"
    "E";
inline const std::string kBoldOff =
    "\x1B"
    "F";
inline const std::string kWide = "\x0E";
inline const std::string kFormFeed = "\x0C";

// `count` numbered lines, each ended by CR LF.
inline std::string NumberedLines(int first, int count) {
  std::string bytes;
  for (int n = first; n < first + count; ++n) bytes += "LINE " + std::to_string(n) + "\r\n";
  return bytes;
}

// A report as the print run sends it: the title in double width, the heading, then units
// of a bold header line and seven field lines, a form feed after every seventh unit.
inline std::string ReportBytes(int units) {
  std::string bytes = std::string(26, ' ') + kWide + "SUNNY ACRES MG\r\n";
  bytes += std::string(30, ' ') + kWide + "APARTMENTS\r\n";
  bytes += std::string(19, ' ') + "Printing the Unit Profile as of 12-23-1996\r\n\r\n";
  for (int unit = 1; unit <= units; ++unit) {
    if (unit > 1 && unit % 7 == 1) bytes += kFormFeed;
    bytes += kBoldOn + "Unit:" + std::to_string(100 + unit) + std::string(11, ' ') +
             "In use by:Mr J Smith     Phone number:(555)123-4567" + kBoldOff + "\r\n";
    for (int field = 1; field <= 7; ++field) {
      bytes += std::string(6, ' ') + "Field " + std::to_string(field) +
               " -------------:" + "\xDA\xC4\xBF \xFE value" + std::string(38, ' ') + "\r\n";
    }
  }
  return bytes + kFormFeed;
}

}  // namespace unitprof::printer_bytes
