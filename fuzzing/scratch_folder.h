// A folder of the fuzz run's own, in memory where the system has a tmpfs: made at the first
// input, emptied before each one, removed when the run ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz_check.h"

namespace unitprof::fuzz {

class ScratchFolder {
 public:
  // The folder, empty, with its trailing separator.
  static const std::string& Fresh() {
    static ScratchFolder folder;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path_))
      std::filesystem::remove_all(entry.path());
    return folder.slashed_;
  }

 private:
  ScratchFolder() {
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path();
    std::string pattern = (base / "unitprof-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "mkdtemp " + pattern);
    path_ = pattern;
    slashed_ = pattern + "/";
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  std::filesystem::path path_;
  std::string slashed_;
};

// Writes `bytes` to `path`, replacing what was there.
inline void WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good(), "writing " + path);
}

// The bytes of `path`; false when it cannot be read.
inline bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace unitprof::fuzz
