// Finding a descriptor handed over by the program before, by the file it refers to.
#include "frame/inherited_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>

namespace unitprof {
namespace {

bool IsTwin(int candidate, const struct stat& file) {
  const int fd_flags = fcntl(candidate, F_GETFD);
  const int status = fcntl(candidate, F_GETFL);
  if (fd_flags < 0 || status < 0 || (fd_flags & FD_CLOEXEC) != 0) return false;
  const int access = status & O_ACCMODE;
  if (access != O_RDONLY && access != O_RDWR) return false;
  struct stat info {};
  return fstat(candidate, &info) == 0 && info.st_dev == file.st_dev && info.st_ino == file.st_ino;
}

}  // namespace

int InheritedTwinOf(int fd) {
  struct stat file {};
  if (fstat(fd, &file) != 0) return -1;
  DIR* listing = opendir("/proc/self/fd");
  if (listing == nullptr) return -1;  // no /proc: a fresh descriptor is taken, as before
  const int listing_fd = dirfd(listing);
  int twin = -1;
  while (const dirent* entry = readdir(listing)) {
    char* end = nullptr;
    const long candidate = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;  // "." and ".."
    if (candidate == fd || candidate == listing_fd) continue;
    if ((twin < 0 || candidate < twin) && IsTwin(static_cast<int>(candidate), file)) {
      twin = static_cast<int>(candidate);
    }
  }
  closedir(listing);
  return twin;
}

}  // namespace unitprof
