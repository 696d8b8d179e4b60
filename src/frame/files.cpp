// POSIX files behind the text and record operations.
#include "frame/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "frame/cp437.h"
#include "frame/file_calls.h"
#include "frame/inherited_files.h"
#include "frame/run_error.h"

namespace unitprof {
namespace {

bool DirectoryOfExists(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return true;
  const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  return stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The byte far beyond any record that stands for the file's end: a copy whose write will
// make the file longer holds it while it writes.
constexpr off_t kEndLockOffset = off_t{1} << 62;

}  // namespace

namespace file_calls {

int SetLock(int fd, short type, off_t offset, off_t length, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = length;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int LockErrorNumber(int errno_value) {
  if (errno_value == 0 || LocksUnsupported(errno_value)) return 0;
  // What a lock asked for without waiting meets when another copy holds it.
  if (errno_value == EAGAIN || errno_value == EACCES) return kLockBusy;
  return IoErrorNumber(errno_value);
}

int ReadAllAt(int fd, long offset, size_t length, std::string& bytes) {
  std::string out(length, '\0');
  size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd, out.data() + done, length - done, offset + done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  out.resize(done);
  bytes = std::move(out);
  return 0;
}

}  // namespace file_calls

using file_calls::LockErrorNumber;
using file_calls::ReadAllAt;
using file_calls::SetLock;

int WriteWhole(int fd, std::string_view bytes, long offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    const char* from = bytes.data() + done;
    const size_t left = bytes.size() - done;
    const ssize_t put = offset >= 0 ? ::pwrite(fd, from, left, offset + static_cast<long>(done))
                                    : ::write(fd, from, left);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN) {
      // A descriptor another program made non-blocking (a terminal): wait for room.
      pollfd room{fd, POLLOUT, 0};
      ::poll(&room, 1, 100);
      continue;
    }
    if (put < 0) return errno;
    if (put == 0) return EIO;
    done += static_cast<size_t>(put);
  }
  return 0;
}

bool LocksUnsupported(int errno_value) {
  return errno_value == EINVAL || errno_value == ENOLCK || errno_value == EOPNOTSUPP ||
         errno_value == ENOSYS;
}

void ReplaceLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with the descriptor
  fd_ = -1;
}

int OpenErrorNumber(int errno_value, const std::string& path) {
  switch (errno_value) {
    case ENOENT:
      return DirectoryOfExists(path) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EROFS:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case EIO:
      return kDiskMediaError;
    default:  // EACCES, EPERM, EISDIR, ENAMETOOLONG, ...
      return kPathFileAccess;
  }
}

int IoErrorNumber(int errno_value) {
  switch (errno_value) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // the file may grow no further: as full as a full disk
      return kDiskFull;
    case EROFS:
    case EPERM:
    case EACCES:
      return kPermissionDenied;
    case EBADF:
      return kBadFileNumber;
    default:
      return kDiskMediaError;
  }
}

void FileSystem::InjectFault(FileOp op, int nth, int error, int count) {
  faults_.push_back(Fault{op, nth, error, count});
}

int FileSystem::TakeFault(FileOp op) {
  int error = 0;
  for (auto it = faults_.begin(); it != faults_.end();) {
    if (it->op != op && it->op != FileOp::kAny) {
      ++it;
    } else if (it->countdown > 1) {
      --it->countdown;
      ++it;
    } else {
      if (error == 0) error = it->error;
      it = --it->count <= 0 ? faults_.erase(it) : it + 1;
    }
  }
  return error;
}

