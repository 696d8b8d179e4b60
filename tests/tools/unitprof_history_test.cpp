// unitprof-history: the saves listed newest first as text, CSV and JSON and filtered; a damaged
// record's bytes shown; a restore dry, plain, refused and forced, the record file compared
// byte for byte each time; and bad use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "profiles/profile_history.h"
#include "support/read_only_folder.h"
#include "support/suite_commands.h"

namespace unitprof {
namespace {

using testing::CaptionLines;
using testing::CommandOutcome;
using testing::ProfileBytes;
using testing::ReadFile;
using testing::ShellQuoted;
using testing::SuiteOnDisk;
using testing::TempDir;

const std::vector<std::string> kCaptions = {"Keys issued",      "Parking bay",   "Pets",
                                            "Contact",          "Meter numbers", "Access notes",
                                            "Maintenance notes"};
const std::array<std::string, 8> kCaptionsInForce = {
    "",        "Keys issued",   "Parking bay",  "Pets",
    "Contact", "Meter numbers", "Access notes", "Maintenance notes"};

std::string HostName() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// The commands run as maria over ssh from 10.0.0.5, in UTC.
const SaveSource kMaria = {"maria", "10.0.0.5", HostName()};
const SaveSource kJohn = {"john", "pts/4", HostName()};
const char kAsMaria[] = "env TZ=UTC LOGNAME=maria SSH_CLIENT='10.0.0.5 4711 22' ";

// 2025-01-06 at 09:00 UTC plus `minutes`.
int64_t At(int minutes) {
  return 1736154000000 + static_cast<int64_t>(minutes) * 60000;
}

// A suite of flats A1, B2 and C3 with a history: each save is made as the program makes it,
// from the record as it stands to the record with `fields` set, by `who` at `minutes`.
class History : public ::testing::Test {
 protected:
  History() {
    suite.WriteContext();
    suite.WriteCaptions(CaptionLines(kCaptions));
    records = ProfileBytes({}, "A1") + ProfileBytes({}, "B2") + ProfileBytes({}, "C3");
  }
  // A save of flat `n` (1-based) changing `fields` (field number, text), noted in the
  // history; written to the record file unless `lost` (a kill between the two writes).
  void Save(int n, const std::vector<std::pair<int, std::string>>& fields, const SaveSource& who,
            int minutes, bool lost = false) {
    const std::string unit = suite.units[n - 1];
    const size_t offset = static_cast<size_t>(n - 1) * 261;
    const std::string stored = offset < records.size() ? records.substr(offset, 261) : "";
    ProfileRecord record = stored.size() == 261 && IsValidProfile(DecodeProfile(stored), unit)
                               ? DecodeProfile(stored)
                               : BlankProfile(unit);
    for (const auto& [field, text] : fields) record.Field(field) = text;
    const std::string written = EncodeProfile(record);
    HistoryEntry entry;
    ASSERT_TRUE(ProfileSaveEntry(stored, written, unit, n, kCaptionsInForce, entry));
    entry.utc_ms = At(minutes);
    entry.source = who;
    entry.program = "unitprof";
    history += EncodeHistoryLine(entry);
    if (!lost) records.replace(offset, 261, written);
  }
  void Write() {
    suite.WriteProfiles(records);
    testing::WriteFile(suite.Data("UNITHIST.DAT"), history);
  }
  CommandOutcome Run(const std::string& arguments) {
    return testing::RunCommand(kAsMaria + std::string(UNITPROF_HISTORY) + " --context " +
                                   ShellQuoted(suite.Context()) + " " + arguments,
                               scratch);
  }
  std::string Field(int n, int field) {
    const std::string bytes = ReadFile(suite.Data("UNITDS.DAT"));
    return WithoutTrailingBlanks(DecodeProfile(bytes.substr((n - 1) * 261, 261)).Field(field));
  }

