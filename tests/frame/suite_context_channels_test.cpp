// The shared channels: opened read only and inheritable, records split into their fields.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/suite_context.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::Padded;
using testing::TempDir;
using testing::WriteFile;

// Records every error and lets the program go on after it.
class RecordErrors : public ErrorHandler {
 public:
  // Answering kSkip makes the failed read return to the test, which can then look at what the
  // context still holds.
  Recovery Handle(int error, int line) override {
    errors.push_back({error, line});
    return Recovery::kSkip;
  }
  std::vector<std::pair<int, int>> errors;
};

// Occupant records of layout 15,6,30,30,30,4,10,8 (133 bytes).
std::string OccupantRecord(const std::string& name, const std::string& code,
                           const std::string& phone) {
  // Each field fills its width exactly, so record n starts at byte (n - 1) * 133. R001 needs no
  // padding, as it is already 4 characters long.
  return Padded(name, 15) + Padded(code, 6) + Padded("Flat 1", 30) + Padded("Quay Street", 30) +
         Padded("Port Ellis", 30) + "R001" + Padded(phone, 10) + Padded("12.50", 8);
}

// Two small files and a context that describes them, with errors collected in `trap`. The tests
// open the channels themselves, so they can first change a path or remove a file.
class SuiteChannels : public ::testing::Test {
 protected:
  SuiteChannels() {
    context.OccupantFile = dir.File("TENANTS.DAT");
    context.OccupantLayout = {15, 6, 30, 30, 30, 4, 10, 8};
    // Nine strings for eight fields: fields are numbered from 1 and element 0 stays empty.
    context.OccupantFields.assign(9, "");
    context.TermFile = dir.File("LEASES.DAT");
    // A term record is 8 + 3 + 3 + 8 = 22 bytes. With fields numbered from 1, the start date is
    // bytes 8 to 10 and the end date bytes 11 to 13, counted from 0.
    context.TermLayout = {8, 3, 3, 8};
    context.TermStartField = 2;
    context.TermEndField = 3;
    WriteFile(context.OccupantFile, OccupantRecord("Okafor, Chidi", "1JD", "5550143921") +
                                        OccupantRecord("", "", "") +
                                        OccupantRecord("Rossi, Marco", "1MR", "5553030"));
    // The last term record is cut short: the file ends inside its end date.
    WriteFile(context.TermFile,
              "  650.00NDARC_  650.00" + std::string("  700.00   ") + "OLH  800.00" + "  900.00PC");
    console.InstallErrorHandler(&trap);
  }

  TempDir dir;
  HeadlessBackend backend;
  Console console{backend};
  RecordErrors trap;
  SuiteContext context = testing::SampleContext();
};

TEST_F(SuiteChannels, SplitsOccupantRecordNIntoItsFields) {
  OpenSuiteChannels(console, context);
  // Read in the order 3, 2, 1 to show that a record is found by its number and not by the position
  // the last read left; record 3 starts at byte 266.
  ReadOccupantRecord(console, context, 3);
  const std::vector<std::string> expected = {"",
                                             "Rossi, Marco   ",
                                             "1MR   ",
                                             Padded("Flat 1", 30),
                                             Padded("Quay Street", 30),
                                             Padded("Port Ellis", 30),
                                             "R001",
                                             "5553030   ",
                                             "12.50   "};
  EXPECT_EQ(context.OccupantFields, expected);
  ReadOccupantRecord(console, context, 2);  // nobody assigned: 15 blanks
  EXPECT_EQ(context.OccupantFields[1], std::string(15, ' '));
  ReadOccupantRecord(console, context, 1);
  EXPECT_EQ(context.OccupantFields[1], "Okafor, Chidi  ");
  EXPECT_EQ(context.OccupantFields[7], "5550143921");
  EXPECT_TRUE(trap.errors.empty());
}

TEST_F(SuiteChannels, TakesTheTwoDatesOfTermRecordN) {
  OpenSuiteChannels(console, context);
  // Record 3 starts at byte 44 and has only 10 bytes: eight before the dates, then PC. The start
  // date is therefore PC and one blank, and the end date is all blank.
  const std::vector<std::tuple<int, std::string, std::string>> cases = {
      {1, "NDA", "RC_"},   {2, "   ", "OLH"},  // no start date set
      {3, "PC ", "   "},  // the file ends inside the record: the rest reads as blanks
      {4, "   ", "   "},  // beyond the end of the file
      {900, "   ", "   "},
  };
  for (const auto& [n, start, end] : cases) {
    ReadTermRecord(console, context, n);
    EXPECT_EQ(context.TermStart, start) << n;
    EXPECT_EQ(context.TermEnd, end) << n;
  }
  // Running into the end of the file is not an error: the blanks are the whole answer.
  EXPECT_TRUE(trap.errors.empty());
}

TEST_F(SuiteChannels, ReadsARecordBeyondTheEndAsBlanks) {
  OpenSuiteChannels(console, context);
  // The file holds three records, so record 4 would start at byte 399, exactly at its end.
  ReadOccupantRecord(console, context, 4);
  ASSERT_EQ(context.OccupantFields.size(), 9u);
  for (size_t i = 1; i < context.OccupantFields.size(); ++i) {
    // Fields count from 1 but layout widths from 0, hence i - 1.
    EXPECT_EQ(context.OccupantFields[i], std::string(context.OccupantLayout[i - 1], ' ')) << i;
  }
}

