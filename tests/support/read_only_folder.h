// Test support: a folder on a file system of its own that can be made read only, as a backup
// copy or a CD image is. Tests run as root, for whom file modes refuse nothing: only a
// read-only mount refuses writing. Where the user is not root, a test that needs the mount
// runs again in a user and mount namespace of its own, as `unshare -rm` makes one.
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

enum class Rerun {
  kNotPossible,  // root already, or in such a namespace already: nothing more to try
  kPassed,
  kFailed,   // `report` holds its output
  kSkipped,  // `report` says why (no namespace can be made here, or the test skipped there)
};
// Runs the current test again (this binary, filtered to it) in a user and mount namespace of
// its own, where the user is root and may mount a tmpfs, and waits for its result.
Rerun RerunInOwnMountNamespace(std::string& report);

}  // namespace unitprof::testing

// At the start of a test that needs `folder` (a ReadOnlyFolder) mounted: where it is not, the
// test runs again where it can be (its result is this test's), or skips saying why.
#define UNITPROF_NEEDS_MOUNTED(folder)                                                  \
  do {                                                                                  \
    if ((folder).ok()) break;                                                           \
    std::string rerun_report;                                                           \
    switch (::unitprof::testing::RerunInOwnMountNamespace(rerun_report)) {              \
      case ::unitprof::testing::Rerun::kNotPossible:                                    \
        GTEST_SKIP() << (folder).why();                                                 \
      case ::unitprof::testing::Rerun::kPassed:                                         \
        return;                                                                         \
      case ::unitprof::testing::Rerun::kFailed:                                         \
        FAIL() << "failed in a user and mount namespace of its own:\n" << rerun_report; \
      case ::unitprof::testing::Rerun::kSkipped:                                        \
        GTEST_SKIP() << (folder).why() << "; " << rerun_report;                         \
    }                                                                                   \
  } while (false)
