// The lock-holding process: forked, it locks and then waits on a pipe for its release.
#include "support/lock_holder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace unitprof::testing {
namespace {

struct flock WriteLockOn(long offset, long length) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = length;
  return lock;
}

}  // namespace

LockHolder::LockHolder(const std::string& path, long offset, long length) {
  int ready[2];
  int release[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return;
  if (pipe2(release, O_CLOEXEC) != 0) {
    close(ready[0]);
    close(ready[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and _exit.
    close(ready[0]);
    close(release[1]);
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock = WriteLockOn(offset, length);
    const char answer = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
    while (write(ready[1], &answer, 1) < 0 && errno == EINTR) {
    }
    char byte = 0;
    while (read(release[0], &byte, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  release_fd_ = release[1];
  char answer = 'n';
  if (pid_ > 0) {
    while (read(ready[0], &answer, 1) < 0 && errno == EINTR) {
    }
  }
  close(ready[0]);
  held_ = answer == 'y';
}

LockHolder::~LockHolder() {
  Release();
}

void LockHolder::Release() {
  if (release_fd_ >= 0) close(release_fd_);
  release_fd_ = -1;
  if (pid_ > 0) {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  held_ = false;
}

bool FreeForAnotherCopy(const std::string& path, long offset, long length) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock = WriteLockOn(offset, length);
  const bool asked = fcntl(fd, F_OFD_GETLK, &lock) == 0;
  close(fd);
  return asked && lock.l_type == F_UNLCK;
}

}  // namespace unitprof::testing
