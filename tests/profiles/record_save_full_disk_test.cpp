// A record save that meets a full disk part-way through its write: the record file is left
// as it was when the save is given up with Esc, and the retry after a key, once there is
// room again, writes the record whole. A full disk at the history's append, before the
// record, writes neither until there is room.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "profiles/profile_history.h"
#include "profiles/review_suite.h"
#include "support/file_size_limit.h"
#include "support/read_only_folder.h"

namespace unitprof {
namespace {

using namespace testing;

// Sixteen units: record 16 starts 181 bytes before the end of the file's first 4096 bytes,
// so a full disk takes its write part-way through.
std::vector<SuiteUnit> SixteenUnits() {
  std::vector<SuiteUnit> units = kSuiteUnits;
  for (int n = 8; n <= 16; ++n) units.push_back({"U" + std::to_string(n), "", "", "", "", "", ""});
  return units;
}

const std::string kDiskFullMessage = "Disk is full, press any key to continue.";

// How the disk is filled and made free again.
struct FullDisk {
  std::function<void()> fill;
  std::function<void()> free;
};

// F10 on unit 16 of a file of 15 records, with the disk full: Esc at the message; then F10
// once more, room made while the message stands, and a key.
void SaveOnAFullDisk(ReviewSuite& suite, const FullDisk& disk) {
  std::vector<ProfileRecord> records;
  for (int n = 1; n <= 15; ++n)
    records.push_back(TaggedProfile(suite.context.UnitNumbers[n], "old"));
  suite.WriteProfiles(records);
  const std::string before = suite.Profiles();
  // A history with room in its last page, so that its append goes through and the record's
  // write is the one the full disk takes part-way.
  HistoryEntry earlier;
  ProfileSaveEntry("", EncodeProfile(TaggedProfile("U2", "old")), "U2", 2, {}, earlier);
  WriteFile(suite.DataFile("UNITHIST.DAT"), EncodeHistoryLine(earlier));
  const std::vector<std::string> save = {"1", "U", "1", "6", kEnterKey, "n", "e", "w", kF10};
  int messages = 0;
  std::string after_esc;
  suite.backend.on_wait = [&](const ScreenBuffer& screen) {
    if (screen.RowText(25) == BottomRowWith(10, kDiskFullMessage)) {
      if (++messages == 2) disk.free();
    } else if (messages == 1 && after_esc.empty() && ShowsTheMenu(screen)) {
      after_esc = suite.Profiles();
    }
  };
  disk.fill();
  suite.backend.Script(save);
  suite.backend.Script({kEscKey});
  suite.backend.Script(save);
  suite.backend.Script({"k"});
  suite.Run();
  EXPECT_EQ(messages, 2);
  // Given up: the file as it was, not 4096 bytes with part of the record.
  EXPECT_EQ(after_esc, before) << after_esc.size() << " bytes";
  // The retry wrote the record whole.
  ProfileRecord saved = BlankProfile("U16");
  saved.Field(1) = "new";
  EXPECT_EQ(suite.Profiles(), before + EncodeProfile(saved));
  EXPECT_TRUE(ShowsTheMenu(suite.LastScreen())) << suite.LastScreen().TextDump();
}

// The captions of the suite, written into another data folder.
void MoveSuiteTo(ReviewSuite& suite, const std::string& folder) {
  const std::string captions = ReadFile(suite.DataFile("UPROF.DAT"));
  suite.context.DataPath = folder + "/";
  WriteFile(suite.DataFile("UPROF.DAT"), captions);
}

TEST(RecordSaveFullDisk, OnAFullTmpfsTheFileStaysAsItWasAndTheRetryWritesTheRecordWhole) {
  ReadOnlyFolder folder;  // a small tmpfs of its own
  UNITPROF_NEEDS_MOUNTED(folder);
  ReviewSuite suite(SixteenUnits());
  MoveSuiteTo(suite, folder.path());
  const std::string filler = folder.File("FILLER");
  SaveOnAFullDisk(suite, {[&] {
                            std::ofstream out(filler, std::ios::binary);
                            const std::string block(65536, 'f');
                            while (out.write(block.data(), block.size())) {
                            }
                          },
                          [&] { std::filesystem::remove(filler); }});
}

TEST(RecordSaveFullDisk, AFullTmpfsAtTheHistorysAppendLeavesTheRecordAndAKeySavesBoth) {
  ReadOnlyFolder folder;  // a small tmpfs of its own
  UNITPROF_NEEDS_MOUNTED(folder);
  ReviewSuite suite;
  MoveSuiteTo(suite, folder.path());
  suite.WriteProfiles({TaggedProfile("A101", "old")});
  const std::string before = suite.Profiles();
  // Full to the last page: the record's place is there already, the history's is not.
  const std::string filler = folder.File("FILLER");
  {
    std::ofstream out(filler, std::ios::binary);
    const std::string block(4096, 'f');
    while (out.write(block.data(), block.size())) {
    }
  }
  int messages = 0;
  std::string at_message, history_at_message;
  suite.backend.on_wait = [&](const ScreenBuffer& screen) {
    if (screen.RowText(25) != BottomRowWith(10, kDiskFullMessage)) return;
    if (++messages == 1) {
      at_message = suite.Profiles();
      history_at_message = ReadFile(suite.DataFile("UNITHIST.DAT"));
      std::filesystem::remove(filler);
    }
  };
  suite.backend.Script({"1", "A", "1", "0", "1", kEnterKey, kCtrlEnd, "n", "e", "w", kF10});
  suite.backend.Script({"k"});
  suite.Run();
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(at_message, before);
  EXPECT_EQ(history_at_message, "");  // nothing of the line stays
  ProfileRecord saved = TaggedProfile("A101", "old");
  saved.Field(1) = "new";
  EXPECT_EQ(suite.Profiles(), EncodeProfile(saved));
  const std::string history = ReadFile(suite.DataFile("UNITHIST.DAT"));
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
  EXPECT_NE(history.find("\"before\":\"old 1\",\"after\":\"new\""), std::string::npos) << history;
  EXPECT_TRUE(ShowsTheMenu(suite.LastScreen())) << suite.LastScreen().TextDump();
}

// The same with the file's size limit of the process (RLIMIT_FSIZE), which any user can set:
// a write past it is cut short and the next one refused (EFBIG).
TEST(RecordSaveFullDisk, AtTheProcesssFileSizeLimitTheFileStaysAsItWasToo) {
  ReviewSuite suite(SixteenUnits());
  std::optional<FileSizeLimit> limit;
  SaveOnAFullDisk(suite, {[&] { limit.emplace(4000); }, [&] { limit.reset(); }});
}

}  // namespace
}  // namespace unitprof
