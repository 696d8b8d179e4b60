// The history of saves: lines appended under a lock on the whole file, a torn last line cut
// off first, each line synced before the lock goes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "frame/cp437.h"
#include "frame/file_calls.h"
#include "frame/files.h"
#include "frame/run_error.h"
#include "frame/unnamed_file.h"

namespace unitprof {
namespace {

using file_calls::LockErrorNumber;
using file_calls::ReadAllAt;
using file_calls::SetLock;

// The descriptor of the file appended to, closed on every way out (which lets its lock go)
// unless Close() has closed it already.
class AppendedFile {
 public:
  explicit AppendedFile(int fd) : fd_(fd) {}
  ~AppendedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  AppendedFile(const AppendedFile&) = delete;
  AppendedFile& operator=(const AppendedFile&) = delete;
  int fd() const { return fd_; }
  // 0 or the errno of the close.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// How much of a file of `length` bytes is whole lines: up to and with its last line end
// (0 when it has none). 0 or the errno of a read.
int WholeLinesLength(int fd, long length, long& whole) {
  constexpr long kChunk = 65536;
  whole = length;
  while (whole > 0) {
    const long start = std::max(0L, whole - kChunk);
    std::string chunk;
    if (const int error = ReadAllAt(fd, start, static_cast<size_t>(whole - start), chunk)) {
      return error;
    }
    if (const auto line_end = chunk.rfind('\n'); line_end != std::string::npos) {
      whole = start + static_cast<long>(line_end) + 1;
      return 0;
    }
    whole = start;
  }
  return 0;
}

}  // namespace

int FileSystem::AppendLine(const std::string& path, std::string_view line, bool wait) {
  if (const int fault = TakeFault(FileOp::kAppend)) return fault;
  if (path.find('\0') != std::string::npos) return kPathFileAccess;
  const std::string native = Cp437ToUtf8(path);
  bool created = false;
  int fd = ::open(native.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
    created = fd >= 0;
    // Made by another copy between the two opens: appended to as it is.
    if (fd < 0 && errno == EEXIST) fd = ::open(native.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) return OpenErrorNumber(errno, native);
  AppendedFile file(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0) return IoErrorNumber(errno);
  if (!S_ISREG(info.st_mode)) return kPathFileAccess;  // a FIFO, a device: no data file
  if (const int error = LockErrorNumber(SetLock(fd, F_WRLCK, 0, 0, wait))) return error;
  // The length under the lock: another copy may have appended while this one waited.
  if (fstat(fd, &info) != 0) return IoErrorNumber(errno);
  long whole = 0;
  if (const int error = WholeLinesLength(fd, static_cast<long>(info.st_size), whole)) {
    return IoErrorNumber(error);
  }
  if (whole < static_cast<long>(info.st_size)) {
    // The torn line of an append cut short: its save was never made.
    if (::ftruncate(fd, whole) != 0) return IoErrorNumber(errno);
    Note(FileEvent::kTruncate, native);
  }
  const int write_error = WriteWhole(fd, line, whole);
  if (const int error = write_error != 0 ? IoErrorNumber(write_error) : SyncFile(fd, native)) {
    // Cut back off: no part of the line stays to stand for a save that is not made. Should
    // even that fail, what stays has no line end, and the next append cuts it off.
    if (::ftruncate(fd, whole) == 0) Note(FileEvent::kTruncate, native);
    return error;
  }
  if (created) {
    if (const int folder_error = SyncFolder(FolderOf(native))) return folder_error;
  }
  if (const int close_error = file.Close()) return IoErrorNumber(close_error);
  return 0;
}

}  // namespace unitprof
