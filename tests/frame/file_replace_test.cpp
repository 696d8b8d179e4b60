// Text files that replace the file they name: the old file stands until the close, the new
// one is then in its place whole, and an abandoned one leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "frame/console.h"
#include "frame/files.h"
#include "frame/headless_backend.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::ReadFile;
using testing::SkippingHandler;
using testing::TempDir;
using testing::WriteFile;

// Directory order is unspecified, so the names go into a set and can be compared whole. The
// iterator gives hidden files and subfolders too, but does not go down into them; a new file left
// behind would therefore show up as one name too many.
std::set<std::string> NamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The mask drops the file type bits that st_mode also holds, so the result compares directly with
// a mode such as 0640. stat follows links, and since info starts zeroed, a failed stat gives 0.
mode_t PermissionsOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Root may write anywhere: for the time it stands, a root test acts as the user nobody (the
// effective ids only, given back at the end).
class ActingAsNobody {
 public:
  static constexpr uid_t kNobody = 65534;
  ActingAsNobody() {
    // A user other than root is already bound by the file modes, so nothing is switched; was_root_
    // stays false, ok() is true and the destructor does nothing.
    if (geteuid() != 0) return;
    was_root_ = true;
    // The group goes first, because after seteuid the process no longer has the right to take on
    // another group. If either call fails, switched_ stays false and ok() reports it.
    switched_ = setegid(kNobody) == 0 && seteuid(kNobody) == 0;
  }
  ~ActingAsNobody() {
    if (!was_root_) return;
    // The user comes back first, so that the group change after it is made with root's rights.
    // This works because only the effective ids were changed. The results are stored because the C
    // library may mark them as not to be ignored.
    [[maybe_unused]] const int uid = seteuid(0);
    [[maybe_unused]] const int gid = setegid(0);
  }
  // A copy's destructor would give root back while the first object still stands.
  ActingAsNobody(const ActingAsNobody&) = delete;
  ActingAsNobody& operator=(const ActingAsNobody&) = delete;
  bool ok() const { return !was_root_ || switched_; }

 private:
  bool was_root_ = false;
  bool switched_ = false;
};

// The order of the members matters: console holds on to backend and path is built from dir, so
// each stands after what it needs. handler is destroyed before console, which is why TearDown
// takes it out of the console first.
struct FileReplace : ::testing::Test {
  TempDir dir;
  HeadlessBackend backend;
  Console console{backend};
  SkippingHandler handler;
  std::string path = dir.File("UPROF.DAT");
  void SetUp() override { console.InstallErrorHandler(&handler); }
  void TearDown() override { console.InstallErrorHandler(nullptr); }
};

TEST_F(FileReplace, TheOldFileStandsUntilTheCloseAndKeepsItsPermissions) {
  WriteFile(path, "old\r\n");
  chmod(path.c_str(), 0640);
  console.OpenTextReplace(3, path);
  console.WriteTextLine(3, "one");
  console.WriteTextLine(3, "two");
  // This is read with the file still open and two lines already written: neither may be visible
  // under the old name yet.
  EXPECT_EQ(ReadFile(path), "old\r\n");
  console.Close(3);
  EXPECT_EQ(ReadFile(path), "one\r\ntwo\r\n");
  // With a umask of 022 a newly created file would be 0644, so 0640 here must have been carried
  // over from the old file.
  EXPECT_EQ(PermissionsOf(path), 0640u);
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"UPROF.DAT"});
  EXPECT_TRUE(handler.seen.empty());
}

TEST_F(FileReplace, ANewFileGetsThePermissionsOfAnyNewFile) {
  // The umask can only be read by setting it, so it is set to 0 and put back at once, before the
  // open that depends on it.
  const mode_t mask = umask(0);
  umask(mask);
  console.OpenTextReplace(3, path);
  // An empty line still writes its line end, so the file holds exactly CR LF and not zero bytes.
  console.WriteTextLine(3, "");
  console.Close(3);
  EXPECT_EQ(ReadFile(path), "\r\n");
  // There is no old file to take a mode from, so the usual rule for new files applies: with a
  // umask of 022, 0666 becomes 0644.
  EXPECT_EQ(PermissionsOf(path), 0666u & ~mask);
}

