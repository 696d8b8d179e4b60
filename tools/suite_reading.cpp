// Reading a suite's context, captions, profiles and shared records without changing a byte.
#include "suite_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/cp437.h"
#include "frame/run_error.h"
#include "profiles/profile_file.h"

namespace unitprof {
namespace {

// What stands in a regular file's place, for a refusal.
const char* KindOf(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "a directory";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  return "not a regular file";
}

std::string ReadFailure(const std::string& path, int error) {
  return PlacedPath(path) + ": cannot be read: " + RunErrorWords(error);
}

std::string CurrentFolder() {
  char folder[4096];
  return getcwd(folder, sizeof folder) != nullptr ? folder : "(a folder that cannot be named)";
}

bool IsRelative(const std::string& path) {
  return !path.empty() && path[0] != '/';
}

// Whether standard output was open when the command started: a file the command opens
// later may take its number, and must not take the output in its place.
const bool kStandardOutputClosed = fcntl(STDOUT_FILENO, F_GETFD) < 0 && errno == EBADF;

}  // namespace

int BadUse(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s (see %s --help)\n", program, message.c_str(), program);
  return 2;
}

int Refused(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return 2;
}

bool SplitLongOption(std::string& argument, std::string& value) {
  const auto equals = argument.find('=');
  if (argument.rfind("--", 0) != 0 || equals == std::string::npos) return false;
  value = argument.substr(equals + 1);
  argument.resize(equals);
  return true;
}

std::string NotAnOption(const std::string& argument) {
  return argument.rfind("-", 0) == 0 ? "unknown option '" + ShownArgument(argument) + "'"
                                     : "unexpected argument '" + ShownArgument(argument) + "'";
}

bool FindContextPath(const std::string& option, std::string& path, std::string& error) {
  if (!option.empty()) {
    path = option;
  } else if (const char* named = std::getenv("SUITE_CONTEXT"); named != nullptr && *named) {
    path = named;
  } else {
    error = "no suite: give --context FILE, or set SUITE_CONTEXT to the suite's context file";
    return false;
  }
  if (IsRelative(path)) path = CurrentFolder() + "/" + path;
  return true;
}

bool TakeFolderOption(int argc, char** argv, int& i, std::vector<std::string>& folders,
                      std::string& error) {
  error.clear();
  const std::string argument = argv[i];
  if (argument.rfind("-C", 0) != 0) return false;
  if (argument.size() > 2) {
    folders.push_back(argument.substr(2));
  } else if (i + 1 < argc && *argv[i + 1] != '\0') {
    folders.push_back(argv[++i]);
  } else {
    error = "-C needs a folder";
  }
  return true;
}

namespace {

// The -C folders in their order, each taken from the one before (as git -C and make -C take
// them): the command goes on as if started in the last, so that the context's paths,
// --context and --output are taken from there; false with a message when one cannot be
// entered.
bool ChangeToFolders(const std::vector<std::string>& folders, std::string& error) {
  for (const std::string& folder : folders) {
    if (chdir(folder.c_str()) == 0) continue;
    const std::string shown = ShownArgument(folder);
    switch (errno) {
      case ENOENT:
        error = "-C " + shown + ": no such folder";
        break;
      case ENOTDIR:
        error = "-C " + shown + ": not a folder";
        break;
      case EACCES:
        error = "-C " + shown + ": no permission to enter it";
        break;
      default:
        error = "-C " + shown + ": cannot be entered: " + WriteFailureWords(errno);
    }
    return false;
  }
  return true;
}

}  // namespace

bool LoadSuite(const std::string& path, SuiteContext& context, std::string& error) {
  if (!LoadSuiteContext(path, context, error)) return false;
  if (CheckSharedFiles(context, error)) return true;
  // The message starts with the refused file's name: a relative one gets its folder.
  for (const std::string* file : {&context.OccupantFile, &context.TermFile}) {
    const std::string shown = ShownPath(*file);
    if (IsRelative(shown) && error.rfind(shown + " (", 0) == 0) {
      error.replace(0, shown.size(), PlacedPath(*file));
      break;
    }
  }
  return false;
}

std::string WriteFailureWords(int errno_value) {
  switch (errno_value) {
    case ENOSPC:
      return "the disk is full";
    case EDQUOT:
      return "the disk quota is used up";
    case EFBIG:
      return "the file has grown as large as it may";
    case EIO:
      return "an input/output error (a failing disk or device)";
    case EROFS:
      return "the file system is read-only";
    case EACCES:
    case EPERM:
      return "no permission";
    case EPIPE:
      return "the reader has gone (a closed pipe)";
    case EBADF:
      return "it is closed";
    default: {
      std::string words = std::strerror(errno_value);
      if (!words.empty()) words[0] = static_cast<char>(std::tolower(words[0]));
      return words;
    }
  }
}

std::string RunErrorWords(int error) {
  switch (error) {
    case kDiskFull:
      return "the disk is full";
    case kPermissionDenied:
      return "it is write-protected (a read-only file system, or no permission)";
    case kDiskNotReady:
      return "the disk is not ready";
    case kDiskMediaError:
      return "an input/output error (a failing disk or device)";
    case kFileNotFound:
      return "no such file";
    case kPathNotFound:
      return "its folder does not exist";
    case kPathFileAccess:
      return "no access";
    default:
      return "error " + std::to_string(error);
  }
}

bool WriteStandardOutput(const char* program, std::string_view text) {
  if (text.empty()) return true;
  const int failed = kStandardOutputClosed ? EBADF : WriteWhole(STDOUT_FILENO, text);
  if (failed == 0) return true;
  if (failed == EBADF) {
    std::fprintf(stderr, "%s: standard output is closed; nothing was written\n", program);
  } else {
    std::fprintf(stderr, "%s: standard output could not be written: %s\n", program,
                 WriteFailureWords(failed).c_str());
  }
  return false;
}

int LoadCommandSuite(const char* program, const std::vector<std::string>& folders,
                     const std::string& option, std::string& path, SuiteContext& context) {
  std::string error;
  if (!ChangeToFolders(folders, error)) return Refused(program, error);
  if (!FindContextPath(option, path, error)) return BadUse(program, error);
  if (!LoadSuite(path, context, error)) return Refused(program, error);
  return 0;
}

std::string DataFile(const SuiteContext& context, const std::string& name) {
  return context.DataPath + name;
}

std::string ShownPath(const std::string& path) {
  return Cp437ToUtf8(path);
}

std::string PlacedPath(const std::string& path) {
  const std::string shown = ShownPath(path);
  return IsRelative(shown) ? shown + " (from the folder " + CurrentFolder() + ")" : shown;
}

std::string ShownArgument(const std::string& argument) {
  std::string shown;
  for (size_t i = 0; i < argument.size(); ++i) {
    const auto byte = static_cast<unsigned char>(argument[i]);
    const auto next = i + 1 < argument.size() ? static_cast<unsigned char>(argument[i + 1]) : 0;
    // C0 controls, DEL, and the C1 controls as UTF-8 (C2 80 to C2 9F).
    const int control = byte < 0x20 || byte == 0x7F                    ? 1
                        : byte == 0xC2 && next >= 0x80 && next <= 0x9F ? 2
                                                                       : 0;
    if (control == 0) {
      shown += static_cast<char>(byte);
      continue;
    }
    for (int k = 0; k < control; ++k) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X",
                    static_cast<unsigned char>(argument[i + k]));
      shown += escaped;
    }
    i += control - 1;
  }
  return shown;
}

