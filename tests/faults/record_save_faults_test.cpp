// F10 on the review screen meeting a call that fails as a failing disk makes it fail: a lock
// refused, a write that takes nothing, a close that reports an error, flags that cannot be set.
// The user gets the disk message, never a save told as made; the record file holds the old
// record or the new one whole; a key, once the fault is gone, saves, and the menu comes back.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "profiles/review_suite.h"
#include "support/call_faults.h"

namespace unitprof {
namespace {

using namespace testing;

const std::string kMediaErrorMessage = "Disk media error, press any key to continue.";
// A fault stays armed until the message shows: a loop that does not end on the failing call
// goes round this often, then gets through, and the save looks made.
constexpr int kUntilMended = 1000;

struct SaveFault {
  const char* name;
  FaultyCall call;
  const char* file;  // the data folder's file it is for
  int error;
  bool saved_at_message;  // the new record was on disk when the call failed
};

const SaveFault kSaveFaults[] = {
    {"the record's lock", FaultyCall::kLock, "UNITDS.DAT", EIO, false},
    {"a write of the record that takes nothing", FaultyCall::kWrite, "UNITDS.DAT", 0, false},
    {"the history's lock", FaultyCall::kLock, "UNITHIST.DAT", EIO, false},
    {"a write of the history's line that takes nothing", FaultyCall::kWrite, "UNITHIST.DAT", 0,
     false},
    {"the close of the record file after its sync", FaultyCall::kClose, "UNITDS.DAT", EIO, true},
    {"the close of the history after its line's sync", FaultyCall::kClose, "UNITHIST.DAT", EIO,
     false},
    {"the flags of the record file opened again after the save", FaultyCall::kSetFlags,
     "UNITDS.DAT", EIO, true},
};

// The unit saved and the keys that open it and type "new" into its first field: A101, whose
// record is there, or A102, whose record makes the file longer.
struct SavedUnit {
  std::string id;
  std::vector<std::string> keys;
};
const SavedUnit kSavedUnits[] = {
    {"A101", {"1", "A", "1", "0", "1", kEnterKey, kCtrlEnd, "n", "e", "w", kF10}},
    {"A102", {"1", "A", "1", "0", "2", kEnterKey, "n", "e", "w", kF10}}};

TEST(RecordSaveFaults, TheDiskMessageShowsTheRecordIsOldOrNewWholeAndAKeySaves) {
  for (const SavedUnit& unit : kSavedUnits) {
    for (const SaveFault& fault : kSaveFaults) {
      SCOPED_TRACE(unit.id + ", " + fault.name);
      ReviewSuite suite;
      suite.WriteProfiles({TaggedProfile("A101", "old")});
      const std::string before = suite.Profiles();
      ProfileRecord saved =
          unit.id == "A101" ? TaggedProfile("A101", "old") : BlankProfile(unit.id);
      saved.Field(1) = "new";
      const std::string after =
          unit.id == "A101" ? EncodeProfile(saved) : before + EncodeProfile(saved);

      std::optional<CallFault> armed;
      suite.backend.on_f10 = [&] {
        armed.emplace(fault.call, FdOfFile(suite.DataFile(fault.file)), fault.error, kUntilMended);
      };
      int messages = 0;
      std::string at_message;
      suite.backend.on_wait = [&](const ScreenBuffer& screen) {
        if (screen.RowText(25) != BottomRowWith(10, kMediaErrorMessage)) return;
        ++messages;
        at_message = suite.Profiles();
        armed->Disarm();
      };
      suite.backend.Script(unit.keys);
      suite.backend.Script({"k"});
      suite.Run();

      ASSERT_TRUE(armed.has_value());
      EXPECT_GE(armed->Hits(), 1);
      EXPECT_EQ(messages, 1);
      EXPECT_EQ(at_message, fault.saved_at_message ? after : before);
      EXPECT_EQ(suite.Profiles(), after);
      // The history's last line is this save; a line before it can only be the same save's,
      // noted before a record write that did not come.
      std::istringstream history(ReadFile(suite.DataFile("UNITHIST.DAT")));
      int lines = 0;
      for (std::string line; std::getline(history, line); ++lines) {
        EXPECT_NE(line.find("\"unit\":\"" + unit.id + "\""), std::string::npos) << line;
        EXPECT_NE(line.find("\"after\":\"new\""), std::string::npos) << line;
      }
      EXPECT_GE(lines, 1);
      EXPECT_LE(lines, 2);
      EXPECT_TRUE(ShowsTheMenu(suite.LastScreen())) << suite.LastScreen().TextDump();
    }
  }
}

}  // namespace
}  // namespace unitprof