TEST_F(FileReplace, ALinkedFileIsReplacedWhereItLiesAndStaysLinked) {
  std::filesystem::create_directory(dir.File("SHARED"));
  const std::string shared = dir.File("SHARED/CAPTIONS.TXT");
  WriteFile(shared, "old\r\n");
  std::filesystem::create_symlink(shared, path);
  console.OpenTextReplace(3, path);
  console.WriteTextLine(3, "new");
  console.Close(3);
  // Renaming over path itself would put a plain file in the link's place and leave the shared file
  // old. The rename has to go to the file the link points at, so both the link and the shared text
  // are checked.
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadFile(shared), "new\r\n");
  EXPECT_EQ(NamesIn(dir.File("SHARED")), std::set<std::string>{"CAPTIONS.TXT"});
  EXPECT_TRUE(handler.seen.empty());
}

TEST_F(FileReplace, AbandonedBeforeTheCloseItLeavesTheOldFileAndNothingElse) {
  WriteFile(path, "old\r\n");
  console.OpenTextReplace(3, path);
  console.WriteTextLine(3, "new");
  // Release gives up the file number without the replacing that Close does, so the line written
  // above is lost on purpose and the number is free again.
  console.Release(3);
  EXPECT_EQ(ReadFile(path), "old\r\n");
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"UPROF.DAT"});
  EXPECT_FALSE(console.IsOpen(3));
}

TEST_F(FileReplace, ANameThatCannotBeReplacedFailsAtTheOpeningAsTheOldFileWould) {
  struct Case {
    std::string name;
    std::string path;
    int error;
  };
  std::filesystem::create_directory(dir.File("FOLDER.DAT"));
  // Both errors must come from the opening, before a line is written. The first path exists but is
  // a folder (75), the second lies in a folder that is missing (76).
  const std::vector<Case> cases = {
      {"a folder in the file's place", dir.File("FOLDER.DAT"), 75},
      {"a folder that does not exist", dir.File("NODIR/UPROF.DAT"), 76},
  };
  for (const Case& c : cases) {
    // The handler is shared by all cases; without this the second round would count two errors and
    // fail the size check.
    handler.seen.clear();
    console.OpenTextReplace(3, c.path);
    EXPECT_FALSE(console.IsOpen(3)) << c.name;
    ASSERT_EQ(handler.seen.size(), 1u) << c.name;
    EXPECT_EQ(handler.seen[0].first, c.error) << c.name;
  }
  // A new file begun inside the folder, or beside it, before the refusal would show up in one of
  // these two checks.
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("FOLDER.DAT")));
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"FOLDER.DAT"});
}

TEST_F(FileReplace, AFileOrFolderRefusingWritesIsRefusedAndTheOldFileStays) {
  struct Case {
    std::string name;
    mode_t file_mode, folder_mode;
  };
  // The second case has a file whose owner may write it, in a folder that takes no new names. Mode
  // 0555 keeps the search bit, so the old file can still be reached, but neither a new file nor a
  // rename is possible there.
  const std::vector<Case> cases = {
      {"a read-only file", 0444, 0755},
      {"a folder that refuses writes", 0644, 0555},
  };
  const std::filesystem::path folder = dir.path() / "DATA";
  const std::string file = (folder / "UPROF.DAT").string();
  chmod(dir.path().c_str(), 0755);  // nobody may look in
  for (const Case& c : cases) {
    handler.seen.clear();
    std::filesystem::create_directory(folder);
    WriteFile(file, "old\r\n");
    chmod(file.c_str(), c.file_mode);
    chmod(folder.c_str(), c.folder_mode);
    // The folder is nobody's own: only the modes stand in the way.
    if (geteuid() == 0) {
      [[maybe_unused]] const int owned =
          chown(folder.c_str(), ActingAsNobody::kNobody, ActingAsNobody::kNobody);
    }
    {
      // The switch covers the opening only. The closing brace gives root back, so the checks and
      // the cleanup below run with the rights the test started with.
      ActingAsNobody nobody;
      ASSERT_TRUE(nobody.ok()) << "could not act as nobody";
      console.OpenTextReplace(3, file);
    }
    EXPECT_FALSE(console.IsOpen(3)) << c.name;
    // Each entry is an error and the line it was raised under; this test sets no line, hence the
    // 0. Comparing the whole list also shows that the refusal is reported once.
    EXPECT_EQ(handler.seen, (std::vector<std::pair<int, int>>{{75, 0}})) << c.name;
    EXPECT_EQ(ReadFile(file), "old\r\n") << c.name;
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"UPROF.DAT"}) << c.name;
    // Files cannot be deleted from a folder of mode 0555, so the write bit is given back first.
    // Removing the folder lets the next case start with fresh modes and a fresh owner.
    chmod(folder.c_str(), 0755);
    std::filesystem::remove_all(folder);
  }
}