int FileSystem::Open(const std::string& path, FileMode mode, OpenFile& file) {
  if (const int fault = TakeFault(FileOp::kOpen)) return fault;
  // A NUL would end the name early and open another file than the one named.
  if (path.find('\0') != std::string::npos) return kPathFileAccess;
  if (mode == FileMode::kTextReplace) return OpenReplacing(path, file);
  // Never blocking: a FIFO in a file's place must not hold the program in open().
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case FileMode::kTextInput:
      flags |= O_RDONLY;
      break;
    case FileMode::kTextOutput:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case FileMode::kRecords:
      flags |= O_RDWR | O_CREAT;
      break;
    case FileMode::kRecordsReadOnly:
      flags = O_RDONLY | O_NONBLOCK;  // stays open for the next program of the suite
      break;
    case FileMode::kTextReplace:  // opened above
      break;
  }
  // Names are code page 437 inside the program and UTF-8 on the file system.
  const std::string native = Cp437ToUtf8(path);
  bool read_only = false;
  int fd = ::open(native.c_str(), flags, 0666);
  if (fd < 0 && mode == FileMode::kRecords &&
      (errno == EROFS || errno == EACCES || errno == EPERM)) {
    // A read-only data folder (a backup copy, a CD image) still shows its profiles; a save
    // meets the disk message at its write.
    const int refused = errno;
    fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return OpenErrorNumber(refused, native);
    read_only = true;
  }
  if (fd < 0) return OpenErrorNumber(errno, native);
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    // A directory, FIFO, device or socket is no data file.
    ::close(fd);
    return kPathFileAccess;
  }
  // The next program gets the file as usual, blocking; a descriptor whose flags cannot be
  // set is no file to go on with.
  const int status = fcntl(fd, F_GETFL);
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    return IoErrorNumber(error);
  }
  if (mode == FileMode::kRecordsReadOnly) {
    // The descriptor handed over for this very file is taken as it is.
    if (const int handed_over = InheritedTwinOf(fd); handed_over >= 0) {
      ::close(fd);
      fd = handed_over;
    }
  }
  file = OpenFile{};
  file.fd = fd;
  file.mode = mode;
  file.read_only = read_only;
  file.path = native;
  file.device = info.st_dev;
  file.inode = info.st_ino;
  return 0;
}

int FileSystem::ReadLine(OpenFile& file, std::string& line) {
  if (const int fault = TakeFault(FileOp::kRead)) return fault;
  // Each byte is searched for the line end once, and no more than a line of the longest
  // length and one chunk are held: linear time and bounded memory, whatever the file holds.
  auto give = [&](size_t length, size_t next, bool whole = true) {
    std::string taken = file.read_ahead.substr(file.taken, length);
    file.taken = file.scanned = next;
    if (whole && !taken.empty() && taken.back() == '\r') taken.pop_back();
    if (taken.size() > kMaxLineLength) taken.resize(kMaxLineLength);
    line = std::move(taken);
    return 0;
  };
  for (;;) {
    const size_t size = file.read_ahead.size();
    const auto lf = file.read_ahead.find('\n', file.scanned);
    if (file.skipping) {
      // The rest of a line that was cut is dropped, up to its line end.
      file.taken = file.scanned = lf == std::string::npos ? size : lf + 1;
      if (lf != std::string::npos || file.at_end) file.skipping = false;
      if (lf != std::string::npos) continue;
    } else if (lf != std::string::npos) {
      return give(lf - file.taken, lf + 1);
    } else if (size - file.taken > kMaxLineLength + 1) {  // + 1: room for a CR
      file.skipping = true;
      return give(kMaxLineLength, size, false);
    } else if (file.at_end && file.taken < size) {
      return give(size - file.taken, size);  // the last line has no line end
    } else {
      file.scanned = size;
    }
    if (file.at_end) return kInputPastEnd;
    // What was given out is dropped before more is read.
    file.read_ahead.erase(0, file.taken);
    file.scanned -= file.taken;
    file.taken = 0;
    char chunk[65536];
    const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return IoErrorNumber(errno);
    }
    if (got == 0) {
      file.at_end = true;
    } else {
      file.read_ahead.append(chunk, static_cast<size_t>(got));
    }
  }
}

