// The record file shared by several copies: the lock of a record update and of the file's
// end, the check that the open file is still the one at its name, and the sync on closing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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

constexpr long kEndLockOffset = 1L << 62;

// Whether another copy (a descriptor of its own) could lock `length` bytes at `offset` now.
bool FreeForAnotherCopy(const std::string& path, long offset, long length) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = length;
  EXPECT_EQ(fcntl(fd, F_OFD_GETLK, &lock), 0);
  close(fd);
  return lock.l_type == F_UNLCK;
}

struct RecordFile : ::testing::Test {
  TempDir dir;
  HeadlessBackend backend;
  Console console{backend};
  SkippingHandler handler;
  std::string path = dir.File("UNITDS.DAT");
  void SetUp() override {
    console.InstallErrorHandler(&handler);
    WriteFile(path, std::string(2 * 261, 'o'));
    console.OpenRecordFile(4, path, 261);
  }
  void TearDown() override { console.InstallErrorHandler(nullptr); }
};

TEST_F(RecordFile, AnUpdateHoldsItsRecordAndTheFileEndOnlyWhileItGrowsTheFile) {
  struct Case {
    int n;
    bool grows;
  };
  for (const Case c : {Case{2, false}, Case{5, true}}) {
    SCOPED_TRACE("record " + std::to_string(c.n));
    const long offset = (c.n - 1) * 261L;
    bool asked = false;
    const bool written =
        console.UpdateRecord(4, c.n, [&](const std::string& stored, std::string& record) {
          asked = true;
          EXPECT_EQ(stored.size(), c.grows ? 0u : 261u);
          EXPECT_FALSE(FreeForAnotherCopy(path, offset, 261));
          EXPECT_TRUE(FreeForAnotherCopy(path, offset + 261, 261));
          EXPECT_TRUE(FreeForAnotherCopy(path, 0, 261));
          EXPECT_EQ(FreeForAnotherCopy(path, kEndLockOffset, 1), !c.grows);
          record = std::string(261, 'n');
          return true;
        });
    EXPECT_TRUE(asked);
    EXPECT_TRUE(written);
    // Let go once written.
    EXPECT_TRUE(FreeForAnotherCopy(path, offset, 261));
    EXPECT_TRUE(FreeForAnotherCopy(path, kEndLockOffset, 1));
    EXPECT_EQ(ReadFile(path).substr(offset, 261), std::string(261, 'n'));
  }
  EXPECT_EQ(ReadFile(path).size(), 5u * 261);
  EXPECT_TRUE(handler.seen.empty());
}

TEST_F(RecordFile, AnUpdateThatWritesNothingOrFailsLetsTheLockGo) {
  EXPECT_FALSE(console.UpdateRecord(4, 1, [](const std::string&, std::string&) { return false; }));
  EXPECT_TRUE(FreeForAnotherCopy(path, 0, 261));
  EXPECT_EQ(ReadFile(path), std::string(2 * 261, 'o'));

  // A failed write is raised with the lock let go, and the update runs again from the reading.
  struct Retrying : ErrorHandler {
    Recovery Handle(int error, int) override {
      errors.push_back(error);
      EXPECT_TRUE(FreeForAnotherCopy(path, 0, 261));
      return Recovery::kRetry;
    }
    std::string path;
    std::vector<int> errors;
  } retrying;
  retrying.path = path;
  console.InstallErrorHandler(&retrying);
  backend.Files().InjectFault(FileOp::kWrite, 1, 61);
  backend.Files().InjectFault(FileOp::kLock, 2, 71);
  int readings = 0;
  EXPECT_TRUE(console.UpdateRecord(4, 1, [&](const std::string&, std::string& record) {
    ++readings;
    record = "new";
    return true;
  }));
  EXPECT_EQ(retrying.errors, (std::vector<int>{61, 71}));
  EXPECT_EQ(readings, 2);
  EXPECT_EQ(ReadFile(path).substr(0, 261), "new" + std::string(258, ' '));
}

TEST_F(RecordFile, TheOpenFileIsKnownReplacedWhenAnotherTakesItsNameOrItIsRemoved) {
  EXPECT_FALSE(console.IsReplaced(4));
  // Written through another name (a link) it is the same file.
  std::filesystem::create_symlink(path, dir.File("LINKED.DAT"));
  console.Close(4);
  console.OpenRecordFile(4, dir.File("LINKED.DAT"), 261);
  EXPECT_FALSE(console.IsReplaced(4));
  console.Close(4);
  console.OpenRecordFile(4, path, 261);

  WriteFile(path + ".restored", "restored");
  std::filesystem::rename(path + ".restored", path);
  EXPECT_TRUE(console.IsReplaced(4));
  console.Close(4);
  console.OpenRecordFile(4, path, 261);
  EXPECT_FALSE(console.IsReplaced(4));
  std::filesystem::remove(path);
  EXPECT_TRUE(console.IsReplaced(4));
  EXPECT_FALSE(console.IsReplaced(3));  // not open
}

TEST_F(RecordFile, ClosingAfterAWriteSyncsTheFile) {
  console.Close(4);
  EXPECT_TRUE(backend.Files().Journal().empty());  // nothing written, nothing to sync
  console.OpenRecordFile(4, path, 261);
  console.PutRecord(4, 1, "new");
  console.Close(4);
  EXPECT_EQ(backend.Files().Journal(), (std::vector<FileEvent>{{FileEvent::kSync, path, ""}}));
}

}  // namespace
}  // namespace unitprof
