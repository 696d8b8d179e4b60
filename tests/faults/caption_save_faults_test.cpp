// The caption save (choice 3, F10) meeting a call that fails as a failing disk makes it fail:
// the lock of UPROF.DAT or of its new file refused, the new file's mode not set, a write that
// takes nothing, flags that cannot be set. The user gets the disk message, never a save told
// as made; UPROF.DAT stays the old file, its mode kept, with no new file beside it; a key, once
// the fault is gone, saves the new captions with the old file's mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "profiles/review_suite.h"
#include "support/call_faults.h"

namespace unitprof {
namespace {

using namespace testing;

const std::string kMediaErrorMessage = "Disk media error, press any key to continue.";
constexpr int kUntilMended = 1000;
// Not what a new file gets under the usual umask: a mode that is not set again shows.
constexpr mode_t kCaptionsMode = 0666;

struct CaptionFault {
  const char* name;
  FaultyCall call;
  std::function<FdFilter(const std::string& captions)> on;
  int error;
  bool unnamed_files = true;  // false: as on a file system without unnamed files
};

const CaptionFault kCaptionFaults[] = {
    {"the lock of UPROF.DAT", FaultyCall::kLock, FdOfFile, EIO},
    {"the lock marking the unnamed new file at work", FaultyCall::kLock, FdOfNewFileFor, EIO},
    {"the mode of the unnamed new file", FaultyCall::kChmod, FdOfNewFileFor, EIO},
    {"the lock marking the named new file at work", FaultyCall::kLock, FdOfNewFileFor, EIO, false},
    {"the mode of the named new file", FaultyCall::kChmod, FdOfNewFileFor, EIO, false},
    {"a write of the new file that takes nothing", FaultyCall::kWrite, FdOfNewFileFor, 0},
    {"the flags of UPROF.DAT opened to read what it holds", FaultyCall::kSetFlags, FdOfFile, EIO},
};

// The names in `folder` but the history of saves, which the save adds.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  names.erase("UNITHIST.DAT");
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(CaptionSaveFaults, TheDiskMessageShowsTheOldFileStandsAloneAndAKeySaves) {
  for (const CaptionFault& fault : kCaptionFaults) {
    SCOPED_TRACE(fault.name);
    ReviewSuite suite;
    if (!fault.unnamed_files) suite.backend.Files().DisableUnnamedFiles();
    const std::string captions = suite.DataFile("UPROF.DAT");
    chmod(captions.c_str(), kCaptionsMode);
    const std::string before = ReadFile(captions);
    std::string after = "Keys held\r\n";
    for (int i = 2; i <= 7; ++i) after += kCaptions[i] + "\r\n";
    suite.WriteProfiles({});  // the record file the program would make at its start
    const std::set<std::string> names = NamesIn(suite.context.DataPath);

    std::optional<CallFault> armed;
    suite.backend.on_f10 = [&] {
      armed.emplace(fault.call, fault.on(captions), fault.error, kUntilMended);
    };
    int messages = 0;
    std::string at_message;
    mode_t mode_at_message = 0;
    std::set<std::string> names_at_message;
    suite.backend.on_wait = [&](const ScreenBuffer& screen) {
      if (screen.RowText(25) != BottomRowWith(10, kMediaErrorMessage)) return;
      ++messages;
      at_message = ReadFile(captions);
      mode_at_message = ModeOf(captions);
      names_at_message = NamesIn(suite.context.DataPath);
      armed->Disarm();
    };
    suite.backend.Script({"3", kCtrlEnd});
    suite.backend.ScriptText("Keys held");
    suite.backend.Script({kF10, "k"});
    suite.Run();

    ASSERT_TRUE(armed.has_value());
    EXPECT_GE(armed->Hits(), 1);
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(at_message, before);
    EXPECT_EQ(mode_at_message, kCaptionsMode);
    EXPECT_EQ(names_at_message, names);
    EXPECT_EQ(ReadFile(captions), after);
    EXPECT_EQ(ModeOf(captions), kCaptionsMode);
    EXPECT_EQ(NamesIn(suite.context.DataPath), names);
    EXPECT_EQ(suite.program.FieldLabels[1], "Keys held");
    EXPECT_TRUE(ShowsTheMenu(suite.LastScreen())) << suite.LastScreen().TextDump();
  }
}

}  // namespace
}  // namespace unitprof
