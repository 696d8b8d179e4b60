// Test support: a folder on a file system of its own that can be made read only, as a backup
// copy or a CD image is. Tests run as root, for whom file modes refuse nothing: only a
// read-only mount refuses writing.
#pragma once

#include <string>

namespace unitprof::testing {

class ReadOnlyFolder {
 public:
  // Mounts a small tmpfs on a fresh folder, writable until MakeReadOnly().
  ReadOnlyFolder();
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  // False when mounting is not permitted here (not root, no mount namespace); `why` tells.
  bool ok() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Remounts the folder read only; false (with `why`) when that fails.
  bool MakeReadOnly();

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace unitprof::testing