int FileSystem::Write(OpenFile& file, std::string_view bytes) {
  if (const int fault = TakeFault(FileOp::kWrite)) return fault;
  if (file.mode == FileMode::kTextReplace) return WriteReplacing(file, bytes);
  if (const int error = WriteWhole(file.fd, bytes)) return IoErrorNumber(error);
  file.written = true;
  return 0;
}

int FileSystem::ReadAt(OpenFile& file, long offset, size_t length, std::string& bytes) {
  if (const int fault = TakeFault(FileOp::kRead)) return fault;
  if (const int error = ReadAllAt(file.fd, offset, length, bytes)) return IoErrorNumber(error);
  return 0;
}

int FileSystem::WriteAt(OpenFile& file, long offset, std::string_view bytes) {
  if (const int fault = TakeFault(FileOp::kWrite)) return fault;
  if (file.read_only) return kPermissionDenied;
  // What the write covers now, to be put back if it fails part-way (a full disk).
  struct stat info {};
  if (fstat(file.fd, &info) != 0) return IoErrorNumber(errno);
  const long old_length = static_cast<long>(info.st_size);
  const long end = offset + static_cast<long>(bytes.size());
  std::string old_bytes;
  if (offset < old_length) {
    const auto covered = static_cast<size_t>(std::min(end, old_length) - offset);
    if (const int error = ReadAllAt(file.fd, offset, covered, old_bytes)) {
      return IoErrorNumber(error);
    }
  }
  const int failed = WriteWhole(file.fd, bytes, offset);
  if (failed == 0) {
    file.written = true;
    return 0;
  }
  // Put back as it was, as far as the disk lets it (the overwritten bytes' blocks are there
  // already); a putting back that fails too is left pending.
  Restore(file, offset, old_bytes, old_length, end);
  return IoErrorNumber(failed);
}

int FileSystem::Sync(OpenFile& file) {
  if (const int fault = TakeFault(FileOp::kSync)) return fault;
  if (file.written) {
    if (const int error = SyncFile(file.fd, file.path)) return error;
  }
  file.written = false;
  return 0;
}

int FileSystem::Restore(OpenFile& file, long offset, std::string_view old_bytes, long old_length,
                        long written_end) {
  file.restore_pending = true;
  file.restore_offset = offset;
  file.restore_bytes.assign(old_bytes);
  file.restore_length = old_length;
  file.restore_end = written_end;
  return FinishRestore(file);
}

int FileSystem::FinishRestore(OpenFile& file) {
  if (!file.restore_pending) return 0;
  if (const int fault = TakeFault(FileOp::kRestore)) return fault;
  if (const int error = WriteWhole(file.fd, file.restore_bytes, file.restore_offset)) {
    return IoErrorNumber(error);
  }
  // The old length, when the write made the file longer and nobody else's write lies beyond
  // this one (a copy that grows the file holds its end).
  struct stat info {};
  if (fstat(file.fd, &info) != 0) return IoErrorNumber(errno);
  if (file.restore_end > file.restore_length && info.st_size > file.restore_length &&
      info.st_size <= file.restore_end) {
    if (::ftruncate(file.fd, file.restore_length) != 0) return IoErrorNumber(errno);
    Note(FileEvent::kTruncate, file.path);
  }
  file.written = true;
  if (const int error = SyncFile(file.fd, file.path)) return error;
  file.written = false;
  file.restore_pending = false;
  file.restore_bytes.clear();
  return 0;
}

int FileSystem::Length(OpenFile& file, long& length) {
  if (const int fault = TakeFault(FileOp::kLength)) return fault;
  struct stat info {};
  if (fstat(file.fd, &info) != 0) return IoErrorNumber(errno);
  length = static_cast<long>(info.st_size);
  return 0;
}

int FileSystem::Close(OpenFile& file) {
  if (const int fault = TakeFault(FileOp::kClose)) return fault;
  if (file.mode == FileMode::kTextReplace) return CommitReplacing(file);
  if (file.written) {
    if (const int error = SyncFile(file.fd, file.path)) return error;
  }
  file.written = false;
  // The descriptor is gone whatever close says; what it says (a late write error of a network
  // file system) is the closing's result, once: a retry finds nothing left to close.
  if (file.fd < 0) return 0;
  const int closed = ::close(std::exchange(file.fd, -1));
  if (closed != 0 && errno != EINTR) return IoErrorNumber(errno);
  return 0;
}

