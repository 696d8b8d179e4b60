// Unnamed files (O_TMPFILE, linkat through /proc/self/fd, rename), temporary names from
// getrandom, and the removal of temporaries that killed copies left.
#include "frame/unnamed_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "frame/file_calls.h"
#include "frame/files.h"

namespace unitprof {
namespace {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kLetterCount = sizeof kLetters - 1;
constexpr size_t kRandomLetters = 6;
// A temporary named from the start that nobody holds and that is still empty may be one whose
// maker has not yet marked it: it is removed only once it is this old.
constexpr time_t kStaleSeconds = 3600;

// Six letters or digits from the system's random source, the program's only one for names.
std::string RandomLetters() {
  std::string letters;
  while (letters.size() < kRandomLetters) {
    unsigned char bytes[16];
    ssize_t got = getrandom(bytes, sizeof bytes, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // No random source at all: the clock and a count, which O_EXCL still makes safe.
      static unsigned long count = 0;
      const unsigned long tick = static_cast<unsigned long>(clock()) ^
                                 static_cast<unsigned long>(time(nullptr)) * 2654435761UL ^
                                 static_cast<unsigned long>(getpid()) ^ ++count * 40503UL;
      for (size_t i = 0; i < sizeof bytes; ++i) {
        bytes[i] = static_cast<unsigned char>(tick >> (i % 8 * 8));
      }
      got = sizeof bytes;
    }
    for (ssize_t i = 0; i < got && letters.size() < kRandomLetters; ++i) {
      // Bytes past the last whole round of the letters are dropped, so each letter is as likely.
      if (bytes[i] < 256 - 256 % kLetterCount) letters += kLetters[bytes[i] % kLetterCount];
    }
  }
  return letters;
}

bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// True when `name` is `prefix` and six letters or digits.
bool IsPrefixAndLetters(const std::string& name, const std::string& prefix) {
  return name.size() == prefix.size() + kRandomLetters &&
         name.compare(0, prefix.size(), prefix) == 0 &&
         std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(), IsLetterOrDigit);
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TemporaryNameFor(const std::string& target) {
  const auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  return folder + "." + BaseNameOf(target) + "." + RandomLetters();
}

bool IsTemporaryOf(const std::string& name, const std::string& base) {
  return IsPrefixAndLetters(name, "." + base + ".") || IsPrefixAndLetters(name, base + ".") ||
         IsPrefixAndLetters(name, base + ".new.");
}

int MarkAtWork(int fd) {
  const int error = file_calls::SetLock(fd, F_WRLCK, 0, 0, false);
  return LocksUnsupported(error) ? 0 : error;
}

namespace {

// Marks the new file `fd` at work, then gives it the permission bits `mode` (the umask took
// its part of those it was made with): 0 or the errno.
int MarkAndSetMode(int fd, mode_t mode) {
  if (const int marked = MarkAtWork(fd)) return marked;
  return fchmod(fd, mode) != 0 ? errno : 0;
}

}  // namespace

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

int CreateTemporaryFor(const std::string& target, mode_t mode, std::string& name) {
  for (int attempt = 0;; ++attempt) {
    name = TemporaryNameFor(target);
    // Private until marked, so that nobody else's clean-up can take it meanwhile.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST && attempt < 100) continue;
    if (fd < 0) {
      name.clear();
      return -1;
    }
    const int error = MarkAndSetMode(fd, mode);
    if (error == 0) return fd;
    ::close(fd);
    ::unlink(name.c_str());
    name.clear();
    errno = error;
    return -1;
  }
}

int OpenUnnamedIn(const std::string& folder, mode_t mode) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  // Marked before it can have a name.
  const int error = MarkAndSetMode(fd, mode);
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
}

bool NoUnnamedFiles(int errno_value) {
  return errno_value == EOPNOTSUPP || errno_value == EISDIR || errno_value == EINVAL;
}

int OpenUnnamedFor(const std::string& target, mode_t mode, std::string& named) {
  named.clear();
  const int fd = OpenUnnamedIn(FolderOf(target), mode);
  if (fd >= 0 || !NoUnnamedFiles(errno)) return fd;
  return CreateTemporaryFor(target, mode, named);
}

bool LinkUnnamedFile(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return true;
  }
  if (errno != ENOENT) return false;
  // Without /proc, a process that may read any folder can link the file itself.
  return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

bool LinkTemporaryFor(int fd, const std::string& target, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryNameFor(target);
    if (LinkUnnamedFile(fd, name)) return true;
    if (errno != EEXIST) break;
  }
  name.clear();
  return false;
}

bool ReplaceWithUnnamedFile(int fd, const std::string& target) {
  std::string temporary;
  if (!LinkTemporaryFor(fd, target, temporary)) return false;
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return false;
  }
  return true;
}

int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  return synced != 0 && error != EINVAL ? error : 0;
}

void RemoveStaleTemporaries(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string base = BaseNameOf(target);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsTemporaryOf(name, base)) continue;
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    struct stat named {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      const int lock_errno = file_calls::SetLock(fd, F_WRLCK, 0, 0, false);
      const bool free = lock_errno == 0;
      const bool old = now - info.st_mtime > kStaleSeconds;
      // Where locks are not kept, age alone tells.
      const bool stale = free ? info.st_size > 0 || old : LocksUnsupported(lock_errno) && old;
      if (stale && lstat(path.c_str(), &named) == 0 && named.st_dev == info.st_dev &&
          named.st_ino == info.st_ino) {
        ::unlink(path.c_str());
      }
    }
    ::close(fd);
  }
  closedir(dir);
}

}  // namespace unitprof