std::string OpenFailure(const std::string& path, int error, const std::string& key) {
  const std::string shown = ShownPath(path);
  const std::string placed = PlacedPath(path) + (key.empty() ? "" : " (" + key + ")");
  // A relative path not found may be one taken from the wrong folder.
  const std::string hint =
      IsRelative(shown) ? "; -C FOLDER takes the suite's paths from FOLDER" : "";
  switch (error) {
    case kFileNotFound:
      return placed + ": no such file" + hint;
    case kPathNotFound:
      return placed + ": its folder does not exist" + hint;
    case kPathFileAccess: {
      struct stat info {};
      if (stat(shown.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return placed + ": is " + KindOf(info) + "; unitprof takes only a regular file";
      }
      return placed + ": cannot be opened for reading";
    }
    default:
      return ReadFailure(path, error);
  }
}

ReadOnlyFile::~ReadOnlyFile() {
  if (IsOpen()) FileSystem::ForceClose(file_);
}

int ReadOnlyFile::Open(const std::string& path) {
  // Text input is the file layer's read-only opening: O_RDONLY, never created, and a regular
  // file only (a FIFO, a directory or a device is refused with 75).
  return files_.Open(path, FileMode::kTextInput, file_);
}

int ReadOnlyFile::Length(long& length) {
  return files_.Length(file_, length);
}

int ReadOnlyFile::ReadAt(long offset, size_t length, std::string& bytes) {
  return files_.ReadAt(file_, offset, length, bytes);
}

int ReadOnlyFile::ReadLine(std::string& line) {
  return files_.ReadLine(file_, line);
}

bool ReadCaptions(const SuiteContext& context, CaptionsFile& captions, std::string& error) {
  captions = CaptionsFile{};
  captions.path = DataFile(context, kLabelsFileName);
  // Every line is counted, so that the check can tell of lines after the seventh; each is
  // held only while it is read, and cut to the program's longest line.
  FileSystem files;
  const int failed = ReadLabelsFile(files, captions.path, captions.labels, &captions.lines);
  if (failed == kFileNotFound) {
    // The program writes the default file at start; these are the captions it would show.
    captions.missing = true;
    for (int i = 1; i <= kLabelCount; ++i) captions.labels[i] = DefaultFieldLabel(i);
    return true;
  }
  if (failed == kPathFileAccess || failed == kPathNotFound) {
    error = OpenFailure(captions.path, failed);
    return false;
  }
  if (failed != 0) {
    error = ReadFailure(captions.path, failed);
    return false;
  }
  return true;
}

bool ProfileFileReader::Open(const SuiteContext& context, std::string& error) {
  path_ = DataFile(context, kProfileFileName);
  length_ = 0;
  const int failed = file_.Open(path_);
  if (failed == kFileNotFound) return true;  // the program would create it empty
  if (failed != 0) {
    error = OpenFailure(path_, failed);
    return false;
  }
  if (const int length_failed = file_.Length(length_); length_failed != 0) {
    error = ReadFailure(path_, length_failed);
    return false;
  }
  return true;
}

bool ProfileFileReader::IsPresent(int n) const {
  return n >= 1 && static_cast<long>(n) * kProfileRecordLength <= length_;
}

bool ProfileFileReader::Read(int n, ProfileRecord& record, std::string& error) {
  std::string bytes;
  if (!RecordBytes(n, bytes, error)) return false;
  record = DecodeProfile(bytes);
  return true;
}

bool ProfileFileReader::RecordBytes(int n, std::string& bytes, std::string& error) {
  bytes.clear();
  const long offset = static_cast<long>(n - 1) * kProfileRecordLength;
  if (n < 1 || offset >= length_) return true;
  if (const int failed = file_.ReadAt(offset, kProfileRecordLength, bytes); failed != 0) {
    error = ReadFailure(path_, failed);
    return false;
  }
  return true;
}

bool ProfileFileReader::ValidProfile(const SuiteContext& context, int n, ProfileRecord& record,
                                     std::string& error) {
  record = ProfileRecord{};
  ProfileRecord read;
  if (!IsPresent(n)) return true;
  if (!Read(n, read, error)) return false;
  if (IsValidProfile(read, context.UnitNumbers[n])) record = read;
  return true;
}

RecordNow RecordsNow(ProfileFileReader& profiles, std::string& error) {
  return [&profiles, &error](int n) {
    std::string bytes;
    if (error.empty()) profiles.RecordBytes(n, bytes, error);
    return bytes;
  };
}

bool SharedRecordReader::Open(const std::string& path, const char* key,
                              const std::vector<int>& layout, std::string& error) {
  path_ = path;
  layout_ = layout;
  if (const int failed = file_.Open(path); failed != 0) {
    // The program's first read of a channel that could not be opened ends it.
    error = OpenFailure(path, failed, key);
    return false;
  }
  return true;
}

bool SharedRecordReader::Read(int n, std::vector<std::string>& fields, std::string& error) {
  const int length = RecordLength(layout_);
  std::string bytes;
  const long offset = static_cast<long>(n - 1) * length;
  if (const int failed = file_.ReadAt(offset, static_cast<size_t>(length), bytes); failed != 0) {
    error = ReadFailure(path_, failed);
    return false;
  }
  bytes.resize(static_cast<size_t>(length), ' ');  // past the end: blanks, as the program reads
  fields = SplitRecord(bytes, layout_);
  return true;
}

}  // namespace unitprof
