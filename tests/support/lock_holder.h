// Another copy of the program holding a lock, as a process of its own, until the test lets it
// go: the record a copy is saving, or the captions file a copy is replacing.
#pragma once

#include <sys/types.h>

#include <string>

namespace unitprof::testing {

class LockHolder {
 public:
  // A process that takes an open-file-description write lock on `length` bytes at `offset`
  // of `path` (length 0: to the end of the file and beyond, as a whole-file lock), and holds
  // it until Release. ok() tells whether it holds it.
  LockHolder(const std::string& path, long offset, long length);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool ok() const { return held_; }
  // The process lets the lock go and ends; returns once it has ended.
  void Release();

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool held_ = false;
};

// Whether another copy (a descriptor of its own) could take a write lock on `length` bytes at
// `offset` of `path` now.
bool FreeForAnotherCopy(const std::string& path, long offset, long length);

}  // namespace unitprof::testing
