// Text files that replace the file they name whole: the lines go to a new file beside it,
// unnamed where the file system allows (O_TMPFILE), which is synced, named and renamed over
// the old one when the channel is closed, so that the named file is at every moment either
// the old one or the new one complete, and a kill leaves nothing beside it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "frame/cp437.h"
#include "frame/file_calls.h"
#include "frame/files.h"
#include "frame/run_error.h"
#include "frame/unnamed_file.h"

namespace unitprof {
namespace {

// The steps of closing a replacing file, each done once however often the closing is
// retried after a failure.
enum CommitStep { kWriting, kSynced, kNamed, kRenamed, kFolderSynced };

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
  RemoveStaleTemporaries(native);
  // A file of its own for every save, so that two copies of the program saving at the same
  // moment never write into one file: unnamed until it is complete where the file system
  // allows, else named from the start; marked at work (so that another copy's clean-up
  // leaves it) and with the old file's mode, or no file is gone on with.
  int fd = -1;
  std::string staging;
  if (unnamed_files_) {
    fd = OpenUnnamedIn(FolderOf(native), permissions);
    if (fd < 0 && !NoUnnamedFiles(errno)) return OpenErrorNumber(errno, native);
  }
  const bool unnamed = fd >= 0;
  if (!unnamed) {
    fd = CreateTemporaryFor(native, permissions, staging);
    if (fd < 0) return OpenErrorNumber(errno, native);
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
  std::string name;
  if (LinkTemporaryFor(file.fd, file.target_path, name)) {
    Note(FileEvent::kLink, "", name);
    file.staging_path = name;
    file.unnamed = false;
    return 0;
  }
  const int link_error = errno;
  if (!CannotLinkHere(link_error)) return OpenErrorNumber(link_error, file.target_path);
  // No way to name it here: its bytes go to a named new file, which takes its place.
  struct stat info {};
  if (fstat(file.fd, &info) != 0) return IoErrorNumber(errno);
  std::string staging;
  const int fd = CreateTemporaryFor(file.target_path, info.st_mode & 07777, staging);
  if (fd < 0) return OpenErrorNumber(errno, file.target_path);
  const auto length = static_cast<size_t>(file.staged_length);
  std::string bytes;
  int copied = 0;
  if (const int error = file_calls::ReadAllAt(file.fd, 0, length, bytes)) {
    copied = IoErrorNumber(error);
  } else if (bytes.size() != length) {
    copied = IoErrorNumber(EIO);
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

int FileSystem::RenameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return OpenErrorNumber(errno, to);
  Note(FileEvent::kRename, from, to);
  return 0;
}

int FileSystem::SyncFolder(const std::string& folder) {
  // The rename is on disk once the folder is.
  if (const int error = unitprof::SyncFolder(folder)) return IoErrorNumber(error);
  Note(FileEvent::kSyncFolder, folder);
  return 0;
}

}  // namespace unitprof
