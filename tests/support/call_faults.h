// Test support: system calls that a test makes fail as a failing disk, file system or device
// makes them fail, where nothing here can be made to fail so on demand. Only for a test binary
// linked with -Wl,--wrap of each call (unitprof_fault_tests): every call goes straight through
// unless a fault armed for it matches its descriptor.
#pragma once

#include <functional>
#include <string>

namespace unitprof::testing {

enum class FaultyCall {
  kSetFlags,  // fcntl(F_SETFL): fails, the flags as they were
  kLock,      // fcntl taking a lock (F_SETLK, F_SETLKW and their F_OFD_ forms): fails, unlocked
  kChmod,     // fchmod: fails, the mode as it was
  // write and pwrite: fail, nothing written; with the error 0 the call takes nothing and says
  // nothing (it returns 0), errno left at EAGAIN, as an earlier call may have left it.
  kWrite,
  kClose,  // close: the descriptor is closed, then the call fails, as a late write error is told
};

// Which descriptors a fault is for.
using FdFilter = std::function<bool(int fd)>;
// Any descriptor.
FdFilter AnyFd();
// The file that `path` names when the call is made (the same device and inode).
FdFilter FdOfFile(const std::string& path);
// A new file for `target` that is not yet in its place: unnamed in its folder, or under a
// temporary name beside it.
FdFilter FdOfNewFileFor(const std::string& target);
// A pipe.
FdFilter FdOfPipe();

// A fault armed while it lives: the next `times` calls of `call` on a descriptor that `on`
// takes fail with `error` (an errno; 0 for a write that takes nothing). Tests run one at a
// time in the process: the faults are not for calls from other threads.
class CallFault {
 public:
  CallFault(FaultyCall call, FdFilter on, int error, int times = 1);
  ~CallFault();
  CallFault(const CallFault&) = delete;
  CallFault& operator=(const CallFault&) = delete;

  // No more calls fail (a fault mended).
  void Disarm();
  bool Armed() const { return armed_; }
  // How many calls it has made fail.
  int Hits() const { return hits_; }

 private:
  friend bool TakeCallFault(FaultyCall call, int fd, int& error);
  FaultyCall call_;
  FdFilter on_;
  int error_;
  int left_;
  int hits_ = 0;
  bool armed_ = true;
};

// For the wrappers: true when an armed fault takes this call, with the errno it fails with
// (0 for a write that takes nothing) in `error`.
bool TakeCallFault(FaultyCall call, int fd, int& error);

}  // namespace unitprof::testing
