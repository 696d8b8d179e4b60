// Keys as the DOS key read gives them: one character, or code 0 and the scan code.
#pragma once

#include <string>

namespace unitprof {

// Scan codes of the extended keys the program knows.
enum ScanCode : unsigned char {
  kScanShiftTab = 15,
  kScanF1 = 59,
  kScanF2 = 60,
  kScanF10 = 68,
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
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

// The key of a typed character that code page 437 has no form for (the euro sign, a CJK
// character), or whose form is a control code (the arrow that stands for Esc, the smiling
// face of code 1): one character of code 0, which the DOS key read never gives alone (its
// extended keys are two characters). Every screen refuses it as it refuses a control
// character: nothing typed is dropped without a sound.
inline const std::string kUntypableKey(1, '\0');

// The key for a typed Unicode character: ASCII as itself (DEL as Backspace, NUL as the
// extended key of Ctrl+@), a character of code page 437 above 127 as its byte, anything else
// kUntypableKey.
std::string TypedKey(char32_t ch);

}  // namespace unitprof
