// The record file shared by several copies: the lock of a record update and of the file's
// end, held by an object that lets it go on every way out, the save synced before it is let
// go, a failed write or sync put back, the wait for another copy's lock, the captions' lock,
// the check that the open file is still the one at its name, and the sync on closing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame/console.h"
#include "frame/files.h"
#include "frame/headless_backend.h"
#include "support/lock_holder.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::FreeForAnotherCopy;
using testing::LockHolder;
using testing::ReadFile;
using testing::SkippingHandler;
using testing::TempDir;
using testing::WriteFile;

constexpr long kEndLockOffset = 1L << 62;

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
    const Console::UpdateResult result =
        console.UpdateRecord(4, c.n, [&](Console::LockedRecord& record) {
          asked = true;
          EXPECT_EQ(record.Stored().size(), c.grows ? 0u : 261u);
          EXPECT_FALSE(FreeForAnotherCopy(path, offset, 261));
          EXPECT_TRUE(FreeForAnotherCopy(path, offset + 261, 261));
          EXPECT_TRUE(FreeForAnotherCopy(path, 0, 261));
          EXPECT_EQ(FreeForAnotherCopy(path, kEndLockOffset, 1), !c.grows);
          return record.Write(std::string(261, 'n'));
        });
    EXPECT_TRUE(asked);
    EXPECT_EQ(result, Console::UpdateResult::kWritten);
    // Let go once written.
    EXPECT_TRUE(FreeForAnotherCopy(path, offset, 261));
    EXPECT_TRUE(FreeForAnotherCopy(path, kEndLockOffset, 1));
    EXPECT_EQ(ReadFile(path).substr(offset, 261), std::string(261, 'n'));
  }
  EXPECT_EQ(ReadFile(path).size(), 5u * 261);
  EXPECT_TRUE(handler.seen.empty());
}