TEST_F(FileReplace, TwoCopiesSavingAtOnceLeaveOneWholeFile) {
  // A second copy of the program, with its own file layer, saving between our lines.
  HeadlessBackend other_backend;
  Console other{other_backend};
  other.InstallErrorHandler(&handler);
  WriteFile(path, "old\r\n");
  console.OpenTextReplace(3, path);
  other.OpenTextReplace(3, path);
  console.WriteTextLine(3, "mine 1");
  other.WriteTextLine(3, "theirs 1");
  console.WriteTextLine(3, "mine 2");
  other.WriteTextLine(3, "theirs 2");
  // The later Close wins whole. After this one the file holds only the other copy's two lines, and
  // after console's it holds only console's. Lines from both in one file would mean that the two
  // shared a new file.
  other.Close(3);
  EXPECT_EQ(ReadFile(path), "theirs 1\r\ntheirs 2\r\n");
  console.Close(3);
  EXPECT_EQ(ReadFile(path), "mine 1\r\nmine 2\r\n");
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"UPROF.DAT"});
  EXPECT_TRUE(handler.seen.empty());
  other.InstallErrorHandler(nullptr);
}

TEST_F(FileReplace, AClosingRetriedAfterEachOfItsStepsFailedFinishesOnce) {
  struct Retrying : ErrorHandler {
    Recovery Handle(int error, int line) override {
      seen.emplace_back(error, line);
      // Retrying every error makes Close go on until it succeeds, so a fault that did not go away
      // would keep it here for good.
      return Recovery::kRetry;
    }
    std::vector<std::pair<int, int>> seen;
  } retrying;
  console.InstallErrorHandler(&retrying);
  WriteFile(path, "old\r\n");
  console.OpenTextReplace(3, path);
  console.WriteTextLine(3, "new");
  // One fault is set for each of three steps of the closing: syncing the file, renaming it and
  // syncing the folder.
  backend.Files().InjectFault(FileOp::kSync, 1, 72);
  backend.Files().InjectFault(FileOp::kRename, 1, 61);
  backend.Files().InjectFault(FileOp::kSyncFolder, 1, 71);
  console.Close(3);
  // Each error appears once and in step order, so a retry goes on from where the closing stopped.
  // This matters most for 71: by then the rename has used up the new file's own name and could not
  // be done a second time.
  EXPECT_EQ(retrying.seen, (std::vector<std::pair<int, int>>{{72, 0}, {61, 0}, {71, 0}}));
  EXPECT_EQ(ReadFile(path), "new\r\n");
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"UPROF.DAT"});
  EXPECT_FALSE(console.IsOpen(3));
}

// The new file is synced before anything puts it in place, and the folder after the rename.
TEST_F(FileReplace, TheNewFileIsSyncedThenNamedAndRenamedThenTheFolderSynced) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed new file" : "named new file");
    HeadlessBackend fresh;
    Console copy{fresh};
    copy.InstallErrorHandler(&handler);
    if (!unnamed) fresh.Files().DisableUnnamedFiles();
    WriteFile(path, "old\r\n");
    copy.OpenTextReplace(3, path);
    copy.WriteTextLine(3, "new");
    EXPECT_TRUE(fresh.Files().Journal().empty());
    copy.Close(3);
    const std::vector<FileEvent>& journal = fresh.Files().Journal();
    ASSERT_EQ(journal.size(), unnamed ? 4u : 3u);
    size_t at = 0;
    EXPECT_EQ(journal[at].kind, FileEvent::kSync);
    std::string staging = journal[at++].path;
    if (unnamed) {
      EXPECT_EQ(staging, "");  // no name yet: a kill now leaves nothing
      EXPECT_EQ(journal[at].kind, FileEvent::kLink);
      staging = journal[at++].to;
    }
    // One scheme of temporary names: ".UPROF.DAT." and six letters or digits.
    EXPECT_EQ(staging.rfind(dir.File(".UPROF.DAT."), 0), 0u) << staging;
    EXPECT_EQ(staging.size(), dir.File(".UPROF.DAT.").size() + 6) << staging;
    EXPECT_EQ(journal[at++], (FileEvent{FileEvent::kRename, staging, path}));
    EXPECT_EQ(journal[at++], (FileEvent{FileEvent::kSyncFolder, dir.path().string(), ""}));
    EXPECT_EQ(ReadFile(path), "new\r\n");
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"UPROF.DAT"});
    EXPECT_TRUE(handler.seen.empty());
    copy.InstallErrorHandler(nullptr);
  }
}

