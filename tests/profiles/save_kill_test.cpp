// Copies of the program killed at random moments while they save: the captions file is the
// old one or the new one whole, the record file holds every record old or new whole and no
// other record changed, after the next save nothing is left beside them, and the history of
// saves rebuilds every state the record was in and tells the saves that never reached it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "frame/console.h"
#include "frame/headless_backend.h"
#include "profiles/field_labels.h"
#include "profiles/profile_history.h"
#include "profiles/profile_record.h"
#include "profiles/save_loop_run.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::NamesIn;
using testing::ReadFile;
using testing::SaveLoop;
using testing::TempDir;
using testing::WriteFile;

constexpr int kKills = 200;
// A save takes about a millisecond or more (two syncs): the kills land all over it.
constexpr int kLongestDelayUs = 3000;

std::string CaptionsFile(char set) {
  std::string file;
  for (int c = 1; c <= 7; ++c) file += std::string("Caption ") + set + std::to_string(c) + "\r\n";
  return file;
}

// Records 1 to `count` of units U1.., fields "<tag> 1".."<tag> 7".
std::string TaggedRecords(int count, const std::string& tag) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) {
    ProfileRecord record = BlankProfile("U" + std::to_string(n));
    for (int f = 1; f <= 7; ++f) record.Field(f) = tag + " " + std::to_string(f);
    bytes += EncodeProfile(record);
  }
  return bytes;
}

// True when `bytes` is unit `unit`'s record as one save of save_loop writes it: all seven
// fields "g <i>" for one i.
bool IsOneSave(const std::string& bytes, int unit) {
  const ProfileRecord record = DecodeProfile(bytes);
  if (!IsValidProfile(record, "U" + std::to_string(unit))) return false;
  const std::string first = record.Field(1).substr(0, 30);
  if (first.rfind("g ", 0) != 0) return false;
  for (int f = 2; f <= 7; ++f) {
    if (record.Field(f).substr(0, 30) != first) return false;
  }
  return true;
}

class SaveKills : public ::testing::Test {
 protected:
  void SetUp() override {
    const unsigned seed = std::random_device{}();
    random.seed(seed);
    RecordProperty("seed", std::to_string(seed));
    std::printf("seed %u\n", seed);
  }
  // Starts save_loop with `args`, kills it at a random moment of its saving.
  void StartAndKill(const std::vector<std::string>& args) {
    SaveLoop saver(args);
    ASSERT_TRUE(saver.WaitReady()) << saver.output();
    usleep(std::uniform_int_distribution<int>(0, kLongestDelayUs)(random));
    ASSERT_TRUE(saver.Kill()) << "it ended before the kill: " << saver.output();
  }

  TempDir data;
  std::mt19937 random;
};

