// The POSIX calls the file layer's parts share (files.cpp, file_replace.cpp, file_append.cpp):
// locks and whole reads (each gives 0 or the errno), and the folder of a path.
#pragma once

#include <sys/types.h>

#include <string>

namespace unitprof::file_calls {

// Sets an open-file-description lock of `type` on `length` bytes at `offset` (0: to the end
// and beyond), waiting for another copy's lock when `wait`.
int SetLock(int fd, short type, off_t offset, off_t length, bool wait);
// The errno of a lock asked for without waiting that another copy holds.
bool IsHeldElsewhere(int errno_value);
// Up to `length` bytes from `offset`, fewer at the end of the file.
int ReadAllAt(int fd, long offset, size_t length, std::string& bytes);

// The folder of `path`: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);

}  // namespace unitprof::file_calls
