// Test support implementation: the faults armed, and the wrappers the linker puts in place of
// the calls (-Wl,--wrap=fcntl,--wrap=fchmod,--wrap=write,--wrap=pwrite,--wrap=close).
#include "support/call_faults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <vector>

#include "frame/unnamed_file.h"

namespace unitprof::testing {
namespace {

std::vector<CallFault*>& ArmedFaults() {
  static std::vector<CallFault*> armed;
  return armed;
}

// What /proc says the descriptor is: its file's path, "/folder/#inode (deleted)" for an
// unnamed one, "pipe:[inode]" for a pipe.
std::string FdName(int fd) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

}  // namespace

FdFilter AnyFd() {
  return [](int) { return true; };
}

FdFilter FdOfFile(const std::string& path) {
  return [path](int fd) {
    struct stat named {};
    struct stat opened {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
  };
}

FdFilter FdOfNewFileFor(const std::string& target) {
  std::error_code error;
  const std::string folder = std::filesystem::weakly_canonical(FolderOf(target), error).string();
  const std::string base = BaseNameOf(target);
  return [folder, base](int fd) {
    const std::string name = FdName(fd);
    if (FolderOf(name) != folder) return false;
    const std::string in_folder = BaseNameOf(name);
    return in_folder.starts_with("#") || IsTemporaryOf(in_folder, base);
  };
}

FdFilter FdOfPipe() {
  return [](int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
  };
}

CallFault::CallFault(FaultyCall call, FdFilter on, int error, int times)
    : call_(call), on_(std::move(on)), error_(error), left_(times) {
  ArmedFaults().push_back(this);
}

CallFault::~CallFault() {
  Disarm();
}

void CallFault::Disarm() {
  if (!armed_) return;
  armed_ = false;
  auto& armed = ArmedFaults();
  armed.erase(std::remove(armed.begin(), armed.end(), this), armed.end());
}

bool TakeCallFault(FaultyCall call, int fd, int& error) {
  auto& armed = ArmedFaults();
  if (armed.empty()) return false;
  for (CallFault* fault : armed) {
    if (fault->call_ != call || !fault->on_(fd)) continue;
    error = fault->error_;
    ++fault->hits_;
    if (--fault->left_ <= 0) fault->Disarm();
    return true;
  }
  return false;
}

}  // namespace unitprof::testing

namespace {

using unitprof::testing::FaultyCall;
using unitprof::testing::TakeCallFault;

// A write that a fault takes: -1 with its errno, or 0 for one that takes nothing.
ssize_t FailedWrite(int error) {
  errno = error == 0 ? EAGAIN : error;
  return error == 0 ? 0 : -1;
}

}  // namespace

// The calls themselves, and the wrappers the program's calls reach instead.
extern "C" {
int __real_fcntl(int fd, int command, ...);
int __real_fchmod(int fd, mode_t mode);
ssize_t __real_write(int fd, const void* bytes, size_t count);
ssize_t __real_pwrite(int fd, const void* bytes, size_t count, off_t offset);
int __real_close(int fd);

int __wrap_fcntl(int fd, int command, ...) {
  // Every command takes one argument or none; reading one where there is none is harmless, as
  // the C library's own fcntl does.
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  int error = 0;
  if (command == F_SETFL && TakeCallFault(FaultyCall::kSetFlags, fd, error)) {
    errno = error;
    return -1;
  }
  const bool locks = command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK ||
                     command == F_OFD_SETLKW;
  if (locks && static_cast<struct flock*>(argument)->l_type != F_UNLCK &&
      TakeCallFault(FaultyCall::kLock, fd, error)) {
    errno = error;
    return -1;
  }
  return __real_fcntl(fd, command, argument);
}

int __wrap_fchmod(int fd, mode_t mode) {
  if (int error = 0; TakeCallFault(FaultyCall::kChmod, fd, error)) {
    errno = error;
    return -1;
  }
  return __real_fchmod(fd, mode);
}

ssize_t __wrap_write(int fd, const void* bytes, size_t count) {
  if (int error = 0; TakeCallFault(FaultyCall::kWrite, fd, error)) return FailedWrite(error);
  return __real_write(fd, bytes, count);
}

ssize_t __wrap_pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  if (int error = 0; TakeCallFault(FaultyCall::kWrite, fd, error)) return FailedWrite(error);
  return __real_pwrite(fd, bytes, count, offset);
}

int __wrap_close(int fd) {
  if (int error = 0; TakeCallFault(FaultyCall::kClose, fd, error)) {
    __real_close(fd);
    errno = error;
    return -1;
  }
  return __real_close(fd);
}
}
