// POSIX files behind the text and record operations.
#include "frame/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "frame/cp437.h"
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

}  // namespace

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
  if (mode == FileMode::kTextReplace) return OpenReplacing(path, file);
  int flags = O_CLOEXEC;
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
      flags = O_RDONLY;  // stays open for the next program of the suite
      break;
    case FileMode::kTextReplace:  // opened above
      break;
  }
  // Names are code page 437 inside the program and UTF-8 on the file system.
  const std::string native = Cp437ToUtf8(path);
  const int fd = ::open(native.c_str(), flags, 0666);
  if (fd < 0) return OpenErrorNumber(errno, native);
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return kPathFileAccess;
  }
  file = OpenFile{};
  file.fd = fd;
  file.mode = mode;
  return 0;
}

int FileSystem::ReadLine(OpenFile& file, std::string& line) {
  if (const int fault = TakeFault(FileOp::kRead)) return fault;
  for (;;) {
    const auto lf = file.read_ahead.find('\n');
    if (lf != std::string::npos) {
      std::string taken = file.read_ahead.substr(0, lf);
      file.read_ahead.erase(0, lf + 1);
      if (!taken.empty() && taken.back() == '\r') taken.pop_back();
      line = std::move(taken);
      return 0;
    }
    if (file.at_end) {
      if (file.read_ahead.empty()) return kInputPastEnd;
      line = std::move(file.read_ahead);
      file.read_ahead.clear();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return 0;
    }
    char chunk[4096];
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
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(file.fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return IoErrorNumber(errno);
    }
    done += static_cast<size_t>(put);
  }
  file.written = true;
  return 0;
}

int FileSystem::ReadAt(OpenFile& file, long offset, size_t length, std::string& bytes) {
  if (const int fault = TakeFault(FileOp::kRead)) return fault;
  std::string out(length, '\0');
  size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(file.fd, out.data() + done, length - done, offset + done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return IoErrorNumber(errno);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  out.resize(done);
  bytes = std::move(out);
  return 0;
}

int FileSystem::WriteAt(OpenFile& file, long offset, std::string_view bytes) {
  if (const int fault = TakeFault(FileOp::kWrite)) return fault;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::pwrite(file.fd, bytes.data() + done, bytes.size() - done, offset + done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return IoErrorNumber(errno);
    }
    done += static_cast<size_t>(put);
  }
  file.written = true;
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
  if (file.written && ::fsync(file.fd) != 0 && errno != EINVAL) return IoErrorNumber(errno);
  file.written = false;
  ::close(file.fd);
  file.fd = -1;
  return 0;
}

void FileSystem::ForceClose(OpenFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  if (!file.staging_path.empty()) ::unlink(file.staging_path.c_str());
  file.staging_path.clear();
}

}  // namespace unitprof