  SuiteOnDisk suite{{"A1", "B2", "C3"}};
  TempDir scratch;
  std::string records;
  std::string history;
};

TEST_F(History, ListsEveryChangedFieldNewestFirstAndMarksASaveThatNeverReachedTheFile) {
  Save(1, {{1, "3 keys"}}, kMaria, 0);
  Save(2, {{2, "Bay 4"}, {3, "Cat \"Miso\""}}, kJohn, 5);
  Save(1, {{1, "2 keys"}}, kJohn, 10, /*lost=*/true);
  Write();
  const CommandOutcome listed = Run("");
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.err, "");
  EXPECT_EQ(listed.out,
            "2025-01-06 09:10:00  john  pts/4  A1  Keys issued  \"3 keys\" \xE2\x86\x92 "
            "\"2 keys\"  [never reached UNITDS.DAT]\n"
            "2025-01-06 09:05:00  john  pts/4  B2  Parking bay  \"\" \xE2\x86\x92 \"Bay 4\"\n"
            "2025-01-06 09:05:00  john  pts/4  B2  Pets  \"\" \xE2\x86\x92 \"Cat \"Miso\"\"\n"
            "2025-01-06 09:00:00  maria  10.0.0.5  A1  Keys issued  \"\" \xE2\x86\x92 "
            "\"3 keys\"\n");

  // Filters, alone and together; what none matches is exit status 1.
  const struct {
    std::string arguments;
    int lines;
  } filters[] = {
      {"--unit A1", 2},
      {"--unit B2 --field Pets", 1},
      {"--user maria", 1},
      {"--since '2025-01-06 09:05'", 3},
      {"--until 2025-01-06T09:04:59", 1},
      {"--since 2025-01-06T09:05:00.000Z --until 2025-01-06T09:05:00.000Z", 2},
      {"--until 2025-01-06", 4},  // a day alone runs to its end
      {"--unit C3", 0},
      {"--user nobody", 0},
  };
  for (const auto& f : filters) {
    const CommandOutcome outcome = Run(f.arguments);
    EXPECT_EQ(outcome.status, f.lines == 0 ? 1 : 0) << f.arguments << outcome.err;
    EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), f.lines) << f.arguments;
    if (f.lines == 0) {
      EXPECT_EQ(outcome.err,
                "unitprof-history: no saves in " + suite.Data("UNITHIST.DAT") + " match\n");
    }
  }
}

// The history's CSV is guarded as the export's: a text that a spreadsheet would run as a
// formula gets a leading ' unless --raw, and the JSON holds it as it is.
TEST_F(History, CsvTextsThatStartFormulasGetALeadingQuoteUnlessRaw) {
  Save(1, {{1, "=2+3"}}, kMaria, 0);
  Save(1, {{1, "@SUM(A1)"}}, kMaria, 1);
  Write();
  const std::string row_after = ",Keys issued,'=2+3,'@SUM(A1),yes,,\r\n";
  const CommandOutcome guarded = Run("--format csv");
  EXPECT_EQ(guarded.status, 0) << guarded.err;
  EXPECT_NE(guarded.out.find(row_after), std::string::npos) << guarded.out;
  EXPECT_NE(guarded.out.find(",Keys issued,,'=2+3,yes,,\r\n"), std::string::npos) << guarded.out;
  const CommandOutcome raw = Run("--format csv --raw");
  EXPECT_EQ(raw.status, 0) << raw.err;
  EXPECT_NE(raw.out.find(",Keys issued,=2+3,@SUM(A1),yes,,\r\n"), std::string::npos) << raw.out;
  EXPECT_EQ(raw.out.find('\''), std::string::npos) << raw.out;
  const CommandOutcome json = Run("--format json");
  EXPECT_NE(json.out.find("\"=2+3\""), std::string::npos) << json.out;
}

// A listing that cannot be written is told in words, with exit status 2 (1 means that
// nothing matched); -C takes --context from its folder.
TEST_F(History, AnOutputThatCannotBeWrittenIsToldInWordsAndFolderOptionTakesTheContext) {
  Save(1, {{1, "3 keys"}}, kMaria, 0);
  Write();
  for (const auto& c : testing::kUnwritableOutputs) {
    const CommandOutcome outcome = Run(c.redirect);
    EXPECT_EQ(outcome.status, 2) << c.redirect;
    EXPECT_EQ(outcome.err, std::string("unitprof-history: ") + c.says) << c.redirect;
  }
  const CommandOutcome from_folder =
      testing::RunCommand(kAsMaria + std::string(UNITPROF_HISTORY) + " -C " +
                              ShellQuoted(suite.dir.path().string()) + " --context SUITE.CTX",
                          scratch);
  EXPECT_EQ(from_folder.status, 0) << from_folder.err;
  EXPECT_NE(from_folder.out.find("A1  Keys issued"), std::string::npos) << from_folder.out;
}

