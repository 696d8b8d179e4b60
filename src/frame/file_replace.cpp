// Text files that replace the file they name whole: the lines go to a new file beside it,
// which is synced and renamed over the old one when the channel is closed, so that the
// named file is at every moment either the old one or the new one complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "frame/cp437.h"
#include "frame/files.h"
#include "frame/run_error.h"

namespace unitprof {
namespace {

// The steps of closing a replacing file, each done once however often the closing is
// retried after a failure.
enum CommitStep { kWriting, kSynced, kRenamed, kFolderSynced };

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The permission bits a file made by open(path, O_CREAT, 0666) would get.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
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
  // A name of its own for every new file, so that two copies of the program saving at the
  // same moment never write into one file.
  std::string staging = native + ".XXXXXX";
  const int fd = mkostemp(staging.data(), O_CLOEXEC);
  if (fd < 0) return OpenErrorNumber(errno, native);
  fchmod(fd, permissions);
  file = OpenFile{};
  file.fd = fd;
  file.mode = FileMode::kTextReplace;
  file.target_path = native;
  file.staging_path = staging;
  return 0;
}

int FileSystem::WriteReplacing(OpenFile& file, std::string_view bytes) {
  // Written at the end of what was written whole, so that a write retried after a failure
  // part-way through does not leave the failed part in the file.
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::pwrite(file.fd, bytes.data() + done, bytes.size() - done,
                                 file.staged_length + static_cast<long>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return IoErrorNumber(errno);
    }
    done += static_cast<size_t>(put);
  }
  file.staged_length += static_cast<long>(bytes.size());
  file.written = true;
  return 0;
}

int FileSystem::CommitReplacing(OpenFile& file) {
  if (file.commit_step == kWriting) {
    if (const int fault = TakeFault(FileOp::kSync)) return fault;
    if (::ftruncate(file.fd, file.staged_length) != 0) return IoErrorNumber(errno);
    if (::fsync(file.fd) != 0 && errno != EINVAL) return IoErrorNumber(errno);
    file.commit_step = kSynced;
  }
  if (file.commit_step == kSynced) {
    if (const int fault = TakeFault(FileOp::kRename)) return fault;
    if (::rename(file.staging_path.c_str(), file.target_path.c_str()) != 0) {
      return OpenErrorNumber(errno, file.target_path);
    }
    file.staging_path.clear();
    file.commit_step = kRenamed;
  }
  if (file.commit_step == kRenamed) {
    if (const int fault = TakeFault(FileOp::kSyncFolder)) return fault;
    // The rename is on disk once the folder is. A folder that cannot be opened for reading
    // cannot be synced either; the file is in place all the same.
    const int folder =
        ::open(FolderOf(file.target_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      const int synced = ::fsync(folder);
      const int sync_errno = errno;
      ::close(folder);
      if (synced != 0 && sync_errno != EINVAL) return IoErrorNumber(sync_errno);
    }
    file.commit_step = kFolderSynced;
  }
  ::close(file.fd);
  file = OpenFile{};
  return 0;
}

}  // namespace unitprof
