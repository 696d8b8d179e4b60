// The program's own files against odd input: something else in a data file's place, a
// runaway captions line, a read-only data folder, and Esc at the disk message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/error_trap.h"
#include "frame/files.h"
#include "frame/keys.h"
#include "profiles/field_labels.h"
#include "profiles/profile_file.h"
#include "profiles/profile_record.h"
#include "program_run.h"
#include "support/read_only_folder.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

namespace fs = std::filesystem;
using testing::BottomRowWith;
using testing::DiskCase;
using testing::kDiskCases;
using testing::ProgramRun;
using testing::ReadFile;
using testing::ReadOnlyFolder;
using testing::SevenCaptions;
using testing::ShowsTheMenu;
using testing::WriteFile;

const std::string kEsc(1, kEscape);

std::string DiskMessageRow(const std::string& text) {
  return BottomRowWith(10, text + ", press any key to continue.");
}

// Something other than a regular file where a data file should be.

struct OddFile {
  const char* name;
  void (*make)(const std::string& path);
};
const std::vector<OddFile> kOddFiles = {
    {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
    {"directory", [](const std::string& path) { fs::create_directory(path); }},
    {"link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
};

TEST(DataFilesOdd, AnythingButARegularFileGivesTheDataFileMessageAndTheMenu) {
  for (const char* name : {"UPROF.DAT", "UNITDS.DAT"}) {
    for (const OddFile& odd : kOddFiles) {
      ProgramRun run;
      if (std::string(name) == "UNITDS.DAT") WriteFile(run.DataFile("UPROF.DAT"), SevenCaptions());
      odd.make(run.DataFile(name));
      const auto type_before = fs::symlink_status(run.DataFile(name)).type();
      EXPECT_EQ(run.Run(), "") << name << ", " << odd.name;
      ASSERT_EQ(run.backend.paused.size(), 1u) << name << ", " << odd.name;
      EXPECT_EQ(run.backend.paused[0].RowText(25),
                BottomRowWith(10, " Program cannot locate data file " + run.DataFile(name) + ". "))
          << name << ", " << odd.name;
      ASSERT_EQ(run.backend.waits.size(), 1u) << name << ", " << odd.name;
      EXPECT_TRUE(ShowsTheMenu(run.backend.waits[0])) << name << ", " << odd.name;
      EXPECT_FALSE(run.console.IsOpen(3)) << name << ", " << odd.name;
      EXPECT_FALSE(run.console.IsOpen(4)) << name << ", " << odd.name;
      EXPECT_EQ(fs::symlink_status(run.DataFile(name)).type(), type_before)
          << name << ", " << odd.name;
    }
  }
}

TEST(DataFilesOdd, ACaptionLineOf64MegabytesIsCutAndTheRestOfTheFileRead) {
  ProgramRun run;
  std::string captions = std::string(64 << 20, 'A') + "\r\n";
  for (int i = 2; i <= 7; ++i) captions += "Caption " + std::to_string(i) + "\r\n";
  WriteFile(run.DataFile("UPROF.DAT"), captions);
  EXPECT_EQ(run.Run(), "");
  EXPECT_EQ(run.program.FieldLabels[1], std::string(kMaxLineLength, 'A'));
  for (int i = 2; i <= 7; ++i) {
    EXPECT_EQ(run.program.FieldLabels[i], "Caption " + std::to_string(i));
  }
  ASSERT_EQ(run.backend.waits.size(), 1u);
  EXPECT_TRUE(ShowsTheMenu(run.backend.waits[0]));
}

// Esc at the disk message gives up the failed operation and goes back to the menu; any
// other key tries it again.

TEST(DataFilesDiskMessage, EscGivesUpTheFailedStepAndTheMenuComesBack) {
  for (const DiskCase& c : kDiskCases) {
    ProgramRun run;
    WriteFile(run.DataFile("UPROF.DAT"), SevenCaptions());
    // Fails for good: two attempts, then Esc.
    run.backend.Files().InjectFault(FileOp::kRead, 1, c.error, 100);
    run.backend.Script({"k", kEsc});
    EXPECT_EQ(run.Run(), "") << c.text;
    ASSERT_EQ(run.backend.waits.size(), 3u) << c.text;
    EXPECT_EQ(run.backend.waits[0].RowText(25), DiskMessageRow(c.text)) << c.text;
    EXPECT_EQ(run.backend.waits[1].RowText(25), DiskMessageRow(c.text)) << c.text;
    EXPECT_TRUE(ShowsTheMenu(run.backend.waits[2])) << c.text;
    // The captions file was let go; the rest of the start-up is skipped, as after the
    // data-file message.
    EXPECT_FALSE(run.console.IsOpen(3)) << c.text;
    EXPECT_FALSE(run.console.IsOpen(4)) << c.text;
    EXPECT_EQ(ReadFile(run.DataFile("UPROF.DAT")), SevenCaptions()) << c.text;
    EXPECT_EQ(run.backend.PrinterJobsEnded(), 0) << c.text;  // no print run was under way
  }
}

TEST(DataFilesDiskMessage, EscWhileTheRecordFileOpensLeavesItClosedAndTheMenuCanBeLeft) {
  ProgramRun run;
  WriteFile(run.DataFile("UPROF.DAT"), SevenCaptions());
  run.backend.Files().InjectFault(FileOp::kOpen, 2, 71, 100);  // the record file's opening
  run.backend.InstallProgram("MENU.EXE");
  run.backend.Script({kEsc, kEsc});
  // The second Esc is the menu's: the hand-off to the main menu.
  EXPECT_EQ(run.Run(), "MENU.EXE");
  ASSERT_EQ(run.backend.waits.size(), 2u);
  EXPECT_EQ(run.backend.waits[0].RowText(25), DiskMessageRow("Disk is not ready"));
  EXPECT_TRUE(ShowsTheMenu(run.backend.waits[1]));
  EXPECT_FALSE(run.console.IsOpen(4));
  EXPECT_EQ(run.program.FieldLabels[7], "Caption 7");
}

// A data folder on a read-only file system (a backup copy, a CD image).

class DataFilesReadOnly : public ::testing::Test {
 protected:
  // Each test starts with UNITPROF_NEEDS_MOUNTED(folder): where the folder could not be
  // mounted, it runs again where it can be.
  void SetUp() override {
    if (folder.ok()) run.context.DataPath = folder.path() + "/";
  }
  void MakeReadOnly() { ASSERT_TRUE(folder.MakeReadOnly()) << folder.why(); }

  ReadOnlyFolder folder;
  ProgramRun run;
  const std::string records = std::string(261, '1') + std::string(261, '2');
};

TEST_F(DataFilesReadOnly, StartsWithTheRecordFileOpenForReading) {
  UNITPROF_NEEDS_MOUNTED(folder);
  WriteFile(run.DataFile("UPROF.DAT"), SevenCaptions());
  WriteFile(run.DataFile("UNITDS.DAT"), records);
  MakeReadOnly();
  EXPECT_EQ(run.Run(), "");
  ASSERT_EQ(run.backend.waits.size(), 1u);
  EXPECT_TRUE(ShowsTheMenu(run.backend.waits[0]));
  EXPECT_TRUE(run.backend.paused.empty());
  EXPECT_EQ(run.program.FieldLabels[1], "Caption 1");
  EXPECT_TRUE(run.console.IsOpen(4));
}

TEST_F(DataFilesReadOnly, RecordsReadAndASaveShowsTheDiskMessageUntilEsc) {
  UNITPROF_NEEDS_MOUNTED(folder);
  WriteFile(run.DataFile("UPROF.DAT"), SevenCaptions());
  WriteFile(run.DataFile("UNITDS.DAT"), records);
  MakeReadOnly();
  ErrorTrap trap(run.program);
  run.console.InstallErrorHandler(&trap);
  OpenProfileFile(run.program);
  EXPECT_EQ(run.console.FileLength(4), 522);
  std::string record;
  run.console.GetRecord(4, 2, record);
  EXPECT_EQ(record, std::string(261, '2'));

  // A key tries the write again, which is refused again; Esc gives it up.
  run.backend.Script({"k", kEsc});
  EXPECT_THROW(run.console.PutRecord(4, 1, std::string(261, 'W')), BackToMenu);
  ASSERT_EQ(run.backend.waits.size(), 2u);
  for (const ScreenBuffer& shown : run.backend.waits) {
    EXPECT_EQ(shown.RowText(25), DiskMessageRow("Disk is write protected"));
  }
  EXPECT_EQ(ReadFile(run.DataFile("UNITDS.DAT")), records);
  EXPECT_TRUE(run.console.IsOpen(4));  // the reading goes on after the menu

  // Saving the captions meets the same message.
  run.backend.Script({kEsc});
  EXPECT_THROW(SaveFieldLabels(run.program), BackToMenu);
  EXPECT_EQ(run.backend.waits.back().RowText(25), DiskMessageRow("Disk is write protected"));
  EXPECT_EQ(ReadFile(run.DataFile("UPROF.DAT")), SevenCaptions());
  run.console.InstallErrorHandler(nullptr);
}

TEST_F(DataFilesReadOnly, TheReviewScreenAndTheReportWorkAndASaveShowsTheDiskMessage) {
  UNITPROF_NEEDS_MOUNTED(folder);
  WriteFile(run.DataFile("UPROF.DAT"), SevenCaptions());
  ProfileRecord stored = BlankProfile("A101");
  stored.Field(1) = "Two keys";
  WriteFile(run.DataFile("UNITDS.DAT"), EncodeProfile(stored));
  WriteFile(run.DataFile("OCCUPANT.DAT"), std::string(3 * 125, ' '));
  WriteFile(run.DataFile("TERM.DAT"), std::string(3 * 6, ' '));
  MakeReadOnly();
  ASSERT_TRUE(run.console.OpenSharedRecordFile(1, run.DataFile("OCCUPANT.DAT"), 125));
  ASSERT_TRUE(run.console.OpenSharedRecordFile(2, run.DataFile("TERM.DAT"), 6));
  run.backend.InstallProgram("MENU.EXE");
  const std::string f10 = ExtendedKey(kScanF10);
  // The review screen shows the stored profile; F10 meets the disk message, Esc leaves it.
  // Then the report of field 1, and Esc on the menu.
  run.backend.Script({"1", "A", "1", "0", "1", std::string(1, kEnter), f10, kEsc});
  run.backend.Script({"2", "y", f10, "x", kEsc});
  EXPECT_EQ(run.Run(), "MENU.EXE");
  const auto shows = [&](const std::string& text) {
    return std::any_of(run.backend.waits.begin(), run.backend.waits.end(),
                       [&](const ScreenBuffer& shown) {
                         return shown.TextDump().find(text) != std::string::npos;
                       });
  };
  EXPECT_TRUE(shows("Review or change the profile for Unit A101"));
  EXPECT_TRUE(shows("Two keys"));
  EXPECT_TRUE(shows("Disk is write protected, press any key to continue."));
  EXPECT_NE(run.backend.Printed().find("Unit:A101"), std::string::npos) << run.backend.Printed();
  EXPECT_NE(run.backend.Printed().find("Caption 1 -----------:Two keys"), std::string::npos);
  EXPECT_EQ(ReadFile(run.DataFile("UNITDS.DAT")), EncodeProfile(stored));
}

TEST_F(DataFilesReadOnly, AMissingRecordFileThatCannotBeCreatedIsNoDeadEnd) {
  UNITPROF_NEEDS_MOUNTED(folder);
  WriteFile(run.DataFile("UPROF.DAT"), SevenCaptions());
  MakeReadOnly();
  run.backend.InstallProgram("MENU.EXE");
  run.backend.Script({"k", kEsc, kEsc});
  EXPECT_EQ(run.Run(), "MENU.EXE");
  ASSERT_EQ(run.backend.waits.size(), 3u);
  EXPECT_EQ(run.backend.waits[0].RowText(25), DiskMessageRow("Disk is write protected"));
  EXPECT_EQ(run.backend.waits[1].RowText(25), DiskMessageRow("Disk is write protected"));
  EXPECT_TRUE(ShowsTheMenu(run.backend.waits[2]));
  EXPECT_FALSE(run.console.IsOpen(4));
  EXPECT_FALSE(fs::exists(run.DataFile("UNITDS.DAT")));
}

}  // namespace
}  // namespace unitprof