TEST_F(History, WritesCsvAsTheExportDoesAndJsonAsTheHistoryHoldsIt) {
  Save(1, {{1, "a, \"b\""}}, kMaria, 0);
  Save(1, {{1, "c"}}, kJohn, 1, /*lost=*/true);
  Write();
  const CommandOutcome csv = Run("--format csv");
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "Time,Kind,User,Terminal,Host,Flat,Record,Field,Caption,Before,After,Reached the "
            "file,Restored to,Replaced bytes\r\n"
            "2025-01-06T09:01:00.000Z,profile,john,pts/4," +
                HostName() +
                ",A1,1,1,Keys issued,\"a, \"\"b\"\"\",c,no,,\r\n"
                "2025-01-06T09:00:00.000Z,profile,maria,10.0.0.5," +
                HostName() + ",A1,1,1,Keys issued,,\"a, \"\"b\"\"\",yes,,\r\n");
  const CommandOutcome json = Run("--format json");
  EXPECT_EQ(json.status, 0) << json.err;
  const auto list = nlohmann::json::parse(json.out);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["user"], "john");
  EXPECT_EQ(list[0]["reached_file"], false);
  EXPECT_EQ(list[0]["line"], 2);
  EXPECT_EQ(list[1]["changes"][0]["after"], "a, \"b\"");
  EXPECT_EQ(list[1]["reached_file"], true);
}

TEST_F(History, ShowsTheBytesASaveReplaced) {
  // Flat A1's place holds a record with a bad mark, B2's one of C3 (a reordered list leaves
  // that), C3's a partial one at the end of the file.
  const std::string bad_mark = ProfileBytes({"Keys: 2 \xDB"}, "A1", "XXXX");
  const std::string foreign = ProfileBytes({"C3's keys"}, "C3");
  records = bad_mark + foreign + ProfileBytes({}, "C3").substr(0, 100);
  Save(1, {{1, "new"}}, kMaria, 0);
  Save(2, {}, kMaria, 1);
  Save(3, {}, kMaria, 2);
  Write();
  const CommandOutcome listed = Run("");
  EXPECT_EQ(listed.status, 0) << listed.err;
  std::istringstream lines(listed.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line,
            "2025-01-06 09:02:00  maria  10.0.0.5  C3  (replaced a partial record of 100 "
            "bytes)  \"" +
                std::string(100, ' ') + "\"");
  std::getline(lines, line);
  EXPECT_EQ(line.substr(0, 78),
            "2025-01-06 09:01:00  maria  10.0.0.5  B2  (replaced the owner key \"C3\")  \"C3's");
  std::getline(lines, line);
  EXPECT_EQ(line.substr(0, 77),
            "2025-01-06 09:00:00  maria  10.0.0.5  A1  (replaced a bad record mark)  \"Keys");
  EXPECT_NE(line.find("\xE2\x96\x88"), std::string::npos) << "the byte DB as its glyph";
  std::getline(lines, line);
  EXPECT_EQ(line,
            "2025-01-06 09:00:00  maria  10.0.0.5  A1  Keys issued  \"\" \xE2\x86\x92 "
            "\"new\"");
  // Whole, in the JSON and the CSV.
  const auto list = nlohmann::json::parse(Run("--format json").out);
  EXPECT_EQ(list[2]["was"], "not valid");
  EXPECT_EQ(list[2]["replaced"], HistoryHex(bad_mark));
  EXPECT_EQ(list[1]["replaced"], HistoryHex(foreign));
  EXPECT_NE(Run("--format csv").out.find(",yes,," + HistoryHex(foreign) + "\r\n"),
            std::string::npos);
}

