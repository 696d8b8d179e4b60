// Files that get their name only when whole: opened without a name (O_TMPFILE) in the folder
// they are for, and linked into place, so that a kill at any moment leaves nothing behind.
#pragma once

#include <sys/types.h>

#include <string>

namespace unitprof {

// An unnamed file (O_TMPFILE) in `folder`, readable and writable, with the permission bits
// `mode`; -1 with errno.
int OpenUnnamedIn(const std::string& folder, mode_t mode);

// True for an errno of OpenUnnamedIn that says the file system has no unnamed files, so that
// a named file must serve instead.
bool NoUnnamedFiles(int errno_value);

// An unnamed file in `folder` (ending in "/"), readable and writable, with the mode any new
// file gets; -1 with errno. Where the file system has no unnamed files, a named one
// `folder` + `stem` + ".XXXXXX" is made instead and its name put in `named` (else it is
// cleared): the caller renames it into place or removes it.
int OpenUnnamedFile(const std::string& folder, const std::string& stem, std::string& named);

// Gives the unnamed file `fd` the name `name`, through /proc, which any user may do, or by the
// descriptor itself where /proc is missing, which needs the right to; false with errno
// (EEXIST when the name is taken).
bool LinkUnnamedFile(int fd, const std::string& name);

// Puts the unnamed file `fd` in place of `target` in one step, whether or not `target` is
// there: linked beside it under a name of its own, then renamed over it. False with errno.
bool ReplaceWithUnnamedFile(int fd, const std::string& target);

}  // namespace unitprof
