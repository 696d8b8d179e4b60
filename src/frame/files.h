// Text and record files on the real file system, failures as run-time error numbers.
#pragma once

#include <sys/types.h>

#include <functional>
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
// the new file's sync, the link that names an unnamed new file, its rename over the old one
// and the folder's sync; kLock is the lock of a record or of a file a save replaces; kRestore
// the putting back of a record whose write or sync failed; kAppend an append to the history
// of saves; kAny counts every operation of every kind.
enum class FileOp {
  kOpen,
  kRead,
  kWrite,
  kLength,
  kClose,
  kSync,
  kLink,
  kRename,
  kSyncFolder,
  kLock,
  kRestore,
  kAppend,
  kAny
};

// What the file layer did to make files durable and put them in place, in order, as the
// test backend notes it: a sync of a file or a folder, the link naming an unnamed file, a
// rename, a record file cut back to its old length.
struct FileEvent {
  enum Kind { kSync, kSyncFolder, kLink, kRename, kTruncate };
  Kind kind;
  std::string path;  // the file or folder; "" for an unnamed file
  std::string to;    // kLink and kRename: the new name
  bool operator==(const FileEvent&) const = default;
};

// The locks a record update holds: the record's own bytes, and the file's end while a write
// that grows the file is under way.
struct RecordLock {
  long offset = 0;
  long length = 0;
  bool record = false;
  bool end = false;
};

// What a lock asked for without waiting gives back while another copy of the program holds
// it: no error; the caller waits as it sees fit and asks again.
inline constexpr int kLockBusy = -3;

// The lock a save holds on a file that it replaces whole (UPROF.DAT), from before it writes
// the new file until that is in place, so that another copy's save of the same file waits for
// it. Let go when it is destroyed, or by Release.
class ReplaceLock {
 public:
  ReplaceLock() = default;
  ~ReplaceLock() { Release(); }
  ReplaceLock(const ReplaceLock&) = delete;
  ReplaceLock& operator=(const ReplaceLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  void Release();

 private:
  friend class FileSystem;
  int fd_ = -1;
};

// Writes all of `bytes` to `fd`, at `offset` when it is 0 or more (pwrite), else at the file
// position (write): 0 or the errno. A write that takes nothing ends the loop as an error does
// (EIO), so that no device can hold it for good; a descriptor that would block is waited for.
// Every write of the program that must put its bytes down whole goes through it (the printer's
// writes, which wait with the keys read, are the printer's own). Async-signal-safe.
int WriteWhole(int fd, std::string_view bytes, long offset = -1);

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
  // A record write that failed and whose putting back failed too: the bytes and the length to
  // put back, and the end of the failed write (the file is cut back only up to it).
  bool restore_pending = false;
  long restore_offset = 0;
  std::string restore_bytes;
  long restore_length = 0;
  long restore_end = 0;
  // The name it was opened by and the file that was there then, to tell whether another
  // file has taken its place since (a restore from a backup).
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  // kTextReplace: the file the new one replaces, the new one's own name until it does
  // (empty while the new file is unnamed, and once renamed), the bytes written so far and
  // how far the closing has come.
  std::string target_path;
  std::string staging_path;
  bool unnamed = false;  // made with O_TMPFILE: it gets a name only when complete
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
  // A failed write leaves the file as it was: the bytes it overwrote are put back and a file
  // it made longer is cut back to its old length, so a retry writes the record whole. When
  // that putting back fails too, it is left pending (RestorePending).
  int WriteAt(OpenFile& file, long offset, std::string_view bytes);
  // Makes what was written to the file durable (fsync) without closing it.
  int Sync(OpenFile& file);
  // Puts `old_bytes` back at `offset` and cuts the file back to `old_length` when a write that
  // ended at `written_end` made it longer (and nobody else's write lies beyond), then syncs:
  // the record as it was before a write whose sync failed. On failure the putting back is left
  // pending, to be finished by FinishRestore.
  int Restore(OpenFile& file, long offset, std::string_view old_bytes, long old_length,
              long written_end);
  bool RestorePending(const OpenFile& file) const { return file.restore_pending; }
  int FinishRestore(OpenFile& file);
  int Length(OpenFile& file, long& length);
  // Makes what was written durable, then closes.
  int Close(OpenFile& file);
  // Lets the descriptor go without syncing (after a failed close was given up); a
  // kTextReplace file not yet renamed is removed, so the file it was to replace stays.
  static void ForceClose(OpenFile& file);

  // Record files shared by several copies of the program. Locks the `length` bytes at
  // `offset` for writing (an open-file-description lock), waiting in the kernel while another
  // copy holds them, or, without `wait`, giving kLockBusy at once; a write that will make the
  // file longer also holds the file's end, so that no other copy grows the file meanwhile.
  // Nothing is held while kLockBusy is given. A file system without locks is written
  // unlocked.
  int LockRecord(OpenFile& file, long offset, long length, RecordLock& lock, bool wait = true);
  void UnlockRecord(OpenFile& file, RecordLock& lock);
  // The lock of a save that replaces `path` whole, on the file there now, waiting as
  // LockRecord does (kLockBusy without `wait`). A save that finds another file put in place
  // while it waited locks that one. Nothing to lock (no file yet, or one the save cannot
  // write, whose opening then fails) is no error: `lock` is left unheld.
  int LockReplaced(const std::string& path, ReplaceLock& lock, bool wait = true);
  // True when the name the file was opened by now names another file, or none.
  bool IsReplaced(const OpenFile& file) const;

  // The history of saves (in file_append.cpp): appends `line`, which ends in a line end, to
  // the text file `path`, created when missing, under a lock on the whole file that another
  // copy's append waits for in the kernel, or, without `wait`, gives kLockBusy for at once. A
  // last line without its line end (an append that a kill cut short) is cut off first. The
  // line is synced before the lock goes; an append that fails part-way is cut back off, so
  // that the file is as it was.
  int AppendLine(const std::string& path, std::string_view line, bool wait = true);

  // Tests: `act` runs once, at the beginning of the next record lock (another copy saving
  // just before this one); DisableUnnamedFiles makes replacing files named from the start,
  // as on a file system without O_TMPFILE; the journal notes syncs, links, renames and cuts.
  void OnNextLock(std::function<void()> act) { on_next_lock_ = std::move(act); }
  void DisableUnnamedFiles() { unnamed_files_ = false; }
  void KeepJournal() { journal_on_ = true; }
  const std::vector<FileEvent>& Journal() const { return journal_; }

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
  // Gives a complete unnamed file a name of its own beside the one it replaces.
  int NameUnnamed(OpenFile& file);
  // The calls that make files durable and put them in place, each noted in the journal;
  // 0 or a run-time error number.
  int SyncFile(int fd, const std::string& path);
  int SyncFolder(const std::string& folder);
  int RenameFile(const std::string& from, const std::string& to);
  void Note(FileEvent::Kind kind, const std::string& path, const std::string& to = "");

  std::vector<Fault> faults_;
  std::function<void()> on_next_lock_;
  bool unnamed_files_ = true;
  bool journal_on_ = false;
  std::vector<FileEvent> journal_;
};

// True for the errno of a lock on a file system (or kernel) that keeps no such locks: files
// there are written unlocked.
bool LocksUnsupported(int errno_value);

// The run-time error number for an errno of an open of `path`.
int OpenErrorNumber(int errno_value, const std::string& path);
// The run-time error number for an errno of a read, write, sync or close.
int IoErrorNumber(int errno_value);

}  // namespace unitprof
