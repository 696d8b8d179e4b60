// The write loops that no save or print run reaches here, meeting a write that takes nothing
// and says nothing: the one write-whole routine at the file position (the terminal's output, a
// text file written line by line) and the commands' standard output. Each ends on it as on an
// error, and says so, instead of going round for good.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "frame/files.h"
#include "frame/run_error.h"
#include "suite_reading.h"
#include "support/call_faults.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using namespace testing;

constexpr int kUntilMended = 1000;

TEST(WriteLoopFaults, TheWriteWholeRoutineEndsOnAWriteThatTakesNothing) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  {
    CallFault armed(FaultyCall::kWrite, FdOfPipe(), 0, kUntilMended);
    EXPECT_EQ(WriteWhole(pipe_fds[1], "the screen's bytes"), EIO);
    EXPECT_EQ(armed.Hits(), 1);
  }
  EXPECT_EQ(WriteWhole(pipe_fds[1], "the screen's bytes"), 0);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

TEST(WriteLoopFaults, ATextFileWrittenLineByLineIsTheDiskMessagesErrorAndTheRetryWritesTheLine) {
  TempDir folder;
  const std::string path = folder.File("NOTES.TXT");
  FileSystem files;
  OpenFile file;
  ASSERT_EQ(files.Open(path, FileMode::kTextOutput, file), 0);
  {
    CallFault armed(FaultyCall::kWrite, FdOfFile(path), 0, kUntilMended);
    EXPECT_EQ(files.Write(file, "a line\r\n"), kDiskMediaError);
    EXPECT_EQ(ReadFile(path), "");
  }
  EXPECT_EQ(files.Write(file, "a line\r\n"), 0);
  EXPECT_EQ(files.Close(file), 0);
  EXPECT_EQ(ReadFile(path), "a line\r\n");
}

TEST(WriteLoopFaults, ACommandsStandardOutputThatTakesNothingIsAFailureInWords) {
  CallFault armed(
      FaultyCall::kWrite, [](int fd) { return fd == STDOUT_FILENO; }, 0, kUntilMended);
  ::testing::internal::CaptureStderr();
  const bool written = WriteStandardOutput("unitprof-export", "A101,Okafor\n");
  const std::string said = ::testing::internal::GetCapturedStderr();
  armed.Disarm();
  EXPECT_FALSE(written);
  EXPECT_EQ(armed.Hits(), 1);
  EXPECT_EQ(said, "unitprof-export: standard output could not be written: " +
                      WriteFailureWords(EIO) + "\n");
}

}  // namespace
}  // namespace unitprof
