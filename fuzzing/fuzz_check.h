// What the fuzz targets share: a check that ends the run with a message when a property
// fails, and a reader that takes the input apart piece by piece.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace unitprof::fuzz {

// A failed property is a crash for libFuzzer (and a failed replay): the input is kept.
[[noreturn]] inline void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz check failed: %s\n  %s\n", what, detail.c_str());
  std::abort();
}

#define FUZZ_CHECK(condition, detail)                               \
  do {                                                              \
    if (!(condition)) ::unitprof::fuzz::Fail(#condition, (detail)); \
  } while (0)

// Bytes shown as C escapes, for the messages of failed checks.
inline std::string Escaped(std::string_view bytes) {
  std::string shown;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      shown += code;
    }
  }
  return shown;
}

// The fuzz input read from the front: numbers, pieces and what is left. Past the end,
// numbers are 0 and pieces empty, so every input means something.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return at_ >= bytes_.size(); }
  uint8_t Byte() { return empty() ? 0 : static_cast<uint8_t>(bytes_[at_++]); }
  // A number from `low` to `high`, from one byte.
  int Between(int low, int high) { return low + Byte() % (high - low + 1); }
  // Up to `count` bytes.
  std::string_view Take(size_t count) {
    const std::string_view piece = bytes_.substr(at_ < bytes_.size() ? at_ : bytes_.size(), count);
    at_ += piece.size();
    return piece;
  }
  // A piece whose length (0-255) comes first.
  std::string_view Sized() { return Take(Byte()); }
  std::string_view Rest() { return Take(bytes_.size()); }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

}  // namespace unitprof::fuzz
