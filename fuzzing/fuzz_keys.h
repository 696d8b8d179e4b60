// Keys from fuzz bytes: mostly typed characters, with the keys the screens know a byte away.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "frame/keys.h"
#include "fuzz_check.h"

namespace unitprof::fuzz {

// The keys with a meaning somewhere in the program, for bytes 0x80 to 0xBF.
inline const std::array<std::string, 16>& NamedKeys() {
  static const std::array<std::string, 16> keys = {
      std::string("\r"),          std::string("\n"),     std::string("\b"),
      std::string("\x1b"),        std::string("\t"),     ExtendedKey(kScanF10),
      ExtendedKey(kScanHome),     ExtendedKey(kScanUp),  ExtendedKey(kScanLeft),
      ExtendedKey(kScanRight),    ExtendedKey(kScanEnd), ExtendedKey(kScanDown),
      ExtendedKey(kScanIns),      ExtendedKey(kScanDel), ExtendedKey(kScanCtrlEnd),
      ExtendedKey(kScanShiftTab),
  };
  return keys;
}

// Bytes 0x00-0x7F are the ordinary key of that code, 0x80-0xBF the named keys, 0xC0-0xFE
// the extended key whose scan code follows, and 0xFF the ordinary key of the byte after it.
// At most `limit` keys, so that one input runs quickly.
inline std::vector<std::string> DecodeKeys(InputReader& input, size_t limit) {
  std::vector<std::string> keys;
  while (!input.empty() && keys.size() < limit) {
    const uint8_t byte = input.Byte();
    if (byte < 0x80) {
      keys.emplace_back(1, static_cast<char>(byte));
    } else if (byte < 0xC0) {
      keys.push_back(NamedKeys()[byte % 16]);
    } else if (byte < 0xFF) {
      keys.push_back(ExtendedKey(input.Byte()));
    } else {
      keys.emplace_back(1, static_cast<char>(input.Byte()));
    }
  }
  return keys;
}

}  // namespace unitprof::fuzz
