// Test support: a tmpfs folder remounted read only.
#include "support/read_only_folder.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace unitprof::testing {

ReadOnlyFolder::ReadOnlyFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "unitprof-readonly-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    why_ = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  path_ = pattern;
  if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") != 0) {
    why_ = std::string("mounting a tmpfs is not permitted here: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

ReadOnlyFolder::~ReadOnlyFolder() {
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  if (!path_.empty()) rmdir(path_.c_str());
}

bool ReadOnlyFolder::MakeReadOnly() {
  if (mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
            nullptr) != 0) {
    why_ = std::string("remounting read only failed: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace unitprof::testing
