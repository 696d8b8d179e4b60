// The file layer against odd input: only regular files, never a blocking open, lines read
// with a length cap, a read-only record file, handed-over descriptors, close-on-exec.
#include "frame/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/run_error.h"
#include "support/read_only_folder.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::ReadOnlyFolder;
using testing::TempDir;
using testing::WriteFile;

struct ModeCase {
  FileMode mode;
  const char* name;
};
// Each test that loops over this list opens with every mode, and the name only tells in a failure
// message which one it was.
const std::vector<ModeCase> kModes = {{FileMode::kTextInput, "text input"},
                                      {FileMode::kTextOutput, "text output"},
                                      {FileMode::kRecords, "records"},
                                      {FileMode::kRecordsReadOnly, "shared records"}};

// What can stand in a file's place, made at `path`.
struct OddFile {
  const char* name;
  // A plain function pointer is enough, as the lambdas below capture nothing. Each call gets a
  // path in a fresh folder where nothing stands yet.
  void (*make)(const std::string& path);
};
// The two links point at devices: the link itself is harmless, so the check has to be on what the
// opening reaches. Reading /dev/zero would never come to an end.
const std::vector<OddFile> kOddFiles = {
    {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
    {"directory", [](const std::string& path) { fs::create_directory(path); }},
    {"link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
    {"link to /dev/null", [](const std::string& path) { fs::create_symlink("/dev/null", path); }},
};

TEST(FilesOpen, RefusesWhatIsNotARegularFileWithoutWaiting) {
  for (const OddFile& odd : kOddFiles) {
    for (const ModeCase& mode : kModes) {
      TempDir dir;
      const std::string path = dir.File("UPROF.DAT");
      odd.make(path);
      // symlink_status looks at the link and not at its target, so a refused open that put a
      // regular file in the link's place would be noticed below.
      const auto type_before = fs::symlink_status(path).type();
      FileSystem files;
      OpenFile file;
      // A FIFO without a writer would hold a blocking open() for good.
      EXPECT_EQ(files.Open(path, mode.mode, file), kPathFileAccess)
          << odd.name << ", " << mode.name;
      // The refusal must not leave a descriptor behind in the caller's OpenFile.
      EXPECT_EQ(file.fd, -1) << odd.name << ", " << mode.name;
      EXPECT_EQ(fs::symlink_status(path).type(), type_before) << odd.name << ", " << mode.name;
    }
  }
}

TEST(FilesOpen, RefusesANulInTheName) {
  TempDir dir;
  // The system's open stops reading a name at the first NUL. Passed on unchecked, the name below
  // would open this existing file, so the refusal has to come from the file layer.
  WriteFile(dir.File("SAME"), "x");
  FileSystem files;
  OpenFile file;
  EXPECT_EQ(
      files.Open(dir.File("SAME") + std::string(1, '\0') + "UPROF.DAT", FileMode::kTextInput, file),
      kPathFileAccess);
}

TEST(FilesOpen, OwnFilesAreCloseOnExecAndNoneIsLeftNonBlocking) {
  for (const ModeCase& mode : kModes) {
    TempDir dir;
    const std::string path = dir.File("FILE.DAT");
    // The file has to exist before the open, since the reading modes need something to open.
    WriteFile(path, "line\r\n");
    FileSystem files;
    OpenFile file;
    ASSERT_EQ(files.Open(path, mode.mode, file), 0) << mode.name;
    // Only the shared record files are meant to pass to a program started from here. The check
    // below goes both ways: the close-on-exec flag must be clear for that mode and set for the
    // other three.
    const bool inherited = mode.mode == FileMode::kRecordsReadOnly;
    EXPECT_EQ((fcntl(file.fd, F_GETFD) & FD_CLOEXEC) == 0, inherited) << mode.name;
    // An opening that does not wait needs O_NONBLOCK, but the flag stays on the descriptor until
    // it is cleared, so it is looked for after the open.
    EXPECT_EQ(fcntl(file.fd, F_GETFL) & O_NONBLOCK, 0) << mode.name;
    FileSystem::ForceClose(file);
  }
}

// Lines: CR LF, bare LF, a last line without a line end, and lines around the cap.

struct LineCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;  // what ReadLine gives until 62
};

TEST(FilesReadLine, GivesWholeLinesUpToTheCapAndCutsLongerOnes) {
  const std::string cap(kMaxLineLength, 'c');
  // A line over the cap gives its first kMaxLineLength bytes, and the rest is dropped up to its
  // line end and not handed out as another line: the cap plus "d" gives the cap, then "next". CR
  // LF does not count towards the cap. An empty file has no lines at all, while "\r\n" is one
  // empty line.
  const std::vector<LineCase> cases = {
      {"CR LF and bare LF", "one\r\ntwo\nthree\r\n", {"one", "two", "three"}},
      {"no line end at the end", "one\r\ntwo", {"one", "two"}},
      {"empty lines", "\r\n\n\r\nx", {"", "", "", "x"}},
      {"empty file", "", {}},
      {"a line of the cap", cap + "\r\nnext\r\n", {cap, "next"}},
      {"one byte over the cap", cap + "d\r\nnext\r\n", {cap, "next"}},
      {"far over the cap", cap + std::string(200000, 'd') + "\r\nnext", {cap, "next"}},
      {"over the cap without a line end", cap + std::string(100000, 'd'), {cap}},
      {"a cut line ends the file", "a\r\n" + cap + "dd\r\n", {"a", cap}},
  };
  for (const LineCase& c : cases) {
    TempDir dir;
    WriteFile(dir.File("T.TXT"), c.bytes);
    FileSystem files;
    OpenFile file;
    ASSERT_EQ(files.Open(dir.File("T.TXT"), FileMode::kTextInput, file), 0);
    std::vector<std::string> lines;
    std::string line;
    // The bound of 10 lies above the longest case, four lines, so a reader that never reported the
    // end would fail the comparison and not hang the test.
    for (int i = 0; i < 10 && files.ReadLine(file, line) == 0; ++i) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.what;
    // The loop normally stops on the first report of the end; this second call shows that the end
    // is reported again.
    EXPECT_EQ(files.ReadLine(file, line), kInputPastEnd) << c.what;
    FileSystem::ForceClose(file);
  }
}

TEST(FilesReadLine, A64MegabyteLineIsCutAndTheFileReadOnce) {
  TempDir dir;
  const std::string path = dir.File("UPROF.DAT");
  // 64 << 20 is 67,108,864 bytes, so a reader that gathered the whole line before cutting it would
  // show in the buffer check below.
  WriteFile(path, std::string(64 << 20, 'A') + "\r\nSecond\r\n");
  FileSystem files;
  OpenFile file;
  ASSERT_EQ(files.Open(path, FileMode::kTextInput, file), 0);
  std::string line;
  ASSERT_EQ(files.ReadLine(file, line), 0);
  EXPECT_EQ(line, std::string(kMaxLineLength, 'A'));
  // No more than a line and a chunk were ever held.
  EXPECT_LE(file.read_ahead.capacity(), 4 * kMaxLineLength + 65536 * 2);
  // The very next call gives the second line, so the remainder of the long one was skipped and not
  // left for later reads.
  ASSERT_EQ(files.ReadLine(file, line), 0);
  EXPECT_EQ(line, "Second");
  EXPECT_EQ(files.ReadLine(file, line), kInputPastEnd);
  FileSystem::ForceClose(file);
}

// A record file on a read-only file system.

TEST(FilesReadOnlyFolder, TheRecordFileOpensForReadingAndAWriteIsRefusedWith70) {
  ReadOnlyFolder folder;
  UNITPROF_NEEDS_MOUNTED(folder);
  const std::string record(261, 'R');
  // The record is written while the folder still takes writes; after MakeReadOnly it could no
  // longer be made.
  WriteFile(folder.File("UNITDS.DAT"), record);
  ASSERT_TRUE(folder.MakeReadOnly()) << folder.why();

  FileSystem files;
  OpenFile file;
  // kRecords is the mode for reading and writing, yet the open succeeds here with reading alone.
  // The refusal is put off to the first write, so records can still be looked at.
  ASSERT_EQ(files.Open(folder.File("UNITDS.DAT"), FileMode::kRecords, file), 0);
  std::string bytes;
  EXPECT_EQ(files.ReadAt(file, 0, 261, bytes), 0);
  EXPECT_EQ(bytes, record);
  long length = 0;
  EXPECT_EQ(files.Length(file, length), 0);
  EXPECT_EQ(length, 261);
  // The new record has the same length as the old one, so the refusal cannot come from the file
  // having to grow.
  EXPECT_EQ(files.WriteAt(file, 0, std::string(261, 'W')), kPermissionDenied);
  EXPECT_EQ(files.Close(file), 0);
  EXPECT_EQ(ReadFile(folder.File("UNITDS.DAT")), record);

  // A file that is not there cannot be created: the refusal itself is reported.
  EXPECT_EQ(files.Open(folder.File("NEW.DAT"), FileMode::kRecords, file), kPermissionDenied);
  EXPECT_EQ(files.Open(folder.File("UPROF.DAT"), FileMode::kTextOutput, file), kPermissionDenied);
  EXPECT_FALSE(fs::exists(folder.File("NEW.DAT")));
}

// The suite's shared files: a descriptor handed over for the same file is taken.

TEST(FilesSharedRecords, TakesAHandedOverDescriptorForTheSameFileInsteadOfANewOne) {
  struct Case {
    const char* what;
    int flags;  // how the "handed over" descriptor was opened
    bool same_file;
    bool taken;
  };
  // A descriptor is taken only if it can be read, is not close-on-exec and stands for the same
  // file. The last three cases each break one of these conditions, and the file layer then has to
  // open the file itself.
  const std::vector<Case> cases = {
      {"read only, inheritable", O_RDONLY, true, true},
      {"read and write, inheritable", O_RDWR, true, true},
      {"write only", O_WRONLY, true, false},
      {"close-on-exec: not handed over", O_RDONLY | O_CLOEXEC, true, false},
      {"another file", O_RDONLY, false, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir.File("TENANTS.DAT"), "tenant records");
    WriteFile(dir.File("OTHER.DAT"), "other");
    // Open is not told about this descriptor: it is simply left open beforehand, as it would be in
    // a program that inherited it, and has to be found.
    const int handed = ::open(dir.File(c.same_file ? "TENANTS.DAT" : "OTHER.DAT").c_str(), c.flags);
    ASSERT_GE(handed, 0) << c.what;
    FileSystem files;
    OpenFile file;
    ASSERT_EQ(files.Open(dir.File("TENANTS.DAT"), FileMode::kRecordsReadOnly, file), 0) << c.what;
    EXPECT_EQ(file.fd == handed, c.taken) << c.what;
    std::string bytes;
    // Reading the first six bytes proves that the descriptor in use is readable and belongs to the
    // right file, whether it was taken or newly opened.
    EXPECT_EQ(files.ReadAt(file, 0, 6, bytes), 0) << c.what;
    EXPECT_EQ(bytes, "tenant") << c.what;
    // When the descriptor was taken, both variables hold the same number, and the close below is
    // the only one it may get. A second close could hit another file that had been given the
    // number meanwhile.
    if (file.fd != handed) FileSystem::ForceClose(file);
    ::close(handed);
  }
}

}  // namespace
}  // namespace unitprof
