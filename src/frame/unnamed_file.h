// Files that get their name only when whole: opened without a name (O_TMPFILE) in the folder
// they are for and linked into place, or, where the file system has no unnamed files, written
// under a temporary name beside it and renamed; one scheme of temporary names for all of them,
// and the clean-up of what a kill leaves.
#pragma once

#include <sys/types.h>

#include <string>

namespace unitprof {

// The temporary name beside `target` of a new file that is not yet in its place: `target`'s
// folder, ".", its base name, "." and six letters or digits from the system's random source
// (".UPROF.DAT.x7Kq2m"). Every new file of the program is named so until its rename.
std::string TemporaryNameFor(const std::string& target);

// True when `name` (a name in a folder) is a temporary name of the file named `base` there:
// TemporaryNameFor's, or the two earlier versions of the program used ("BASE.xxxxxx", and
// "BASE.new.xxxxxx" for an unnamed file named before its rename).
bool IsTemporaryOf(const std::string& name, const std::string& base);

// Marks `fd`'s file as at work: a lock on all of it, held until the descriptor (and any copy
// of it, such as a child's standard output) is closed, which another copy's clean-up sees. 0,
// also where the file system keeps no locks, or the errno.
int MarkAtWork(int fd);

// A new file named TemporaryNameFor(`target`) from the start, readable and writable, marked at
// work before anything is written to it, with the permission bits `mode`: the descriptor, its
// name in `name`; -1 with errno (nothing left behind).
int CreateTemporaryFor(const std::string& target, mode_t mode, std::string& name);

// An unnamed file (O_TMPFILE) in `folder`, readable and writable, marked at work, with the
// permission bits `mode`; -1 with errno.
int OpenUnnamedIn(const std::string& folder, mode_t mode);

// True for an errno of OpenUnnamedIn that says the file system has no unnamed files, so that
// a named file must serve instead.
bool NoUnnamedFiles(int errno_value);

// The new file for `target`: unnamed in its folder, or where the file system has none a
// temporary named from the start (CreateTemporaryFor) with its name in `named` (else cleared),
// which the caller renames into place or removes. Permission bits `mode`; -1 with errno.
int OpenUnnamedFor(const std::string& target, mode_t mode, std::string& named);

// The permission bits a file made by open(path, O_CREAT, 0666) would get.
mode_t NewFileMode();

// Gives the unnamed file `fd` the name `name`, through /proc, which any user may do, or by the
// descriptor itself where /proc is missing, which needs the right to; false with errno
// (EEXIST when the name is taken).
bool LinkUnnamedFile(int fd, const std::string& name);

// Gives the unnamed file `fd` a temporary name for `target` (another while one is taken):
// true with the name in `name`, false with errno.
bool LinkTemporaryFor(int fd, const std::string& target, std::string& name);

// Puts the unnamed file `fd` in place of `target` in one step, whether or not `target` is
// there: linked beside it under a temporary name, then renamed over it; a temporary whose
// rename fails is removed. False with errno. The caller syncs the folder.
bool ReplaceWithUnnamedFile(int fd, const std::string& target);

// Makes the names in `folder` durable (a link or a rename in it): 0 or the errno. A folder
// that cannot be opened for reading cannot be synced either, and counts as synced.
int SyncFolder(const std::string& folder);

// The folder of `path` ("." for a bare name) and its base name.
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

// Removes the temporaries of `target` that killed copies left, and nothing else: a regular
// file with one of its temporary names that nobody marks at work and that is not empty (its
// maker marks it at work before writing to it) or is an hour old; where the file system
// keeps no locks, age alone tells. Nothing here is an error.
void RemoveStaleTemporaries(const std::string& target);

}  // namespace unitprof