TEST_F(FileReplace, AnUnnamedNewFileLeavesNoNameBesideTheOldOneUntilItIsComplete) {
  WriteFile(path, "old\r\n");
  console.OpenTextReplace(3, path);
  console.WriteTextLine(3, "new");
  // A new file made under a name of its own would already stand here as a second entry.
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"UPROF.DAT"});
  console.Release(3);
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"UPROF.DAT"});
  EXPECT_EQ(ReadFile(path), "old\r\n");
}

// A failure after the unnamed file got its name, given up: the name goes with it.
TEST_F(FileReplace, AFailedRenameGivenUpRemovesTheNamedNewFile) {
  WriteFile(path, "old\r\n");
  console.OpenTextReplace(3, path);
  console.WriteTextLine(3, "new");
  backend.Files().InjectFault(FileOp::kRename, 1, 61);
  console.Close(3);  // skipped: let go
  // A single entry shows that the skipped error was not tried again, and that removing the new
  // file's name raised no error of its own.
  EXPECT_EQ(handler.seen, (std::vector<std::pair<int, int>>{{61, 0}}));
  EXPECT_EQ(ReadFile(path), "old\r\n");
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"UPROF.DAT"});
}

// What killed copies left beside UPROF.DAT: the next save removes this program's new files
// that nobody is at work on, and nothing else. A maker marks its file at work (a lock) before
// it writes to it: one that nobody holds and that has bytes is left over; an empty one may be
// one whose maker has not yet marked it, and goes once it is an hour old. The names of the
// earlier versions' new files are known too.
TEST_F(FileReplace, TheNextSaveRemovesOnlyTheNewFilesKilledCopiesLeft) {
  WriteFile(path, "old\r\n");
  const auto made = [&](const std::string& name, int age_seconds, const std::string& bytes) {
    const std::string file = dir.File(name);
    WriteFile(file, bytes);
    const timespec when[2] = {{time(nullptr) - age_seconds, 0}, {time(nullptr) - age_seconds, 0}};
    utimensat(AT_FDCWD, file.c_str(), when, 0);
  };
  constexpr int kTwoHours = 7200;
  const std::string left = "left\r\n";
  made(".UPROF.DAT.aB3xY9", 0, left);            // left by a kill: removed
  made(".UPROF.DAT.Empty1", 60, "");             // its maker may not have marked it yet
  made(".UPROF.DAT.Empty2", kTwoHours, "");      // an hour old: removed
  made(".UPROF.DAT.Held00", kTwoHours, left);    // held by a copy at work
  made("UPROF.DAT.aB3xY9", kTwoHours, left);     // an earlier version's, named from the start
  made("UPROF.DAT.Fresh1", 60, "");              // ... young and empty
  made("UPROF.DAT.new.Zq81Lm", 0, left);         // ... named just before its rename
  made("UPROF.DAT.new.Held11", 0, left);         // ... held by a copy at work
  made("UPROF.DAT.bak", kTwoHours, left);        // not this program's
  made(".UPROF.DAT.abcdefg", kTwoHours, left);   // seven letters: not this program's
  made("UNITDS.DAT.aB3xY9", kTwoHours, left);    // another file's name
  made(".UNITDS.DAT.aB3xY9", kTwoHours, left);   // another file's name
  made("UPROF.DAT.new.Zq81L", kTwoHours, left);  // five letters
  std::vector<int> held;
  for (const char* name : {".UPROF.DAT.Held00", "UPROF.DAT.new.Held11"}) {
    const int fd = open(dir.File(name).c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
    held.push_back(fd);
  }
  console.OpenTextReplace(3, path);
  console.WriteTextLine(3, "new");
  console.Close(3);
  for (int fd : held) close(fd);
  EXPECT_EQ(NamesIn(dir.path()),
            (std::set<std::string>{"UPROF.DAT", ".UPROF.DAT.Empty1", ".UPROF.DAT.Held00",
                                   "UPROF.DAT.Fresh1", "UPROF.DAT.new.Held11", "UPROF.DAT.bak",
                                   ".UPROF.DAT.abcdefg", "UNITDS.DAT.aB3xY9", ".UNITDS.DAT.aB3xY9",
                                   "UPROF.DAT.new.Zq81L"}));
  EXPECT_EQ(ReadFile(path), "new\r\n");
  EXPECT_TRUE(handler.seen.empty());
}

}  // namespace
}  // namespace unitprof
