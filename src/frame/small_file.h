// A small file read whole with plain system calls: the system's paper file, a process's
// entry in /proc. The program reads these without the C++ streams, which would bring their
// locale machinery into its start-up and memory.
#pragma once

#include <cstddef>
#include <string>

namespace unitprof {

// The first `limit` bytes of the file `path` (fewer when it is shorter); false with errno
// when it cannot be opened or read.
bool ReadSmallFile(const std::string& path, std::string& bytes, size_t limit = 1 << 16);

}  // namespace unitprof
