// A suite's files read as unitprof reads them, but strictly read only: for the commands
// (unitprof-export, unitprof-check, unitprof-history), over the program's own file layer,
// context reader and record layout.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "frame/files.h"
#include "frame/suite_context.h"
#include "profiles/field_labels.h"
#include "profiles/profile_history.h"
#include "profiles/profile_record.h"

namespace unitprof {

// Exit status 2, with the command `program`'s one line on standard error: for bad use, which
// points to --help, and for a suite or a file that is refused.
int BadUse(const char* program, const std::string& message);
int Refused(const char* program, const std::string& message);

// "--name=value" split: `argument` becomes "--name" and `value` its value. False, both left as
// they are, for anything else.
bool SplitLongOption(std::string& argument, std::string& value);
// The bad use of an argument that no option of the command is: "unknown option '-x'", or
// "unexpected argument 'x'".
std::string NotAnOption(const std::string& argument);

// The context file: `option` (from --context) when given, else $SUITE_CONTEXT; false with a
// message when there is neither. A relative path is made whole from the current folder, so
// that its messages name where it was looked for.
bool FindContextPath(const std::string& option, std::string& path, std::string& error);

// -C FOLDER (or -CFOLDER) at argv[i]: true when it is one, with its folder added to
// `folders` and `i` at the folder's argument; `error` says what is wrong when the folder is
// missing (empty when all is well).
bool TakeFolderOption(int argc, char** argv, int& i, std::vector<std::string>& folders,
                      std::string& error);

// Loads the context and checks the shared files as the program does at start; the message
// names the file, the line and the key, as the program's does.
bool LoadSuite(const std::string& path, SuiteContext& context, std::string& error);

// The suite of the command `program`: the -C `folders` entered, each taken from the one
// before (as git -C and make -C take them, so that the context's paths, --context and
// --output are taken from the last), its context file found (FindContextPath, into `path`)
// and loaded (LoadSuite). 0, or exit status 2 after the command's one line: bad use when
// there is no context file, else the refusal.
int LoadCommandSuite(const char* program, const std::vector<std::string>& folders,
                     const std::string& option, std::string& path, SuiteContext& context);

// A failed write's cause in words, for an errno ("the disk is full", "standard output is
// closed", ...) and for the file layer's run-time error numbers.
std::string WriteFailureWords(int errno_value);
std::string RunErrorWords(int error);

// Writes `text` whole to standard output: false, with the command `program`'s line on
// standard error that says why in words, when it cannot (a full disk, /dev/full, a closed
// standard output).
bool WriteStandardOutput(const char* program, std::string_view text);

// A data file's full name (code page 437): DataPath and `name` joined as they stand.
std::string DataFile(const SuiteContext& context, const std::string& name);

// `path` (code page 437) as the user knows it, for messages.
std::string ShownPath(const std::string& path);

// `path` (code page 437) for a message about it: a relative path with the folder it is taken
// from, "DATA/UNITDS.DAT (from the folder /home/me)".
std::string PlacedPath(const std::string& path);

// A command-line argument for a message: control bytes as \xNN, so that none can act on
// the user's terminal.
std::string ShownArgument(const std::string& argument);

// "PATH: why" for a failed open of `path` with the run-time error number `error`; "PATH
// (KEY): why" with the context's key that names it.
std::string OpenFailure(const std::string& path, int error, const std::string& key = "");

// A file opened for reading only (O_RDONLY, never created): a regular file or nothing, as the
// program takes its files.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // 0, or the run-time error number of the failed open (53: no such file).
  int Open(const std::string& path);
  bool IsOpen() const { return file_.fd >= 0; }
  // Each returns 0 or a run-time error number; ReadLine gives 62 at the end of the file.
  int Length(long& length);
  int ReadAt(long offset, size_t length, std::string& bytes);
  int ReadLine(std::string& line);

 private:
  FileSystem files_;
  OpenFile file_;
};

// The captions file as the program loads it at start: line i is caption i; a line the file
// does not have leaves its caption empty; a missing file gives the default captions the
// program would write.
struct CaptionsFile {
  std::string path;
  bool missing = false;
  std::array<std::string, kLabelCount + 1> labels;  // entries 1..7
  long lines = 0;                                   // lines in the file, the seventh and after too
};
bool ReadCaptions(const SuiteContext& context, CaptionsFile& captions, std::string& error);

// The profile file UNITDS.DAT; a missing one reads as empty, as the program creates it.
class ProfileFileReader {
 public:
  bool Open(const SuiteContext& context, std::string& error);
  const std::string& path() const { return path_; }
  long length() const { return length_; }
  // Record n is present when n x 261 <= the file's length.
  bool IsPresent(int n) const;
  bool Read(int n, ProfileRecord& record, std::string& error);
  // The bytes at record n's place: 261, fewer at the end of the file, none past it.
  bool RecordBytes(int n, std::string& bytes, std::string& error);
  // The review screen's profile of unit n: the record when present and valid, else nothing.
  bool ValidProfile(const SuiteContext& context, int n, ProfileRecord& record, std::string& error);

 private:
  std::string path_;
  ReadOnlyFile file_;
  long length_ = 0;
};

// Record n's bytes as `profiles` holds them now, for tracing the history of saves against the
// record file (ReadHistory): the first read that fails leaves its message in `error`, and
// every read after it gives nothing.
RecordNow RecordsNow(ProfileFileReader& profiles, std::string& error);

// One of the suite's shared record files (the occupant or the term file): record n split by
// its layout, read as blanks beyond the end of the file, as the program reads it.
class SharedRecordReader {
 public:
  bool Open(const std::string& path, const char* key, const std::vector<int>& layout,
            std::string& error);
  // Entry i is field i; entry 0 unused.
  bool Read(int n, std::vector<std::string>& fields, std::string& error);

 private:
  std::string path_;
  std::vector<int> layout_;
  ReadOnlyFile file_;
};

}  // namespace unitprof
