// Keys as the DOS key read gives them: one character, or code 0 and the scan code.
#pragma once

#include <string>

namespace unitprof {

// Scan codes of the extended keys the program knows.
enum ScanCode : unsigned char {
  kScanShiftTab = 15,
  kScanF2 = 60,
  kScanF10 = 68,
  kScanHome = 71,
  kScanUp = 72,
  kScanPageUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPageDown = 81,
  kScanIns = 82,
  kScanDel = 83,
  kScanCtrlEnd = 117,
};

// Codes of ordinary keys with a meaning of their own.
enum KeyCode : char {
  kCtrlEnter = 10,
  kBackspace = 8,
  kTab = 9,
  kEnter = 13,
  kEscape = 27,
};

// The two-character reading of an extended key.
inline std::string ExtendedKey(unsigned char scan) {
  return std::string{'\0', static_cast<char>(scan)};
}

inline bool IsExtendedKey(const std::string& key) {
  return key.size() == 2 && key[0] == '\0';
}

}  // namespace unitprof
