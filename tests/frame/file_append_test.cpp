// Lines appended to the history of saves: created on the first, synced every time, a torn
// last line cut off under the lock, an append that fails part-way cut back off, and several
// processes appending at once without a line lost or mixed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frame/files.h"
#include "frame/run_error.h"
#include "support/file_size_limit.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(AppendLine, CreatesTheFileAndSyncsItAndItsFolderThenAppendsAndSyncs) {
  TempDir dir;
  const std::string path = dir.File("UNITHIST.DAT");
  FileSystem files;
  files.KeepJournal();
  ASSERT_EQ(files.AppendLine(path, "{\"a\":1}\n"), 0);
  ASSERT_EQ(files.AppendLine(path, "{\"b\":2}\n"), 0);
  EXPECT_EQ(ReadFile(path), "{\"a\":1}\n{\"b\":2}\n");
  const std::vector<FileEvent> expected = {{FileEvent::kSync, path, ""},
                                           {FileEvent::kSyncFolder, dir.path().string(), ""},
                                           {FileEvent::kSync, path, ""}};
  EXPECT_EQ(files.Journal(), expected);
}

TEST(AppendLine, CutsOffATornLastLineFirst) {
  TempDir dir;
  const std::string path = dir.File("UNITHIST.DAT");
  const struct {
    std::string before;
    std::string kept;
  } cases[] = {
      {"one\n{\"time\":\"20", "one\n"},
      {"{\"cut", ""},
      {"one\ntwo\n", "one\ntwo\n"},
      {"one\n" + std::string(200000, 'x'), "one\n"},  // a torn line longer than a read
  };
  for (const auto& c : cases) {
    WriteFile(path, c.before);
    FileSystem files;
    ASSERT_EQ(files.AppendLine(path, "new\n"), 0);
    EXPECT_EQ(ReadFile(path), c.kept + "new\n") << c.before.substr(0, 20);
  }
}

TEST(AppendLine, AnAppendCutShortIsCutBackOffAndFailsAsAFullDisk) {
  TempDir dir;
  const std::string path = dir.File("UNITHIST.DAT");
  WriteFile(path, "one\n");
  int error = 0;
  {
    testing::FileSizeLimit limit(100);
    FileSystem files;
    error = files.AppendLine(path, std::string(200, 'x') + "\n");
  }
  EXPECT_EQ(error, kDiskFull);
  EXPECT_EQ(ReadFile(path), "one\n");
}

TEST(AppendLine, RefusesWhatIsNoRegularFileAndATestCanMakeItFail) {
  TempDir dir;
  FileSystem files;
  EXPECT_EQ(files.AppendLine(dir.path().string(), "x\n"), kPathFileAccess);
  ASSERT_EQ(mkfifo(dir.File("FIFO").c_str(), 0600), 0);
  EXPECT_EQ(files.AppendLine(dir.File("FIFO"), "x\n"), kPathFileAccess);
  EXPECT_EQ(files.AppendLine(dir.File("NO/SUCH.DAT"), "x\n"), kPathNotFound);
  files.InjectFault(FileOp::kAppend, 1, kDiskMediaError);
  EXPECT_EQ(files.AppendLine(dir.File("H.DAT"), "x\n"), kDiskMediaError);
  EXPECT_EQ(ReadFile(dir.File("H.DAT")), "");
  EXPECT_EQ(files.AppendLine(dir.File("H.DAT"), "x\n"), 0);
}

TEST(AppendLine, ProcessesAppendingAtOnceLoseAndMixNoLine) {
  TempDir dir;
  const std::string path = dir.File("UNITHIST.DAT");
  constexpr int kProcesses = 4;
  constexpr int kLines = 300;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    if (pid == 0) {
      FileSystem files;
      // Lines of several pieces of the file system's pages, so that a mix would show.
      for (int i = 0; i < kLines; ++i) {
        const std::string body(1000 + 700 * p, static_cast<char>('a' + p));
        if (files.AppendLine(
                path, std::to_string(p) + " " + std::to_string(i) + " " + body + "\n") != 0) {
          _exit(1);
        }
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream lines(ReadFile(path));
  std::map<int, int> next;  // each process's lines come in its order
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    int p = -1, i = -1;
    char body[8] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %1s", &p, &i, body), 3) << line.substr(0, 40);
    ASSERT_EQ(line, std::to_string(p) + " " + std::to_string(i) + " " +
                        std::string(1000 + 700 * p, static_cast<char>('a' + p)));
    EXPECT_EQ(i, next[p]++);
    ++count;
  }
  EXPECT_EQ(count, kProcesses * kLines);
}

}  // namespace
}  // namespace unitprof