TEST_F(SaveKills, ACaptionsSaveLeavesTheOldOrTheNewFileWholeAndTheNextSaveLeavesNothing) {
  const std::string records = TaggedRecords(3, "kept");
  const std::set<std::string> program_files = {"UPROF.DAT", "UNITDS.DAT"};
  // Whether the folder's file system has unnamed files (O_TMPFILE), of which a kill leaves
  // nothing; the saves with new files named from the start are killed too.
  const int probe = open(data.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  const bool unnamed_files = probe >= 0;
  if (probe >= 0) close(probe);
  struct Case {
    const char* what;
    bool named;
    int kills;
  };
  std::vector<Case> cases = {{"new files named from the start", true, kKills / 2}};
  if (unnamed_files) cases.insert(cases.begin(), {"unnamed new files", false, kKills});
  for (const Case& c : cases) {
    WriteFile(data.File("UPROF.DAT"), CaptionsFile('A'));
    WriteFile(data.File("UNITDS.DAT"), records);
    int changed = 0, left_until_next_save = 0;
    for (int kill = 1; kill <= c.kills; ++kill) {
      SCOPED_TRACE(std::string(c.what) + ", kill " + std::to_string(kill));
      std::vector<std::string> args = {"captions", data.path().string(), "0"};
      if (c.named) args.push_back("named");
      StartAndKill(args);
      const std::string captions = ReadFile(data.File("UPROF.DAT"));
      ASSERT_TRUE(captions == CaptionsFile('A') || captions == CaptionsFile('B')) << captions;
      if (captions != CaptionsFile('A')) ++changed;
      ASSERT_EQ(ReadFile(data.File("UNITDS.DAT")), records);
      std::set<std::string> names = NamesIn(data.path().string());
      names.erase("UNITHIST.DAT");  // the history of the saves that went through
      if (names != program_files) ++left_until_next_save;
      if (c.named) {
        // A new file named from the start is removed by a later save once nobody holds it and
        // it has bytes, or once it is an hour old (one killed before its first byte), as it
        // is made here; only this program's own names are left.
        for (const std::string& name : names) {
          if (program_files.count(name) != 0) continue;
          ASSERT_EQ(name.size(), std::string(".UPROF.DAT.XXXXXX").size()) << name;
          ASSERT_EQ(name.rfind(".UPROF.DAT.", 0), 0u) << name;
          const timespec old[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
          utimensat(AT_FDCWD, data.File(name).c_str(), old, 0);
        }
      }

      // The next save, by another copy: what the killed one left is removed.
      HeadlessBackend backend;
      Console console(backend);
      SuiteContext context;
      context.DataPath = data.path().string() + "/";
      Program program(console, context);
      for (int i = 1; i <= 7; ++i) program.FieldLabels[i] = "Caption A" + std::to_string(i);
      SaveFieldLabels(program);
      names = NamesIn(data.path().string());
      names.erase("UNITHIST.DAT");
      ASSERT_EQ(names, program_files);
    }
    std::printf(
        "%s: %d kills survived; the captions were the new ones after %d; %d left a new "
        "file that the next save removed\n",
        c.what, c.kills, changed, left_until_next_save);
    EXPECT_GT(changed, 0) << "no kill came after a save went through";
  }
  if (!unnamed_files) std::printf("no unnamed files (O_TMPFILE) in %s\n", data.path().c_str());
}

TEST_F(SaveKills, ARecordSaveLeavesEveryRecordOldOrNewWholeAndNothingBeside) {
  struct Case {
    const char* what;
    int records;  // in the file before
    int unit;     // the unit saved again and again
    int kills;
  };
  const std::vector<Case> cases = {
      {"record 3 of 6 overwritten", 6, 3, kKills},
      {"a file of 6 records made 9 long", 6, 9, kKills / 2},
  };
  for (const Case& c : cases) {
    const std::string initial = TaggedRecords(c.records, "old");
    WriteFile(data.File("UNITDS.DAT"), initial);
    int saved_before = 0;
    for (int kill = 1; kill <= c.kills; ++kill) {
      SCOPED_TRACE(std::string(c.what) + ", kill " + std::to_string(kill));
      StartAndKill({"record", data.path().string(), std::to_string(c.unit), "0", "0", "g"});
      const std::string bytes = ReadFile(data.File("UNITDS.DAT"));
      const size_t offset = static_cast<size_t>(c.unit - 1) * 261;
      if (bytes == initial) continue;
      ++saved_before;
      ASSERT_EQ(bytes.size(), std::max(initial.size(), offset + 261));
      for (int n = 1; n * 261 <= static_cast<int>(bytes.size()); ++n) {
        const std::string record = bytes.substr((n - 1) * 261, 261);
        if (n == c.unit) {
          ASSERT_TRUE(IsOneSave(record, n)) << record;
        } else if (n <= c.records) {
          ASSERT_EQ(record, initial.substr((n - 1) * 261, 261)) << "record " << n;
        } else {
          ASSERT_EQ(record, std::string(261, '\0')) << "record " << n;
        }
      }
      ASSERT_EQ(NamesIn(data.path().string()),
                (std::set<std::string>{"UNITDS.DAT", "UNITHIST.DAT"}));
      // The record goes back as it was; its history with it.
      WriteFile(data.File("UNITDS.DAT"), initial);
      std::filesystem::remove(data.File("UNITHIST.DAT"));
    }
    std::printf("%s: %d kills survived, %d after a save went through\n", c.what, c.kills,
                saved_before);
    EXPECT_GT(saved_before, 0) << c.what;
  }
}

// The whole lines of the history in `folder` (a torn last line left out).
std::vector<std::string> HistoryLinesIn(const TempDir& folder) {
  std::vector<std::string> lines;
  const std::string bytes = ReadFile(folder.File("UNITHIST.DAT"));
  size_t start = 0;
  for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(bytes.substr(start, end - start));
  }
  return lines;
}

std::string Field1(const std::string& record) {
  return WithoutTrailingBlanks(DecodeProfile(record).Field(1));
}

TEST_F(SaveKills, TheHistoryRebuildsEveryEarlierStateAndTellsTheSavesThatNeverReachedTheFile) {
  constexpr int kUnit = 3;
  const size_t offset = (kUnit - 1) * 261;
  const std::string initial = TaggedRecords(6, "old");
  WriteFile(data.File("UNITDS.DAT"), initial);
  // Record 3 as each kill left it, and how many whole lines the history had then.
  std::vector<std::string> seen = {initial.substr(offset, 261)};
  std::vector<size_t> lines_then = {0};
  // Whether each line's save reached the file, as the copies show it: every save of a copy
  // but its last was followed by the next one's loading, which found it; its last reached the
  // file when the record holds what it saved.
  std::map<size_t, bool> reached;
  int never_reached = 0, torn = 0;
  for (int kill = 1; kill <= kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    StartAndKill({"record", data.path().string(), std::to_string(kUnit), "0", "0", "g"});
    const std::string bytes = ReadFile(data.File("UNITDS.DAT"));
    ASSERT_GE(bytes.size(), offset + 261);
    const std::string record = bytes.substr(offset, 261);
    const std::vector<std::string> lines = HistoryLinesIn(data);
    if (ReadFile(data.File("UNITHIST.DAT")).size() > 0 &&
        ReadFile(data.File("UNITHIST.DAT")).back() != '\n') {
      ++torn;
    }
    for (size_t line = lines_then.back(); line < lines.size(); ++line) {
      HistoryEntry entry;
      std::string why;
      ASSERT_TRUE(DecodeHistoryLine(lines[line], entry, why)) << why << ": " << lines[line];
      ASSERT_EQ(entry.changes.size(), 7u) << lines[line];
      const bool last = line + 1 == lines.size();
      reached[line + 1] = !last || Field1(record) == entry.changes[0].after;
      if (!reached[line + 1]) ++never_reached;
    }
    seen.push_back(record);
    lines_then.push_back(lines.size());
  }

  FileSystem files;
  std::vector<TracedEntry> traced;
  const std::string now = ReadFile(data.File("UNITDS.DAT")).substr(offset, 261);
  ASSERT_EQ(ReadHistory(
                files, data.File("UNITHIST.DAT"), nullptr, [](const HistoryEntry&) { return true; },
                [&](int) { return now; }, traced),
            0);
  ASSERT_EQ(traced.size(), reached.size());
  for (const TracedEntry& entry : traced) {
    ASSERT_EQ(entry.landed, reached.at(static_cast<size_t>(entry.line))) << "line " << entry.line;
  }
  // Every state the record was seen in is the one the history rebuilds for that moment: what
  // the last save that reached the file before it left, or what the first one found.
  for (size_t k = 0; k < seen.size(); ++k) {
    std::string rebuilt;
    bool found = false;
    for (const TracedEntry& entry : traced) {
      if (static_cast<size_t>(entry.line) > lines_then[k]) break;
      if (entry.landed) {
        rebuilt = entry.record_after;
        found = true;
      }
    }
    if (!found) {
      for (const TracedEntry& entry : traced) {
        if (entry.landed) {
          rebuilt = entry.record_before;
          found = true;
          break;
        }
      }
    }
    ASSERT_TRUE(found);
    ASSERT_EQ(rebuilt, seen[k]) << "after kill " << k;
  }
  std::printf(
      "%d kills, %zu saves in the history, %d of them never reached the file, %d torn "
      "last lines\n",
      kKills, traced.size(), never_reached, torn);
  EXPECT_GT(traced.size(), static_cast<size_t>(never_reached)) << "no save went through";
}

}  // namespace
}  // namespace unitprof