int FileSystem::LockRecord(OpenFile& file, long offset, long length, RecordLock& lock, bool wait) {
  if (on_next_lock_) {
    auto act = std::move(on_next_lock_);
    on_next_lock_ = nullptr;
    act();
  }
  if (const int fault = TakeFault(FileOp::kLock)) return fault;
  lock = RecordLock{offset, length};
  if (file.read_only) return 0;  // its write is refused anyway
  struct stat info {};
  bool grows = fstat(file.fd, &info) == 0 && offset + length > info.st_size;
  // The end first, then the record: a copy holding a record without the end never waits for
  // the end, so two copies never wait for each other.
  for (;;) {
    if (grows && !lock.end) {
      const int error = SetLock(file.fd, F_WRLCK, kEndLockOffset, 1, wait);
      if (error != 0) return LockErrorNumber(error);
      lock.end = true;
    }
    const int error = SetLock(file.fd, F_WRLCK, offset, length, wait);
    if (error != 0) {
      UnlockRecord(file, lock);
      return LockErrorNumber(error);
    }
    lock.record = true;
    if (lock.end || fstat(file.fd, &info) != 0 || offset + length <= info.st_size) return 0;
    // Shorter than it looked (a failed write was cut back meanwhile): the end is needed too.
    SetLock(file.fd, F_UNLCK, offset, length, false);
    lock.record = false;
    grows = true;
  }
}

void FileSystem::UnlockRecord(OpenFile& file, RecordLock& lock) {
  if (lock.record) SetLock(file.fd, F_UNLCK, lock.offset, lock.length, false);
  if (lock.end) SetLock(file.fd, F_UNLCK, kEndLockOffset, 1, false);
  lock.record = lock.end = false;
}

int FileSystem::LockReplaced(const std::string& path, ReplaceLock& lock, bool wait) {
  if (const int fault = TakeFault(FileOp::kLock)) return fault;
  lock.Release();
  std::string native = Cp437ToUtf8(path);
  // A file that is a link to another is replaced where it lies: that one is locked.
  if (char* resolved = realpath(native.c_str(), nullptr)) {
    native = resolved;
    std::free(resolved);
  }
  for (;;) {
    const int fd = ::open(native.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0) return 0;  // the replace's own opening tells what is wrong
    struct stat held {};
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      return 0;
    }
    const int error = SetLock(fd, F_WRLCK, 0, 0, wait);
    if (error != 0) {
      ::close(fd);
      return LockErrorNumber(error);
    }
    // Another copy may have put its new file in place while this one waited: that one is the
    // file to lock.
    struct stat named {};
    if (stat(native.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      lock.fd_ = fd;
      return 0;
    }
    ::close(fd);
  }
}

bool FileSystem::IsReplaced(const OpenFile& file) const {
  if (file.path.empty()) return false;
  struct stat info {};
  if (stat(file.path.c_str(), &info) != 0) return errno == ENOENT;
  return info.st_dev != file.device || info.st_ino != file.inode;
}

void FileSystem::Note(FileEvent::Kind kind, const std::string& path, const std::string& to) {
  if (journal_on_) journal_.push_back(FileEvent{kind, path, to});
}

int FileSystem::SyncFile(int fd, const std::string& path) {
  // EINVAL: a file that cannot be synced (a pipe, a special file) has nothing to make durable.
  if (::fsync(fd) != 0 && errno != EINVAL) return IoErrorNumber(errno);
  Note(FileEvent::kSync, path);
  return 0;
}

void FileSystem::ForceClose(OpenFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  if (!file.staging_path.empty()) ::unlink(file.staging_path.c_str());
  file.staging_path.clear();
}

}  // namespace unitprof
