// Text files that replace the file they name whole: the lines go to a new file beside it,
// unnamed where the file system allows (O_TMPFILE), which is synced, named and renamed over
// the old one when the channel is closed, so that the named file is at every moment either
// the old one or the new one complete, and a kill leaves nothing beside it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

#include "frame/cp437.h"
#include "frame/file_calls.h"
#include "frame/files.h"
#include "frame/run_error.h"
#include "frame/unnamed_file.h"

namespace unitprof {
namespace {

using file_calls::FolderOf;

// The steps of closing a replacing file, each done once however often the closing is
// retried after a failure.
enum CommitStep { kWriting, kSynced, kNamed, kRenamed, kFolderSynced };

// The new file's own name is the old one's, this infix and six letters or digits: ".XXXXXX"
// for a file named from the start (mkostemp's names), ".new.XXXXXX" for an unnamed file
// named for the moment before its rename.
constexpr char kNamedInfix[] = ".";
constexpr char kLinkedInfix[] = ".new.";
constexpr char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kRandomLetters = 6;
// A new file named from the start that a killed copy left behind is removed by a later save
// once it is this old; a younger one may be another copy's that it is still writing.
constexpr time_t kStaleSeconds = 3600;

std::string BaseNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permission bits a file made by open(path, O_CREAT, 0666) would get.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string RandomLetters() {
  static std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof kNameLetters - 2);
  std::string letters;
  for (size_t i = 0; i < kRandomLetters; ++i) letters += kNameLetters[pick(generator)];
  return letters;
}

// True when `name` is `base`, `infix` and six letters or digits.
bool IsTemporaryName(const std::string& name, const std::string& base, const std::string& infix) {
  const std::string prefix = base + infix;
  if (name.size() != prefix.size() + kRandomLetters ||
      name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// 0, or the errno of a lock on all of `fd`'s file, taken without waiting. The copy that
// makes a new file holds this lock on it until the file is in place or given up, and a kill
// lets it go: a new file nobody holds is nobody's work.
int LockWholeFile(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// Removes the new files of this name that killed copies left: an unnamed one named before
// its rename as soon as nobody holds it, one named from the start once it is also an hour
// old (its maker may not yet have taken its lock). Nothing here is an error.
void RemoveStaleNewFiles(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string base = BaseNameOf(target);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const bool linked = IsTemporaryName(name, base, kLinkedInfix);
    if (!linked && !IsTemporaryName(name, base, kNamedInfix)) continue;
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    struct stat named {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      const int locked = LockWholeFile(fd);
      const bool old = now - info.st_mtime > kStaleSeconds;
      // Where locks are not kept, age alone tells.
      const bool stale = locked == 0 ? linked || old : locked != EAGAIN && locked != EACCES && old;
      if (stale && lstat(path.c_str(), &named) == 0 && named.st_dev == info.st_dev &&
          named.st_ino == info.st_ino) {
        ::unlink(path.c_str());
      }
    }
    ::close(fd);
  }
  closedir(dir);
}

// errno values of a link that this system cannot make for an unnamed file (no /proc, no
// right to link by descriptor): the file is copied to a named one instead.
bool CannotLinkHere(int errno_value) {
  return errno_value == ENOENT || errno_value == EPERM || errno_value == EINVAL ||
         errno_value == EOPNOTSUPP;
}

}  // namespace

int FileSystem::OpenReplacing(const std::string& path, OpenFile& file) {
  std::string native = Cp437ToUtf8(path);
  // A file that is a link to another is replaced where it lies, and stays linked.
  struct stat link {};
  if (lstat(native.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* resolved = realpath(native.c_str(), nullptr)) {
      native = resolved;
      std::free(resolved);
    }
  }
  // The old file must be one the program may write: a read-only file, or a folder in its
  // place, fails here as the opening of the old file itself would, and stays as it is.
  mode_t permissions = NewFileMode();
  const int old_fd = ::open(native.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (old_fd >= 0) {
    struct stat info {};
    const bool regular = fstat(old_fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(old_fd);
    if (!regular) return kPathFileAccess;
    permissions = info.st_mode & 07777;
  } else if (errno != ENOENT) {
    return OpenErrorNumber(errno, native);
  }
  RemoveStaleNewFiles(native);
  // A file of its own for every save, so that two copies of the program saving at the same
  // moment never write into one file: unnamed until it is complete where the file system
  // allows, else named from the start.
  int fd = -1;
  std::string staging;
  if (unnamed_files_) {
    fd = OpenUnnamedIn(FolderOf(native), permissions);
    if (fd < 0 && !NoUnnamedFiles(errno)) return OpenErrorNumber(errno, native);
  }
  const bool unnamed = fd >= 0;
  if (!unnamed) {
    staging = native + kNamedInfix + std::string(kRandomLetters, 'X');
    fd = mkostemp(staging.data(), O_CLOEXEC);
    if (fd < 0) return OpenErrorNumber(errno, native);
  }
  // The lock tells another copy's clean-up that this file is at work; the mode is the old
  // file's. Either failing leaves no file to go on with.
  const int locked = LockWholeFile(fd);
  const int refused = locked != 0 && !LocksUnsupported(locked) ? locked
                      : fchmod(fd, permissions) != 0           ? errno
                                                               : 0;
  if (refused != 0) {
    ::close(fd);
    if (!unnamed) ::unlink(staging.c_str());
    return IoErrorNumber(refused);
  }
  file = OpenFile{};
  file.fd = fd;
  file.mode = FileMode::kTextReplace;
  file.target_path = native;
  file.staging_path = staging;
  file.unnamed = unnamed;
  return 0;
}

int FileSystem::WriteReplacing(OpenFile& file, std::string_view bytes) {
  // Written at the end of what was written whole, so that a write retried after a failure
  // part-way through does not leave the failed part in the file.
  if (const int error = WriteWhole(file.fd, bytes, file.staged_length)) {
    return IoErrorNumber(error);
  }
  file.staged_length += static_cast<long>(bytes.size());
  file.written = true;
  return 0;
}

int FileSystem::CommitReplacing(OpenFile& file) {
  if (file.commit_step == kWriting) {
    if (const int fault = TakeFault(FileOp::kSync)) return fault;
    if (::ftruncate(file.fd, file.staged_length) != 0) return IoErrorNumber(errno);
    if (const int error = SyncFile(file.fd, file.staging_path)) return error;
    file.commit_step = kSynced;
  }
  if (file.commit_step == kSynced) {
    if (file.unnamed) {
      if (const int fault = TakeFault(FileOp::kLink)) return fault;
      if (const int error = NameUnnamed(file)) return error;
    }
    file.commit_step = kNamed;
  }
  if (file.commit_step == kNamed) {
    if (const int fault = TakeFault(FileOp::kRename)) return fault;
    if (const int error = RenameFile(file.staging_path, file.target_path)) return error;
    file.staging_path.clear();
    file.commit_step = kRenamed;
  }
  if (file.commit_step == kRenamed) {
    if (const int fault = TakeFault(FileOp::kSyncFolder)) return fault;
    if (const int error = SyncFolder(FolderOf(file.target_path))) return error;
    file.commit_step = kFolderSynced;
  }
  // In place and on disk: what close says now changes nothing of that.
  ::close(file.fd);
  file = OpenFile{};
  return 0;
}

int FileSystem::NameUnnamed(OpenFile& file) {
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    const std::string name = file.target_path + kLinkedInfix + RandomLetters();
    error = LinkUnnamed(file.fd, name);
    if (error == 0) {
      file.staging_path = name;
      file.unnamed = false;
      return 0;
    }
  }
  if (!CannotLinkHere(error)) return OpenErrorNumber(error, file.target_path);
  // No way to name it here: its bytes go to a named new file, which takes its place.
  std::string staging = file.target_path + kNamedInfix + std::string(kRandomLetters, 'X');
  const int fd = mkostemp(staging.data(), O_CLOEXEC);
  if (fd < 0) return OpenErrorNumber(errno, file.target_path);
  struct stat info {};
  const int locked = LockWholeFile(fd);
  int copied = 0;
  if (locked != 0 && !LocksUnsupported(locked)) {
    copied = IoErrorNumber(locked);
  } else if (fstat(file.fd, &info) != 0 || fchmod(fd, info.st_mode & 07777) != 0) {
    copied = IoErrorNumber(errno);
  }
  std::string bytes(static_cast<size_t>(file.staged_length), '\0');
  if (copied == 0 &&
      ::pread(file.fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    copied = IoErrorNumber(errno);
  }
  if (copied == 0) {
    if (const int error = WriteWhole(fd, bytes, 0)) copied = IoErrorNumber(error);
  }
  if (copied == 0) copied = SyncFile(fd, staging);
  if (copied != 0) {
    ::close(fd);
    ::unlink(staging.c_str());
    return copied;
  }
  ::close(file.fd);
  file.fd = fd;
  file.staging_path = staging;
  file.unnamed = false;
  return 0;
}

int FileSystem::LinkUnnamed(int fd, const std::string& name) {
  if (!LinkUnnamedFile(fd, name)) return errno;
  Note(FileEvent::kLink, "", name);
  return 0;
}

int FileSystem::RenameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return OpenErrorNumber(errno, to);
  Note(FileEvent::kRename, from, to);
  return 0;
}

int FileSystem::SyncFolder(const std::string& folder) {
  // The rename is on disk once the folder is. A folder that cannot be opened for reading
  // cannot be synced either; the file is in place all the same.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int synced = ::fsync(fd);
  const int sync_errno = errno;
  ::close(fd);
  if (synced != 0 && sync_errno != EINVAL) return IoErrorNumber(sync_errno);
  Note(FileEvent::kSyncFolder, folder);
  return 0;
}

}  // namespace unitprof
