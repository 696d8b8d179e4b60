// F10 on the review screen when another copy of the program saved the same unit since the
// screen loaded it: the fields are merged under the record's lock, a field both changed asks
// the user, and a record file put in place of the open one is the one saved into.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame/files.h"
#include "frame/headless_backend.h"
#include "profiles/review_suite.h"

namespace unitprof {
namespace {

using namespace testing;

const std::string kChangedElsewhere =
    "Changed at another terminal, F10 to save yours, Esc to keep theirs.";

// The keys that open unit `id`, put each text in its field (in field order, each emptied
// first with Ctrl+End unless the fields start empty) and press F10.
std::vector<std::string> ChangeAndSave(const std::string& id,
                                       const std::vector<std::pair<int, std::string>>& changes,
                                       bool fields_empty = false) {
  std::vector<std::string> keys = {"1"};
  for (char c : id) keys.emplace_back(1, c);
  if (id.size() < 7) keys.push_back(kEnterKey);
  int field = 1;
  for (const auto& [to, text] : changes) {
    for (; field < to; ++field) keys.push_back(kDownKey);
    if (!fields_empty) keys.push_back(kCtrlEnd);
    for (char c : text) keys.emplace_back(1, c);
  }
  keys.push_back(kF10);
  return keys;
}

// Another copy of the program, with a file layer of its own, writes record n.
void OtherCopyWrites(const std::string& path, int n, const ProfileRecord& record) {
  HeadlessBackend backend;
  Console console(backend);
  console.OpenRecordFile(4, path, 261);
  console.PutRecord(4, n, EncodeProfile(record));
  console.Close(4);
}

// Record n of the suite's record file.
ProfileRecord StoredRecord(const ReviewSuite& suite, int n) {
  return DecodeProfile(suite.Profiles().substr(static_cast<size_t>(n - 1) * 261, 261));
}

bool ShowedChangedElsewhere(const ReviewSuite& suite) {
  return std::any_of(suite.backend.waits.begin(), suite.backend.waits.end(),
                     [](const ScreenBuffer& shown) {
                       return shown.RowText(25) == BottomRowWith(10, kChangedElsewhere);
                     });
}

TEST(ReviewScreenMerge, FieldsChangedByOnlyOneCopyAreMergedWithoutAWord) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> mine;
    std::vector<std::pair<int, std::string>> theirs;
    std::vector<std::pair<int, std::string>> expected;  // over the stored "x 1".."x 7"
  };
  const std::vector<Case> cases = {
      {"different fields",
       {{1, "mine"}},
       {{2, "theirs"}, {7, "theirs 7"}},
       {{1, "mine"}, {2, "theirs"}, {7, "theirs 7"}}},
      {"one field changed to the same text",
       {{1, "same"}, {3, "mine"}},
       {{1, "same"}},
       {{1, "same"}, {3, "mine"}}},
      {"a field this user emptied", {{4, ""}}, {{5, "theirs"}}, {{4, ""}, {5, "theirs"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReviewSuite suite;
    const ProfileRecord loaded = TaggedProfile("A101", "x");
    suite.WriteProfiles({loaded, TaggedProfile("A102", "y")});
    ProfileRecord theirs = loaded;
    for (const auto& [field, text] : c.theirs) theirs.Field(field) = text;
    const std::string path = suite.DataFile("UNITDS.DAT");
    suite.backend.Files().OnNextLock([&] { OtherCopyWrites(path, 1, theirs); });
    suite.backend.Script(ChangeAndSave("A101", c.mine));
    suite.Run();
    ProfileRecord expected = loaded;
    for (const auto& [field, text] : c.expected) expected.Field(field) = text;
    EXPECT_EQ(EncodeProfile(StoredRecord(suite, 1)), EncodeProfile(expected));
    EXPECT_EQ(EncodeProfile(StoredRecord(suite, 2)), EncodeProfile(TaggedProfile("A102", "y")));
    EXPECT_FALSE(ShowedChangedElsewhere(suite));
    EXPECT_TRUE(ShowsTheMenu(suite.LastScreen())) << suite.LastScreen().TextDump();
    EXPECT_TRUE(suite.backend.Tones().empty());
  }
}

TEST(ReviewScreenMerge, ARecordAnotherCopyCreatedMeanwhileIsMergedInto) {
  ReviewSuite suite;
  suite.WriteProfiles({TaggedProfile("A101", "x")});
  ProfileRecord theirs = BlankProfile("A102");
  theirs.Field(2) = "theirs";
  const std::string path = suite.DataFile("UNITDS.DAT");
  suite.backend.Files().OnNextLock([&] { OtherCopyWrites(path, 2, theirs); });
  suite.backend.Script(ChangeAndSave("A102", {{1, "mine"}}, true));
  suite.Run();
  ProfileRecord expected = theirs;
  expected.Field(1) = "mine";
  EXPECT_EQ(suite.Profiles(), EncodeProfile(TaggedProfile("A101", "x")) + EncodeProfile(expected));
  EXPECT_FALSE(ShowedChangedElsewhere(suite));
}

// A field both copies changed: the message on row 25 in the colours of the disk messages,
// with the short tone, and nothing written until the user answers.
TEST(ReviewScreenMerge, AFieldBothChangedAsksAndF10SavesThisUsersValues) {
  ReviewSuite suite;
  const ProfileRecord loaded = TaggedProfile("A101", "x");
  suite.WriteProfiles({loaded});
  ProfileRecord theirs = loaded;
  theirs.Field(1) = "theirs 1";
  theirs.Field(3) = "theirs 3";
  const std::string path = suite.DataFile("UNITDS.DAT");
  suite.backend.Files().OnNextLock([&] { OtherCopyWrites(path, 1, theirs); });
  int asked = 0;
  suite.backend.on_wait = [&](const ScreenBuffer& screen) {
    if (screen.RowText(25) != BottomRowWith(10, kChangedElsewhere)) return;
    ++asked;
    EXPECT_TRUE(ColorsAre(screen, 25, 10, static_cast<int>(kChangedElsewhere.size()),
                          suite.context.ColorItem, 0));
    // Nothing written yet: the other copy's record stands.
    EXPECT_EQ(suite.Profiles(), EncodeProfile(theirs));
  };
  suite.backend.Script(ChangeAndSave("A101", {{1, "mine"}, {2, "mine 2"}}));
  suite.backend.Script({"k", kEnterKey, kF10});  // only F10 and Esc answer
  suite.Run();
  EXPECT_EQ(asked, 3);
  ProfileRecord expected = loaded;
  expected.Field(1) = "mine";
  expected.Field(2) = "mine 2";
  expected.Field(3) = "theirs 3";
  EXPECT_EQ(suite.Profiles(), EncodeProfile(expected));
  EXPECT_EQ(suite.backend.Tones(), (std::vector<ToneRecord>{{1000, 1}}));
  EXPECT_TRUE(ShowsTheMenu(suite.LastScreen())) << suite.LastScreen().TextDump();
}

TEST(ReviewScreenMerge, AFieldBothChangedAndEscKeepsTheOtherCopysValues) {
  ReviewSuite suite;
  const ProfileRecord loaded = TaggedProfile("A101", "x");
  suite.WriteProfiles({loaded});
  ProfileRecord theirs = loaded;
  theirs.Field(6) = "theirs 6";
  const std::string path = suite.DataFile("UNITDS.DAT");
  suite.backend.Files().OnNextLock([&] { OtherCopyWrites(path, 1, theirs); });
  suite.backend.Script(ChangeAndSave("A101", {{1, "mine"}, {6, "mine 6"}}));
  suite.backend.Script({kEscKey});
  suite.Run();
  EXPECT_TRUE(ShowedChangedElsewhere(suite));
  EXPECT_EQ(suite.Profiles(), EncodeProfile(theirs));
  EXPECT_TRUE(ShowsTheMenu(suite.LastScreen())) << suite.LastScreen().TextDump();
}

TEST(ReviewScreenMerge, AThirdChangeWhileTheQuestionStandsIsMergedOrAskedAgain) {
  ReviewSuite suite;
  const ProfileRecord loaded = TaggedProfile("A101", "x");
  suite.WriteProfiles({loaded});
  ProfileRecord theirs = loaded;
  theirs.Field(1) = "theirs 1";
  ProfileRecord third = theirs;
  third.Field(1) = "third 1";
  third.Field(5) = "third 5";
  const std::string path = suite.DataFile("UNITDS.DAT");
  suite.backend.Files().OnNextLock([&] { OtherCopyWrites(path, 1, theirs); });
  int asked = 0;
  suite.backend.on_wait = [&](const ScreenBuffer& screen) {
    if (screen.RowText(25) != BottomRowWith(10, kChangedElsewhere)) return;
    // While the first question stands, a third copy changes field 1 again and field 5.
    if (++asked == 1) suite.backend.Files().OnNextLock([&] { OtherCopyWrites(path, 1, third); });
  };
  suite.backend.Script(ChangeAndSave("A101", {{1, "mine"}}));
  suite.backend.Script({kF10, kF10});
  suite.Run();
  EXPECT_EQ(asked, 2);
  ProfileRecord expected = third;
  expected.Field(1) = "mine";
  EXPECT_EQ(suite.Profiles(), EncodeProfile(expected));
}

TEST(ReviewScreenMerge, TheSaveGoesToTheFileAtTheNameNotToOneReplacedOrRemoved) {
  const ProfileRecord first = TaggedProfile("A101", "x");
  ProfileRecord saved = first;
  saved.Field(1) = "mine";
  {
    // A restore from a backup while the screen is open: another file takes the name.
    ReviewSuite suite;
    suite.WriteProfiles({first, TaggedProfile("A102", "old")});
    const std::string path = suite.DataFile("UNITDS.DAT");
    suite.backend.on_f10 = [&] {
      WriteFile(path + ".restore",
                EncodeProfile(first) + EncodeProfile(TaggedProfile("A102", "restored")));
      std::filesystem::rename(path + ".restore", path);
    };
    suite.backend.Script(ChangeAndSave("A101", {{1, "mine"}}));
    suite.Run();
    EXPECT_EQ(suite.Profiles(),
              EncodeProfile(saved) + EncodeProfile(TaggedProfile("A102", "restored")));
  }
  {
    // The file removed: the save makes it anew.
    ReviewSuite suite;
    suite.WriteProfiles({first});
    const std::string path = suite.DataFile("UNITDS.DAT");
    suite.backend.on_f10 = [&] { std::filesystem::remove(path); };
    suite.backend.Script(ChangeAndSave("A101", {{1, "mine"}}));
    suite.Run();
    EXPECT_EQ(suite.Profiles(), EncodeProfile(saved)) << suite.LastScreen().TextDump();
  }
}

// A lock like the one a copy saving holds, taken on its own descriptor of `path`.
int LockedAt(const std::string& path, int n) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = (n - 1) * 261;
  lock.l_len = 261;
  EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  return fd;
}

TEST(ReviewScreenMerge, TheSaveWaitsForAnotherCopyHoldingTheRecordAndOnlyThatRecord) {
  const ProfileRecord first = TaggedProfile("A101", "x");
  ProfileRecord saved = first;
  saved.Field(1) = "mine";
  for (int held : {1, 2}) {
    SCOPED_TRACE("record " + std::to_string(held) + " held");
    ReviewSuite suite;
    suite.WriteProfiles({first, TaggedProfile("A102", "y")});
    const std::string path = suite.DataFile("UNITDS.DAT");
    const int fd = LockedAt(path, held);
    // The other copy lets its lock go once the save has gone through, or after a while: long
    // enough on a loaded machine for a save that need not wait, short for one that must.
    std::atomic<bool> saved_while_held{false};
    std::thread other([&] {
      const auto deadline =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(held == 1 ? 300 : 10000);
      while (std::chrono::steady_clock::now() < deadline) {
        if (ReadFile(path).substr(0, 261) == EncodeProfile(saved)) {
          saved_while_held = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      close(fd);
    });
    suite.backend.Script(ChangeAndSave("A101", {{1, "mine"}}));
    suite.Run();
    other.join();
    EXPECT_EQ(saved_while_held, held != 1);
    EXPECT_EQ(suite.Profiles().substr(0, 261), EncodeProfile(saved));
  }
}

}  // namespace
}  // namespace unitprof