TEST_F(RecordFile, AnUpdateThatWritesNothingOrFailsLetsTheLockGo) {
  EXPECT_EQ(console.UpdateRecord(4, 1, [](Console::LockedRecord&) { return 0; }),
            Console::UpdateResult::kNotWritten);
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
  EXPECT_EQ(console.UpdateRecord(4, 1,
                                 [&](Console::LockedRecord& record) {
                                   ++readings;
                                   return record.Write("new");
                                 }),
            Console::UpdateResult::kWritten);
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

// Retries every error, noting it and whether another copy could take record 1 meanwhile.
struct NotingRetries : ErrorHandler {
  explicit NotingRetries(std::string file, Recovery answer = Recovery::kRetry)
      : path(std::move(file)), recovery(answer) {}
  Recovery Handle(int error, int) override {
    errors.push_back(error);
    record_free.push_back(FreeForAnotherCopy(path, 0, 261));
    bytes.push_back(ReadFile(path));
    return errors.size() == 1 ? recovery : Recovery::kRetry;
  }
  std::string path;
  Recovery recovery;
  std::vector<int> errors;
  std::vector<bool> record_free;
  std::vector<std::string> bytes;
};

TEST_F(RecordFile, TheWriteIsSyncedBeforeTheLockIsLetGo) {
  std::vector<FileEvent> journal_at_write;
  const auto result = console.UpdateRecord(4, 2, [&](Console::LockedRecord& record) {
    const int error = record.Write("new");
    journal_at_write = backend.Files().Journal();
    EXPECT_FALSE(FreeForAnotherCopy(path, 261, 261));
    return error;
  });
  EXPECT_EQ(result, Console::UpdateResult::kWritten);
  EXPECT_EQ(journal_at_write, (std::vector<FileEvent>{{FileEvent::kSync, path, ""}}));
  // The close that follows has nothing left to sync.
  console.Close(4);
  EXPECT_EQ(backend.Files().Journal().size(), 1u);
}

// A sync that fails: the record is put back as it was (the file cut back when the write made
// it longer) before the lock is let go, so that a save given up at the disk message leaves the
// record as it was, and a retry writes it whole.
TEST_F(RecordFile, AFailedSyncPutsTheRecordBackBeforeTheLockGoes) {
  const std::string before = ReadFile(path);
  for (const int n : {1, 3}) {
    for (const Recovery answer : {Recovery::kRetry, Recovery::kGiveUp}) {
      SCOPED_TRACE("record " + std::to_string(n) +
                   (answer == Recovery::kRetry ? ", retried" : ", given up"));
      WriteFile(path, before);
      NotingRetries trap(path, answer);
      console.InstallErrorHandler(&trap);
      backend.Files().InjectFault(FileOp::kSync, 1, 72);
      bool unwound = false;
      try {
        console.UpdateRecord(4, n, [&](Console::LockedRecord& record) {
          return record.Write(std::string(261, 'n'));
        });
      } catch (const GivenUp&) {
        unwound = true;
      }
      EXPECT_EQ(trap.errors, (std::vector<int>{72}));
      EXPECT_EQ(trap.record_free, (std::vector<bool>{true}));
      EXPECT_EQ(trap.bytes, (std::vector<std::string>{before}));
      EXPECT_EQ(unwound, answer == Recovery::kGiveUp);
      std::string expected = before;
      if (answer == Recovery::kRetry) {
        expected.resize(std::max(expected.size(), static_cast<size_t>(n) * 261), '\0');
        expected.replace(static_cast<size_t>(n - 1) * 261, 261, std::string(261, 'n'));
      }
      EXPECT_EQ(ReadFile(path), expected);
      EXPECT_TRUE(FreeForAnotherCopy(path, 0, 1L << 40));
    }
  }
}

// The putting back fails too: the record stays locked while the disk message stands, so that
// no other copy reads it half put back, and it is put back before anything else, also when
// the save is given up.
TEST_F(RecordFile, ARecordThatCouldNotBePutBackStaysLockedUntilItIs) {
  const std::string before = ReadFile(path);
  for (const Recovery answer : {Recovery::kRetry, Recovery::kGiveUp}) {
    SCOPED_TRACE(answer == Recovery::kRetry ? "retried" : "given up");
    WriteFile(path, before);
    NotingRetries trap(path, answer);
    console.InstallErrorHandler(&trap);
    backend.Files().InjectFault(FileOp::kSync, 1, 72);
    backend.Files().InjectFault(FileOp::kRestore, 1, 72);
    int writes = 0;
    try {
      console.UpdateRecord(4, 1, [&](Console::LockedRecord& record) {
        ++writes;
        return record.Write(std::string(261, 'n'));
      });
    } catch (const GivenUp&) {
    }
    ASSERT_EQ(trap.errors.size(), 1u);
    EXPECT_EQ(trap.record_free, (std::vector<bool>{false}));
    EXPECT_EQ(ReadFile(path),
              answer == Recovery::kRetry ? std::string(261, 'n') + before.substr(261) : before);
    EXPECT_EQ(writes, answer == Recovery::kRetry ? 2 : 1);
    EXPECT_TRUE(FreeForAnotherCopy(path, 0, 261));
  }
}

TEST_F(RecordFile, TheLockIsLetGoWhenTheUpdateThrows) {
  struct Thrown {};
  EXPECT_THROW(console.UpdateRecord(4, 5,
                                    [&](Console::LockedRecord&) -> int {
                                      EXPECT_FALSE(FreeForAnotherCopy(path, 4 * 261, 261));
                                      throw Thrown{};
                                    }),
               Thrown);
  EXPECT_TRUE(FreeForAnotherCopy(path, 4 * 261, 261));
  EXPECT_TRUE(FreeForAnotherCopy(path, kEndLockOffset, 1));
}

// A wait that notes how it is asked and gives up after a number of looks.
struct CountingWait : LockWait {
  explicit CountingWait(int give_up_after) : looks_left(give_up_after) {}
  bool KeepWaiting(int waited_ms) override {
    waited.push_back(waited_ms);
    if (on_look) on_look();
    return --looks_left > 0;
  }
  void Ended() override { ++ended; }
  int looks_left;
  int ended = 0;
  std::vector<int> waited;
  std::function<void()> on_look;
};

TEST_F(RecordFile, ALockAnotherCopyHoldsIsWaitedForAskingTheWaitAndCanBeGivenUp) {
  for (const long offset : {0L, kEndLockOffset}) {
    SCOPED_TRACE(offset == 0 ? "the record" : "the file's end");
    LockHolder other(path, offset, offset == 0 ? 261 : 1);
    ASSERT_TRUE(other.ok());
    CountingWait wait(5);
    bool asked = false;
    const int n = offset == 0 ? 1 : 7;  // record 7 grows the file: the end is needed
    const auto result = console.UpdateRecord(
        4, n,
        [&](Console::LockedRecord&) {
          asked = true;
          return 0;
        },
        &wait);
    EXPECT_EQ(result, Console::UpdateResult::kGivenUp);
    EXPECT_FALSE(asked);
    EXPECT_EQ(wait.waited.size(), 5u);
    EXPECT_TRUE(std::is_sorted(wait.waited.begin(), wait.waited.end()));
    EXPECT_EQ(wait.ended, 1);
    // Nothing of this copy's is held after: neither the record of a write that would have
    // grown the file nor the end of one that would not.
    if (offset == 0) {
      EXPECT_TRUE(FreeForAnotherCopy(path, kEndLockOffset, 1));
    } else {
      EXPECT_TRUE(FreeForAnotherCopy(path, (n - 1) * 261L, 261));
    }
  }
  EXPECT_EQ(ReadFile(path), std::string(2 * 261, 'o'));
}

TEST_F(RecordFile, AWaitedLockLetGoIsTakenAndTheUpdateRuns) {
  LockHolder other(path, 0, 261);
  ASSERT_TRUE(other.ok());
  CountingWait wait(1000);
  wait.on_look = [&] {
    if (wait.waited.size() == 3) other.Release();
  };
  const auto result = console.UpdateRecord(
      4, 1, [&](Console::LockedRecord& record) { return record.Write("new"); }, &wait);
  EXPECT_EQ(result, Console::UpdateResult::kWritten);
  EXPECT_EQ(wait.waited.size(), 3u);
  EXPECT_EQ(wait.ended, 1);
  EXPECT_EQ(ReadFile(path).substr(0, 261), "new" + std::string(258, ' '));
}

TEST_F(RecordFile, TheCaptionsLockIsWaitedForAndFollowsAFilePutInPlaceMeanwhile) {
  const std::string captions = dir.File("UPROF.DAT");
  WriteFile(captions, "old\r\n");
  LockHolder other(captions, 0, 0);
  ASSERT_TRUE(other.ok());
  {
    CountingWait wait(3);
    ReplaceLock lock;
    EXPECT_FALSE(console.LockReplacedFile(captions, lock, &wait));
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(wait.waited.size(), 3u);
    EXPECT_EQ(wait.ended, 1);
  }
  // The other copy puts its new file in place and lets go: the one locked is the new one.
  CountingWait wait(1000);
  wait.on_look = [&] {
    if (wait.waited.size() != 2) return;
    WriteFile(captions + ".other", "theirs\r\n");
    std::filesystem::rename(captions + ".other", captions);
    other.Release();
  };
  ReplaceLock lock;
  EXPECT_TRUE(console.LockReplacedFile(captions, lock, &wait));
  EXPECT_TRUE(lock.Held());
  EXPECT_FALSE(FreeForAnotherCopy(captions, 0, 0));
  lock.Release();
  EXPECT_TRUE(FreeForAnotherCopy(captions, 0, 0));
  // No file yet: nothing to lock, and no error.
  ReplaceLock none;
  EXPECT_TRUE(console.LockReplacedFile(dir.File("NEW.DAT"), none, &wait));
  EXPECT_FALSE(none.Held());
  EXPECT_TRUE(handler.seen.empty());
}

// A close that fails is said: here a descriptor already closed behind the file layer's back.
TEST_F(RecordFile, AFailedCloseIsAnError) {
  FileSystem files;
  OpenFile file;
  ASSERT_EQ(files.Open(path, FileMode::kRecords, file), 0);
  close(file.fd);
  EXPECT_EQ(files.Close(file), 52);
  EXPECT_EQ(file.fd, -1);
  EXPECT_EQ(files.Close(file), 0);  // nothing left to close
}

}  // namespace
}  // namespace unitprof