TEST_F(SuiteChannels, AMissingFileLeavesItsChannelClosedAndTheFirstReadFailsWith52) {
  std::filesystem::remove(context.TermFile);
  console.InstallErrorHandler(nullptr);  // opening raises nothing, even with no trap
  OpenSuiteChannels(console, context);
  EXPECT_TRUE(console.IsOpen(1));
  // One missing file does not keep the other channel from opening.
  EXPECT_FALSE(console.IsOpen(2));

  console.InstallErrorHandler(&trap);
  // A value that can only survive if the failed read leaves the context alone.
  context.TermStart = "NDA";
  // The error must reach the handler with the line set here; the fresh console below has none set
  // and reports 0.
  console.SetLine(4210);
  ReadTermRecord(console, context, 1);
  EXPECT_EQ(trap.errors, (std::vector<std::pair<int, int>>{{52, 4210}}));
  EXPECT_EQ(context.TermStart, "NDA");  // skipped: still the last record read

  std::filesystem::remove(context.OccupantFile);
  // A new console has channels of its own, so the occupant channel still open in the first one
  // does not count.
  Console fresh(backend);
  fresh.InstallErrorHandler(&trap);
  OpenSuiteChannels(fresh, context);
  EXPECT_FALSE(fresh.IsOpen(1));
  ReadOccupantRecord(fresh, context, 1);
  EXPECT_EQ(trap.errors.back(), std::make_pair(52, 0));
}

TEST_F(SuiteChannels, AFileThatIsNotARegularFileIsRefusedAtStartNamingItsKey) {
  struct Odd {
    const char* kind;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*make)(const std::string& path);
  };
  const std::vector<Odd> odd_files = {
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
      {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
      {"a device",
       [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
  };
  std::string error;
  EXPECT_TRUE(CheckSharedFiles(context, error)) << error;
  std::filesystem::remove(context.TermFile);  // a missing file is left to the first read
  EXPECT_TRUE(CheckSharedFiles(context, error)) << error;
  for (const bool occupants : {true, false}) {
    for (const Odd& odd : odd_files) {
      SuiteContext odd_context = context;
      // Only this path is changed in the copy. The other is a regular or a missing file, both
      // accepted, so the refusal can come only from the odd one.
      std::string& path = occupants ? odd_context.OccupantFile : odd_context.TermFile;
      // Role and kind are both in the name, because all six odd files are made in the same folder.
      path = dir.File(std::string("ODD-") + (occupants ? "O-" : "T-") + odd.kind + ".DAT");
      odd.make(path);
      EXPECT_FALSE(CheckSharedFiles(odd_context, error)) << path;
      EXPECT_EQ(error, path +
                           (occupants ? " (OccupantFile): the suite's occupant file is "
                                      : " (TermFile): the suite's term file is ") +
                           odd.kind + "; it must be a regular record file");
      // Opened all the same (by a caller that did not check), it leaves its channel closed.
      Console fresh(backend);
      // This must also return: opening a FIFO that has no writer could otherwise block here.
      OpenSuiteChannels(fresh, odd_context);
      EXPECT_FALSE(fresh.IsOpen(occupants ? 1 : 2)) << path;
    }
  }
}

TEST_F(SuiteChannels, AFailedReadKeepsShowingTheRecordReadBefore) {
  OpenSuiteChannels(console, context);
  ReadOccupantRecord(console, context, 1);
  // Set after record 1 has been read, so the fault meets the read of record 3.
  backend.Files().InjectFault(FileOp::kRead, 1, 72);
  ReadOccupantRecord(console, context, 3);
  EXPECT_EQ(trap.errors, (std::vector<std::pair<int, int>>{{72, 0}}));
  EXPECT_EQ(context.OccupantFields[1], "Okafor, Chidi  ");
}

TEST_F(SuiteChannels, OpensReadOnlyAndKeepsTheChannelsForTheNextProgram) {
  const auto occupants_before = testing::ReadFile(context.OccupantFile);
  OpenSuiteChannels(console, context);
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // With an error code, a descriptor whose link cannot be read gives an empty path, which
    // matches neither file, instead of an exception.
    std::error_code failure;
    const auto target = std::filesystem::read_symlink(entry.path(), failure);
    if (target != context.OccupantFile && target != context.TermFile) continue;
    const int fd = std::stoi(entry.path().filename().string());
    // F_GETFL returns other flags as well, so the access mode is masked out before it is compared.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY) << target;
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << target;  // survives the exec
    ++found;
  }
  // Without this count the test would pass when no descriptor matched and the loop had checked
  // nothing.
  EXPECT_EQ(found, 2);
  ReadOccupantRecord(console, context, 1);
  EXPECT_EQ(testing::ReadFile(context.OccupantFile), occupants_before);
}

TEST_F(SuiteChannels, OpensAPathOutsideAsciiByItsFileSystemName) {
  // The context holds code page 437 text: 0x81 is the u umlaut of the UTF-8 name on disk.
  const std::string on_disk = dir.File("M\xC3\xBCLLER.DAT");
  // The file exists only under its UTF-8 name. If the path were opened byte for byte as the
  // context holds it, nothing would be found and the field would stay empty.
  WriteFile(on_disk, OccupantRecord("Mueller, Anke", "2A", "5550112233"));
  context.OccupantFile = dir.File("M\x81LLER.DAT");
  OpenSuiteChannels(console, context);
  ReadOccupantRecord(console, context, 1);
  EXPECT_EQ(context.OccupantFields[1], "Mueller, Anke  ");
}

}  // namespace
}  // namespace unitprof
