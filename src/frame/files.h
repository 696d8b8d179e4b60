// Text and record files on the real file system, failures as run-time error numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace unitprof {

enum class FileMode {
  kTextInput,        // read lines
  kTextOutput,       // created or emptied, lines written
  kRecords,          // read and write, created when missing
  kRecordsReadOnly,  // the suite's shared files: read only, kept open across a hand-off
  kTextReplace,      // lines written to a new file that replaces the named one on closing
};

// The kinds of operation a test can make fail. Closing a kTextReplace file is a close, then
// the new file's sync, its rename over the old one and the folder's sync; kAny counts every
// operation of every kind.
enum class FileOp { kOpen, kRead, kWrite, kLength, kClose, kSync, kRename, kSyncFolder, kAny };

// The longest line a text file gives: a longer line is cut to it, the rest of it skipped.
inline constexpr size_t kMaxLineLength = 32767;

struct OpenFile {
  int fd = -1;
  FileMode mode = FileMode::kTextInput;
  std::string read_ahead;  // text input read but not yet taken, from `taken` on
  size_t taken = 0;        // bytes of read_ahead already given out as lines
  size_t scanned = 0;      // bytes of read_ahead known to hold no line end
  bool skipping = false;   // the rest of a line that was cut is still to be skipped
  bool at_end = false;     // text input: nothing more to read from fd
  bool written = false;    // made durable when closed
  bool read_only = false;  // a record file that writing was refused for: writes raise 70
  // kTextReplace: the file the new one replaces, the new one's own name until it does
  // (empty once renamed), the bytes written so far and how far the closing has come.
  std::string target_path;
  std::string staging_path;
  long staged_length = 0;
  int commit_step = 0;
};

// Every operation returns 0 or a run-time error number.
class FileSystem {
 public:
  // `path` is code page 437 text; it is opened by its UTF-8 name, without blocking, and
  // only a regular file is taken (anything else: 75). A record file on a read-only file
  // system, or one writing is refused for, is opened for reading only. A shared file is
  // the descriptor the program was handed for it, when there is one.
  int Open(const std::string& path, FileMode mode, OpenFile& file);
  // One line without its CR LF (a bare LF also ends it), at most kMaxLineLength bytes; 62
  // when nothing is left.
  int ReadLine(OpenFile& file, std::string& line);
  // Appends bytes to a text output file.
  int Write(OpenFile& file, std::string_view bytes);
  // Up to `length` bytes from `offset`; fewer at the end of the file.
  int ReadAt(OpenFile& file, long offset, size_t length, std::string& bytes);
  int WriteAt(OpenFile& file, long offset, std::string_view bytes);
  int Length(OpenFile& file, long& length);
  // Makes what was written durable, then closes.
  int Close(OpenFile& file);
  // Lets the descriptor go without syncing (after a failed close was given up); a
  // kTextReplace file not yet renamed is removed, so the file it was to replace stays.
  static void ForceClose(OpenFile& file);

  // Makes the `nth` next operation of kind `op` (1 = the very next) fail with `error`,
  // and the `count - 1` operations of that kind after it too.
  void InjectFault(FileOp op, int nth, int error, int count = 1);

 private:
  struct Fault {
    FileOp op;
    int countdown;
    int error;
    int count;
  };
  int TakeFault(FileOp op);
  // kTextReplace: in file_replace.cpp.
  int OpenReplacing(const std::string& path, OpenFile& file);
  int WriteReplacing(OpenFile& file, std::string_view bytes);
  int CommitReplacing(OpenFile& file);

  std::vector<Fault> faults_;
};

// The run-time error number for an errno of an open of `path`.
int OpenErrorNumber(int errno_value, const std::string& path);
// The run-time error number for an errno of a read, write, sync or close.
int IoErrorNumber(int errno_value);

}  // namespace unitprof
