// A fault sweep over the save of the review screen: the n-th file operation of each kind
// fails with each disk error the trap knows, for n = 1, 2, ... until the save goes through
// untouched. The user answers the disk message with a key (retry); at the moment of the
// fault and at the end no other record has changed and the saved one is old or new whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/files.h"
#include "profiles/review_suite.h"

namespace unitprof {
namespace {

using namespace testing;

struct Scenario {
  const char* what;
  std::vector<ProfileRecord> stored;  // UNITDS.DAT before the save
  int unit;                           // the record saved
};

// Record `unit` of `bytes`, or "" when the file ends before it.
std::string RecordOf(const std::string& bytes, int unit) {
  const size_t offset = static_cast<size_t>(unit - 1) * 261;
  return bytes.size() >= offset + 261 ? bytes.substr(offset, 261) : "";
}

// True when `bytes` is `before` with record `unit` replaced by `saved` (and, when the file
// was shorter, zero records in between), or `before` itself.
::testing::AssertionResult OldOrNewWhole(const std::string& bytes, const std::string& before,
                                         int unit, const std::string& saved) {
  if (bytes == before) return ::testing::AssertionSuccess() << "old";
  std::string expected = before;
  const size_t offset = static_cast<size_t>(unit - 1) * 261;
  if (expected.size() < offset + 261) expected.resize(offset + 261, '\0');
  expected.replace(offset, 261, saved);
  if (bytes == expected) return ::testing::AssertionSuccess() << "new";
  for (int n = 1; n * 261 <= static_cast<int>(std::max(bytes.size(), expected.size())); ++n) {
    if (RecordOf(bytes, n) != RecordOf(expected, n)) {
      return ::testing::AssertionFailure()
             << "record " << n << " is neither old nor new: " << RecordOf(bytes, n);
    }
  }
  return ::testing::AssertionFailure() << "length " << bytes.size() << ", expected "
                                       << before.size() << " or " << expected.size();
}

const char* DiskMessage(int error) {
  switch (error) {
    case kPermissionDenied:
      return "Disk is write protected, press any key to continue.";
    case kDiskFull:
      return "Disk is full, press any key to continue.";
    case kDiskNotReady:
      return "Disk is not ready, press any key to continue.";
    default:
      return "Disk media error, press any key to continue.";
  }
}

TEST(ReviewScreenFaults, EveryFailedOperationOfASaveIsRetriedAndLosesNothing) {
  std::vector<ProfileRecord> six;
  for (int n = 1; n <= 6; ++n) six.push_back(TaggedProfile(kSuiteUnits[n - 1].id, "old"));
  const std::vector<Scenario> scenarios = {
      {"overwrite record 3 of 6", six, 3},
      {"extend a file of 2 records to record 5", {six[0], six[1]}, 5},
  };
  const std::vector<FileOp> kinds = {FileOp::kOpen,   FileOp::kRead,  FileOp::kWrite,
                                     FileOp::kLength, FileOp::kClose, FileOp::kLock};
  const std::vector<int> errors = {kPermissionDenied, kDiskFull, kDiskNotReady, kDiskMediaError};
  for (const Scenario& scenario : scenarios) {
    const std::string& id = kSuiteUnits[scenario.unit - 1].id;
    ProfileRecord new_record = scenario.unit <= static_cast<int>(scenario.stored.size())
                                   ? scenario.stored[scenario.unit - 1]
                                   : BlankProfile(id);
    new_record.Field(2) = "NEW";
    const std::string saved = EncodeProfile(new_record);
    for (int error : errors) {
      int faults_met = 0;
      for (FileOp kind : kinds) {
        for (int nth = 1;; ++nth) {
          SCOPED_TRACE(std::string(scenario.what) + ", error " + std::to_string(error) +
                       ", operation kind " + std::to_string(static_cast<int>(kind)) + ", n " +
                       std::to_string(nth));
          ReviewSuite suite;
          suite.WriteProfiles(scenario.stored);
          const std::string before = suite.Profiles();
          suite.backend.on_f10 = [&] { suite.backend.Files().InjectFault(kind, nth, error); };
          int messages = 0;
          suite.backend.on_wait = [&](const ScreenBuffer& screen) {
            if (screen.RowText(25).substr(9, 4) != "Disk") return;
            ++messages;
            const std::string text = DiskMessage(error);
            EXPECT_EQ(screen.RowText(25).substr(9, text.size()), text);
            // As if the machine stopped here: the file is the old one or the new one whole.
            EXPECT_TRUE(OldOrNewWhole(suite.Profiles(), before, scenario.unit, saved));
          };
          suite.backend.Script({"1"});
          suite.backend.ScriptText(id);
          if (id.size() < 7) suite.backend.Script({kEnterKey});
          suite.backend.Script({kDownKey});  // field 2, emptied by Del
          suite.backend.Script(std::vector<std::string>(5, ExtendedKey(kScanDel)));
          suite.backend.ScriptText("NEW");
          suite.backend.Script({kF10, "k"});  // the key answers the disk message
          suite.Run();

          const std::string after = suite.Profiles();
          ASSERT_TRUE(OldOrNewWhole(after, before, scenario.unit, saved));
          EXPECT_NE(after, before) << "the retried save did not go through";
          EXPECT_TRUE(suite.console.IsOpen(4));
          EXPECT_NE(suite.LastScreen().RowText(7).find("Unit Profile Menu"), std::string::npos)
              << suite.LastScreen().TextDump();
          EXPECT_LE(messages, 1);
          if (messages == 0) break;  // the save went through before the n-th operation
          ++faults_met;
        }
      }
      // The save writes, closes (which syncs) and opens again: at least three operations.
      EXPECT_GE(faults_met, 3) << scenario.what << ", error " << error;
    }
  }
}

}  // namespace
}  // namespace unitprof
