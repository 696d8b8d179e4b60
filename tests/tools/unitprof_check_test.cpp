// unitprof-check: a sound suite, a table of damaged files with their one-line findings and
// advice, the summary line and --quiet, bad use.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "profiles/profile_history.h"
#include "support/suite_commands.h"

namespace unitprof {
namespace {

using testing::CaptionLines;
using testing::CommandOutcome;
using testing::ProfileBytes;
using testing::ShellQuoted;
using testing::SuiteOnDisk;
using testing::TempDir;

const std::vector<std::string> kCaptions = {
    "Keys issued",  "Parking bay",      "Pets, if any", "Contact \"day\"", "",
    "Access notes", "Maintenance notes"};

// A sound suite: A1 and C3 have profiles; B2's record is the zero bytes a write of C3's
// record past the end leaves.
class Check : public ::testing::Test {
 protected:
  Check() {
    suite.WriteContext();
    suite.WriteCaptions(CaptionLines(kCaptions));
    WriteRecords({ProfileBytes({"2 front, 1 back", "Bay 14", "1 cat \"Miso\""}, "A1"),
                  std::string(261, '\0'), ProfileBytes({"", "", "", "", "", "~ {ok} |"}, "C3")});
  }
  void WriteRecords(const std::vector<std::string>& records, const std::string& tail = "") {
    std::string bytes;
    for (const std::string& record : records) bytes += record;
    suite.WriteProfiles(bytes + tail);
  }
  CommandOutcome Run(const std::string& arguments) {
    return testing::RunCommand(std::string(UNITPROF_CHECK) + " " + arguments, scratch);
  }
  CommandOutcome RunOnSuite(const std::string& options = "") {
    return Run(options + "--context " + ShellQuoted(suite.Context()));
  }
  // The summary line of the suite's check.
  std::string Summary(int profiles, const std::string& findings) const {
    return Profiles() + ": 3 units listed, " + std::to_string(profiles) + " profile" +
           (profiles == 1 ? ", " : "s, ") + findings + "\n";
  }
  std::string Profiles() const { return suite.Data("UNITDS.DAT"); }
  std::string Captions() const { return suite.Data("UPROF.DAT"); }

  SuiteOnDisk suite{{"A1", "B2", "C3"}};
  TempDir scratch;
};

TEST_F(Check, ASoundSuiteHasNoFindings) {
  const auto profiles = testing::ReadFile(Profiles());
  const CommandOutcome outcome = RunOnSuite();
  EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.out, Summary(2, "no findings"));
  EXPECT_EQ(outcome.err, "");
  // --quiet leaves only the findings: none.
  const CommandOutcome quiet = RunOnSuite("--quiet ");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(testing::ReadFile(Profiles()), profiles);

