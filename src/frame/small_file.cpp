// Reading a small file whole with open and read.
#include "frame/small_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace unitprof {

bool ReadSmallFile(const std::string& path, std::string& bytes, size_t limit) {
  bytes.clear();
  // Not blocking: a FIFO put in a file's place gives no bytes instead of a hang.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  char piece[4096];
  while (bytes.size() < limit) {
    const ssize_t n = ::read(fd, piece, std::min(sizeof piece, limit - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      const int failed = errno;
      ::close(fd);
      errno = failed;
      return false;
    }
    if (n <= 0) break;
    bytes.append(piece, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace unitprof