TEST_F(History, RestoresADryRunAPlainOneARefusedOneAndAForcedOne) {
  Save(1, {{1, "3 keys"}, {2, "Bay 4"}}, kMaria, 0);
  Save(1, {{1, "2 keys"}}, kMaria, 10);  // maria's own slip
  Save(1, {{2, "Bay 9"}}, kJohn, 20);    // a colleague's change
  Save(2, {{1, "B2's"}}, kJohn, 25);
  Write();
  const std::string before = ReadFile(suite.Data("UNITDS.DAT"));
  const std::string history_before = ReadFile(suite.Data("UNITHIST.DAT"));

  // Back to 09:05: field 1 was maria's own slip since; field 2 was changed by john.
  const CommandOutcome dry = Run("--restore A1 --at '2025-01-06 09:05' --dry-run");
  EXPECT_EQ(dry.status, 1) << dry.err;
  EXPECT_EQ(dry.out,
            "field 1 (Keys issued): would put back \"3 keys\" over \"2 keys\"\n"
            "field 2 (Parking bay): left as it is: changed at pts/4 by john on " +
                HostName() + " at 2025-01-06 09:20:00 since then; --force puts back \"Bay 4\"\n");
  EXPECT_EQ(ReadFile(suite.Data("UNITDS.DAT")), before);
  EXPECT_EQ(ReadFile(suite.Data("UNITHIST.DAT")), history_before);

  // Only maria's own change goes back; the file is as F10 would leave it.
  const CommandOutcome refused = Run("--restore A1 --at '2025-01-06 09:05'");
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_EQ(refused.out.substr(0, refused.out.find('\n')),
            "field 1 (Keys issued): put back \"3 keys\" over \"2 keys\"");
  std::string expected = before;
  expected.replace(0, 261, ProfileBytes({"3 keys", "Bay 9"}, "A1"));
  EXPECT_EQ(ReadFile(suite.Data("UNITDS.DAT")), expected);

  // The restore's own entry, made as F10's save makes one.
  std::string history = ReadFile(suite.Data("UNITHIST.DAT"));
  ASSERT_EQ(history.substr(0, history_before.size()), history_before);
  HistoryEntry entry;
  std::string why;
  const std::string last = history.substr(history_before.size());
  ASSERT_TRUE(DecodeHistoryLine(last.substr(0, last.size() - 1), entry, why)) << why;
  EXPECT_EQ(entry.program, "unitprof-history");
  EXPECT_EQ(entry.source, kMaria);
  EXPECT_EQ(entry.restored_at, At(5));
  EXPECT_EQ(entry.changes, (std::vector<HistoryChange>{{1, "Keys issued", "2 keys", "3 keys"}}));

  // Forced: john's change goes back too.
  const CommandOutcome forced = Run("--restore A1 --at '2025-01-06 09:05' --force");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.out, "field 2 (Parking bay): put back \"Bay 4\" over \"Bay 9\"\n");
  expected.replace(0, 261, ProfileBytes({"3 keys", "Bay 4"}, "A1"));
  EXPECT_EQ(ReadFile(suite.Data("UNITDS.DAT")), expected);

  // Nothing left to put back: exit 0, the file as it was.
  const CommandOutcome again = Run("--restore A1 --at '2025-01-06 09:05' --force");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out,
            "Flat A1: its fields are as they were at 2025-01-06 09:05:00; nothing to do\n");
  EXPECT_EQ(ReadFile(suite.Data("UNITDS.DAT")), expected);
  // Before the first save: the blank profile the record was (john's save taken back).
  const CommandOutcome first = Run("--restore B2 --at 2025-01-06 --force");
  EXPECT_EQ(first.status, 0) << first.err;
  expected.replace(261, 261, ProfileBytes({}, "B2"));
  EXPECT_EQ(ReadFile(suite.Data("UNITDS.DAT")), expected);
}

