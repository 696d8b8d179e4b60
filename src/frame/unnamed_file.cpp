// Unnamed files: O_TMPFILE, linkat through /proc/self/fd, and rename.
#include "frame/unnamed_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace unitprof {
namespace {

std::string RandomSuffix() {
  static std::mt19937 random(std::random_device{}());
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

}  // namespace

int OpenUnnamedIn(const std::string& folder, mode_t mode) {
  return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

bool NoUnnamedFiles(int errno_value) {
  return errno_value == EOPNOTSUPP || errno_value == EISDIR || errno_value == EINVAL;
}

int OpenUnnamedFile(const std::string& folder, const std::string& stem, std::string& named) {
  named.clear();
  const int fd = OpenUnnamedIn(folder, 0666);
  if (fd >= 0 || !NoUnnamedFiles(errno)) return fd;
  std::string name = folder + stem + ".XXXXXX";
  const int named_fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (named_fd < 0) return -1;
  // mkostemp makes the file private; it gets the mode any new file would.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(named_fd, 0666 & ~mask);
  named = name;
  return named_fd;
}

bool LinkUnnamedFile(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return true;
  }
  if (errno != ENOENT) return false;
  // Without /proc, a process that may read any folder can link the file itself.
  return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

bool ReplaceWithUnnamedFile(int fd, const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (;;) {
    const std::string temporary = folder + "." + base + "." + RandomSuffix();
    if (!LinkUnnamedFile(fd, temporary)) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      errno = error;
      return false;
    }
    return true;
  }
}

}  // namespace unitprof