  // A record of blanks is no profile either; a shorter file leaves the last units without
  // records; missing files are the ones the program creates at start.
  WriteRecords({ProfileBytes({"x"}, "A1"), std::string(261, ' ')});
  EXPECT_EQ(RunOnSuite().status, 0) << RunOnSuite().out;
  std::filesystem::remove(Profiles());
  std::filesystem::remove(Captions());
  const CommandOutcome empty = RunOnSuite();
  EXPECT_EQ(empty.status, 0) << empty.out;
  EXPECT_FALSE(std::filesystem::exists(Profiles()));
  EXPECT_FALSE(std::filesystem::exists(Captions()));
}

// The letters, signs and lines of code page 437 above 127 are typed on the screens like any
// other; a control byte is not.
TEST_F(Check, Cp437LettersAreTypeableAControlByteIsNot) {
  const struct {
    const char* field;
    const char* caption;
    std::vector<std::string> findings;
  } cases[] = {
      {"M\x81ller & S\x94hne, \x9C"
       "5 \xAB",
       "Sch\x81ssel \xC4\xB4\xFF",
       {}},
      {"M\x81ller\x1B",
       "Keys",
       {"field 1: 1 byte that the review screen cannot type: 0x1B at column 7; it shows and "
        "prints as it is, but once changed on the review screen cannot be typed back"}},
      {"ok",
       "Schl\x81ssel\x7F",
       {"line 1: 1 byte that the set-up screen cannot type: 0x7F at column 10; it shows and "
        "prints as it is, but once changed on the set-up screen cannot be typed back"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    WriteRecords({ProfileBytes({c.field}, "A1")});
    std::vector<std::string> captions = kCaptions;
    captions[0] = c.caption;
    suite.WriteCaptions(CaptionLines(captions));
    const CommandOutcome outcome = RunOnSuite("--quiet ");
    std::string expected;
    for (const std::string& finding : c.findings) {
      expected += (finding.rfind("field", 0) == 0 ? Profiles() + " record 1 (Flat A1), "
                                                  : Captions() + " ") +
                  finding + "\n";
    }
    EXPECT_EQ(outcome.status, c.findings.empty() ? 0 : 1) << outcome.out;
    EXPECT_EQ(outcome.out, expected);
  }
}

TEST_F(Check, NamesEachDamageOnALineOfItsOwn) {
  const std::string sound_a1 = ProfileBytes({"2 front, 1 back"}, "A1");
  const std::string sound_c3 = ProfileBytes({"notes"}, "C3");
  const struct {
    const char* damage;
    std::function<void()> make;
    std::vector<std::string> findings;
  } cases[] = {
      {"bad mark",
       [&] {
         WriteRecords({sound_a1, ProfileBytes({"x"}, "B2", "ABCD"), sound_c3});
       },
       {Profiles() +
        " record 2 (Flat B2): not valid: the record mark is 41 42 43 44, not C7 C4 "
        "C4 B6; the review screen shows this unit blank; F10 there replaces the record"}},
      {"a zero mark on a record with text",
       [&] {
         WriteRecords({sound_a1, ProfileBytes({"left"}, "B2", std::string(4, '\0')), sound_c3});
       },
       {Profiles() + " record 2 (Flat B2): not valid: the record mark is 00 00 00 00, not C7 C4 "
                     "C4 B6; the review screen shows this unit blank; F10 there replaces the "
                     "record"}},
      {"foreign key",
       [&] {
         WriteRecords({sound_a1, ProfileBytes({"x"}, "C3"), sound_c3});
       },
       {Profiles() + " record 2 (Flat B2): not valid: the owner key \"C3\" belongs to Flat C3 "
                     "(record 3); the review screen shows this unit blank; F10 there replaces "
                     "the record"}},
      {"unknown key",
       [&] {
         WriteRecords({sound_a1,
                       ProfileBytes({"x"},
                                    "Z\x82"
                                    "9"),
                       sound_c3});
       },
       {Profiles() + " record 2 (Flat B2): not valid: the owner key \"Z\xC3\xA9"
                     "9\" is that of no listed Flat; the review screen shows this unit blank; "
                     "F10 there replaces the record"}},
      {"partial record",
       [&] {
         WriteRecords({sound_a1, std::string(261, '\0')}, std::string(78, ' '));
       },
       {Profiles() + ": the last 78 bytes are a partial record (the file's length, 600, is no "
                     "multiple of 261); record 3 is Flat C3's: the review screen shows it blank, "
                     "and F10 there writes the record whole"}},
      {"records past UnitCount",
       [&] {
         WriteRecords({sound_a1, std::string(261, '\0'), sound_c3, sound_a1, sound_c3});
       },
       {Profiles() + ": records 4 to 5 lie past UnitCount (3); no Flat reads them; they are "
                     "kept, but no screen shows them unless the suite lists more units"}},
      {"long caption",
       [&] {
         std::vector<std::string> captions = kCaptions;
         captions[2] = "Pets, if any, and how";  // 21 characters
         suite.WriteCaptions(CaptionLines(captions));
       },
       {Captions() + " line 3: the caption is 21 characters, more than the 20 the screens have "
                     "room for; it runs into what stands beside it; choice 3 of the profile "
                     "menu renames it"}},
      {"extra caption lines",
       [&] {
         std::vector<std::string> captions = kCaptions;
         captions.insert(captions.end(), {"Eighth", ""});
         suite.WriteCaptions(CaptionLines(captions));
       },
       {Captions() + ": 2 lines after the seventh (lines 8 to 9), which the program ignores; "
                     "F10 on the set-up screen (choice 3 of the profile menu) writes the file "
                     "anew with seven lines"}},
      {"untypeable bytes in a field",
       [&] {
         WriteRecords({ProfileBytes({"", "", "caf\x82 \x01|\tend"}, "A1"), std::string(261, '\0'),
                       sound_c3});
       },
       {Profiles() + " record 1 (Flat A1), field 3: 2 bytes that the review screen cannot type: "
                     "0x01 at column 6, 0x09 at column 8; they show and print as they are, but "
                     "once changed on the review screen cannot be typed back"}},
      {"an untypeable byte in a caption",
       [&] {
         std::vector<std::string> captions = kCaptions;
         captions[6] = "Notes\x7F";
         suite.WriteCaptions(CaptionLines(captions));
       },
       {Captions() + " line 7: 1 byte that the set-up screen cannot type: 0x7F at column 6; "
                     "it shows and prints as it is, but once changed on the set-up screen "
                     "cannot be typed back"}},
      {"several findings at once",
       [&] {
         WriteRecords({ProfileBytes({"x"}, "B2"), ProfileBytes({"y"}, "B2", "XXXX")}, "\x01");
         std::vector<std::string> captions = kCaptions;
         captions[0] = std::string(25, 'K');
         captions.push_back("8");
         suite.WriteCaptions(CaptionLines(captions));
       },
       {Profiles() + " record 1 (Flat A1): not valid: the owner key \"B2\" belongs to Flat B2 "
                     "(record 2); the review screen shows this unit blank; F10 there replaces "
                     "the record",
        Profiles() + " record 2 (Flat B2): not valid: the record mark is 58 58 58 58, not C7 C4 "
                     "C4 B6; the review screen shows this unit blank; F10 there replaces the "
                     "record",
        Profiles() + ": the last 1 byte is a partial record (the file's length, 523, is no "
                     "multiple of 261); record 3 is Flat C3's: the review screen shows it "
                     "blank, and F10 there writes the record whole",
        Captions() + " line 1: the caption is 25 characters, more than the 20 the screens have "
                     "room for; it runs into what stands beside it; choice 3 of the profile "
                     "menu renames it",
        Captions() + ": 1 line after the seventh (line 8), which the program ignores; F10 on "
                     "the set-up screen (choice 3 of the profile menu) writes the file anew "
                     "with seven lines"}},
  };
  for (const auto& c : cases) {
    // Each damage starts from sound files.
    WriteRecords({sound_a1, std::string(261, '\0'), sound_c3});
    suite.WriteCaptions(CaptionLines(kCaptions));
    c.make();
    const CommandOutcome outcome = RunOnSuite("--quiet ");
    std::string expected;
    for (const std::string& finding : c.findings) expected += finding + "\n";
    EXPECT_EQ(outcome.status, 1) << c.damage;
    EXPECT_EQ(outcome.out, expected) << c.damage;
    EXPECT_EQ(outcome.err, "") << c.damage;
    // Without --quiet the same findings, then the summary line.
    const CommandOutcome summed = RunOnSuite();
    EXPECT_EQ(summed.status, 1) << c.damage;
    ASSERT_EQ(summed.out.rfind(expected, 0), 0u) << c.damage << summed.out;
    const std::string summary = summed.out.substr(expected.size());
    EXPECT_EQ(summary.rfind(Profiles() + ": 3 units listed, ", 0), 0u) << summary;
    const std::string count =
        std::to_string(c.findings.size()) + (c.findings.size() == 1 ? " finding\n" : " findings\n");
    EXPECT_TRUE(summary.ends_with(count)) << summary;
  }
}

// The summary counts the listed units, the valid profiles among their records and the
// findings.
TEST_F(Check, SummaryLineCountsUnitsProfilesAndFindings) {
  const std::string sound_a1 = ProfileBytes({"2 front, 1 back"}, "A1");
  const struct {
    std::vector<std::string> records;
    std::string summary;
  } cases[] = {
      {{}, Summary(0, "no findings")},
      {{sound_a1}, Summary(1, "no findings")},
      {{sound_a1, ProfileBytes({"x"}, "A1"), ProfileBytes({"y"}, "C3")}, Summary(2, "1 finding")},
      {{ProfileBytes({"x"}, "C3"), ProfileBytes({"x"}, "C3", "XXXX"), ProfileBytes({"y"}, "C3")},
       Summary(1, "2 findings")},
  };
  for (const auto& c : cases) {
    WriteRecords(c.records);
    const CommandOutcome outcome = RunOnSuite();
    const size_t last_line = outcome.out.rfind('\n', outcome.out.size() - 2);
    EXPECT_EQ(outcome.out.substr(last_line == std::string::npos ? 0 : last_line + 1), c.summary)
        << outcome.out;
  }
}

// A history entry of a save of flat A1 (record 1) from `before` to `after` record bytes.
std::string HistoryLine(const std::string& before, const std::string& after) {
  HistoryEntry entry;
  EXPECT_TRUE(ProfileSaveEntry(before, after, "A1", 1, {}, entry));
  entry.utc_ms = 1736154000000;
  entry.program = "unitprof";
  return EncodeHistoryLine(entry);
}

std::string CaptionsLine(const std::vector<std::string>& before,
                         const std::vector<std::string>& after) {
  HistoryEntry entry;
  std::array<std::string, 8> from, to;
  for (int i = 1; i <= 7; ++i) {
    from[i] = before[i - 1];
    to[i] = after[i - 1];
  }
  EXPECT_TRUE(CaptionsSaveEntry(from, to, entry));
  entry.utc_ms = 1736154000000;
  entry.program = "unitprof";
  return EncodeHistoryLine(entry);
}

TEST_F(Check, NamesTheHistorysTornLineItsLinesThatAreNoEntriesAndSavesThatNeverLanded) {
  const std::string a1 = ProfileBytes({"2 front, 1 back", "Bay 14", "1 cat \"Miso\""}, "A1");
  const std::string earlier = ProfileBytes({"1 front", "Bay 14", "1 cat \"Miso\""}, "A1");
  std::vector<std::string> renamed = kCaptions;
  renamed[0] = "Keys";
  const std::string history = suite.Data("UNITHIST.DAT");
  // A sound history: A1's save and a caption save that both reached their files.
  testing::WriteFile(history, HistoryLine("", earlier) + HistoryLine(earlier, a1) +
                                  CaptionsLine(renamed, kCaptions));
  const CommandOutcome sound = RunOnSuite("--quiet ");
  EXPECT_EQ(sound.status, 0) << sound.out;
  EXPECT_EQ(sound.out, "");

  testing::WriteFile(history, HistoryLine("", earlier) + HistoryLine(earlier, a1) +
                                  "{\"time\":1}\n" + HistoryLine(a1, earlier) +
                                  CaptionsLine(kCaptions, renamed) + "{\"time\":\"2025");
  const CommandOutcome outcome = RunOnSuite("--quiet ");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out,
            history +
                " line 3: not a well-formed entry: \"time\" is not a text; unitprof-history and "
                "the review screen's history leave it out\n" +
                history + " line 4: the save of Flat A1 (record 1) never reached " + Profiles() +
                ": the program stopped between writing the history and the record, which is as "
                "it was; unitprof-history --restore with the save's time saves that text\n" +
                history + " line 5: the caption save never reached " + Captions() +
                ": the program stopped between writing the history and the captions, which are "
                "as they were; F10 on the set-up screen saves them again\n" +
                history +
                " line 6: the last line has no line end: a save stopped while writing it; it "
                "is ignored, and the next save cuts it off\n");
  EXPECT_EQ(outcome.err, "");
}

// The suite's list as the records see it: an identifier longer than a key, an empty entry.
TEST_F(Check, RecordsThatTheListLeavesUnreachable) {
  SuiteOnDisk listed{{"A1", "TOWER12B", ""}};
  listed.WriteContext();
  listed.WriteProfiles(ProfileBytes({"x"}, "A1") + ProfileBytes({"y"}, "TOWER12B") +
                       ProfileBytes({"z"}, ""));
  const CommandOutcome outcome = Run("--context " + ShellQuoted(listed.Context()));
  EXPECT_EQ(outcome.status, 1);
  const std::string profiles = listed.Data("UNITDS.DAT");
  EXPECT_EQ(outcome.out, profiles +
                             " record 2 (Flat TOWER12B): not valid: the owner key \"TOWER12\" is "
                             "the identifier cut to 7 characters; an identifier longer than that "
                             "never reads back: the review screen shows this unit blank whatever "
                             "F10 saves; give the unit an identifier of at most 7 characters in "
                             "the suite's list\n" +
                             profiles +
                             " record 3: entry 3 of UnitNumbers is empty, so no Flat reads this "
                             "record; it is kept, but no screen shows it unless the suite lists a "
                             "unit there again\n" +
                             profiles + ": 2 units listed, 1 profile, 2 findings\n");
}

TEST_F(Check, BadUseAndUnreadableSuitesExitWithTwoAndOneLine) {
  mkfifo(scratch.File("fifo").c_str(), 0600);
  const struct {
    std::string arguments;
    std::string says;
  } cases[] = {
      {"--colour", "unknown option '--colour'"},
      {"--context", "--context needs a value"},
      {"--context " + ShellQuoted(suite.Context()) + " more", "unexpected argument 'more'"},
      {"--context a --context b", "--context given twice"},
      {"", "no suite: give --context FILE, or set SUITE_CONTEXT"},
      {"--context " + ShellQuoted(scratch.File("fifo")), "not a regular file (a FIFO"},
      {"--context " + ShellQuoted(scratch.File("none.ctx")), "none.ctx"},
  };
  for (const auto& c : cases) {
    const CommandOutcome outcome = testing::RunCommand(
        "env -u SUITE_CONTEXT " + std::string(UNITPROF_CHECK) + " " + c.arguments, scratch);
    EXPECT_EQ(outcome.status, 2) << c.arguments;
    EXPECT_EQ(outcome.out, "") << c.arguments;
    EXPECT_EQ(outcome.err.rfind("unitprof-check: ", 0), 0u) << c.arguments << outcome.err;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.arguments << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
  // The suite read through SUITE_CONTEXT, its record file a FIFO: refused as the program
  // refuses it.
  std::filesystem::remove(Profiles());
  mkfifo(Profiles().c_str(), 0600);
  const CommandOutcome fifo = testing::RunCommand(
      "SUITE_CONTEXT=" + ShellQuoted(suite.Context()) + " " + UNITPROF_CHECK, scratch);
  EXPECT_EQ(fifo.status, 2);
  EXPECT_EQ(fifo.err,
            "unitprof-check: " + Profiles() + ": is a FIFO; unitprof takes only a regular file\n");
}

TEST_F(Check, HelpSaysWhatItChecks) {
  for (const char* option : {"--help", "-h"}) {
    const CommandOutcome help = Run(option);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: unitprof-check [-C FOLDER] [--quiet] [--context FILE]\n", 0),
              0u)
        << help.out;
  }
}

}  // namespace
}  // namespace unitprof