// A restore on a read-only mount says why in words, and leaves both files as they were: the
// history, noted first, is what cannot be written.
TEST_F(History, ARestoreThatCannotBeWrittenSaysWhyInWords) {
  Save(1, {{1, "3 keys"}}, kMaria, 0);
  Save(1, {{1, "2 keys"}}, kMaria, 10);
  Write();
  testing::ReadOnlyFolder folder;
  UNITPROF_NEEDS_MOUNTED(folder);
  const std::string context = suite.CopyTo(folder.path());
  ASSERT_TRUE(folder.MakeReadOnly()) << folder.why();
  const std::string records = ReadFile(folder.File("DATA/UNITDS.DAT"));
  const std::string history = ReadFile(folder.File("DATA/UNITHIST.DAT"));
  const CommandOutcome restore =
      testing::RunCommand(kAsMaria + std::string(UNITPROF_HISTORY) + " --context " +
                              ShellQuoted(context) + " --restore A1 --at '2025-01-06 09:05'",
                          scratch);
  EXPECT_EQ(restore.status, 2);
  EXPECT_EQ(restore.err, "unitprof-history: " + folder.File("DATA/UNITHIST.DAT") +
                             ": could not be written: it is write-protected (a read-only file "
                             "system, or no permission); Flat A1 is as it was\n");
  EXPECT_EQ(ReadFile(folder.File("DATA/UNITDS.DAT")), records);
  EXPECT_EQ(ReadFile(folder.File("DATA/UNITHIST.DAT")), history);
}

TEST_F(History, RestoresNothingFromNoHistoryAndNothingOfAUnitTheSuiteDoesNotList) {
  Write();
  const CommandOutcome none = Run("--restore A1 --at 2025-01-06");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "Flat A1: no saves in the history; nothing to put back\n");
  const CommandOutcome unlisted = Run("--restore Z9 --at 2025-01-06");
  EXPECT_EQ(unlisted.status, 2);
  EXPECT_EQ(unlisted.err, "unitprof-history: the suite lists no Flat Z9\n");
}

TEST(HistoryBadUse, IsExitStatus2WithOneClearLine) {
  TempDir scratch;
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"--bogus", "unknown option '--bogus'"},
      {"extra", "unexpected argument 'extra'"},
      {"--unit", "--unit needs a value"},
      {"--unit ''", "--unit needs a value"},
      {"--unit A1 --unit B2", "--unit given twice"},
      {"--format xml", "--format takes text, csv or json, not 'xml'"},
      {"--since yesterday",
       "--since takes a date or time such as 2025-01-06 or 2025-01-06 14:30, not 'yesterday'"},
      {"--until 2025-02-30",
       "--until takes a date or time such as 2025-01-06 or 2025-01-06 14:30, not '2025-02-30'"},
      {"--since 2025-02-02 --until 2025-02-01", "--since is after --until"},
      {"--at 2025-01-06", "--at goes with --restore ID"},
      {"--dry-run", "--dry-run goes with --restore ID"},
      {"--force", "--force goes with --restore ID"},
      {"--force=yes", "--force takes no value"},
      {"--restore A1", "--restore needs --at TIME"},
      {"--restore A1 --at 2025-01-06 --unit A1",
       "--restore takes only --at, --dry-run, --force and --context"},
      {"--unit $'A\\xe2\\x82\\xac'",
       "--unit 'A\xE2\x82\xAC' has a character that code page 437 lacks, which no unit or "
       "caption can hold"},
      {"--user $'\\x1b[31m'", ""},  // a filter, not bad use: no suite given
  };
  for (const auto& c : cases) {
    const CommandOutcome outcome =
        testing::RunCommand("env -u SUITE_CONTEXT bash -c " +
                                ShellQuoted(std::string(UNITPROF_HISTORY) + " " + c.arguments),
                            scratch);
    EXPECT_EQ(outcome.status, 2) << c.arguments;
    EXPECT_EQ(outcome.out, "") << c.arguments;
    const std::string expected =
        c.message.empty()
            ? "unitprof-history: no suite: give --context FILE, or set SUITE_CONTEXT to the "
              "suite's context file (see unitprof-history --help)\n"
            : "unitprof-history: " + c.message + " (see unitprof-history --help)\n";
    EXPECT_EQ(outcome.err, expected) << c.arguments;
  }
}

}  // namespace
}  // namespace unitprof
