// The POSIX calls the file layer's parts share (files.cpp, file_append.cpp, unnamed_file.cpp):
// locks and whole reads, each giving 0 or the errno.
#pragma once

#include <sys/types.h>

#include <string>

namespace unitprof::file_calls {

// Sets an open-file-description lock of `type` on `length` bytes at `offset` (0: to the end
// and beyond), waiting for another copy's lock when `wait`.
int SetLock(int fd, short type, off_t offset, off_t length, bool wait);
// What a lock's errno (0: taken) comes to for the file layer: 0 also where the file system
// keeps no locks, kLockBusy when another copy holds it (asked for without waiting), else the
// run-time error number.
int LockErrorNumber(int errno_value);
// Up to `length` bytes from `offset`, fewer at the end of the file.
int ReadAllAt(int fd, long offset, size_t length, std::string& bytes);

}  // namespace unitprof::file_calls
