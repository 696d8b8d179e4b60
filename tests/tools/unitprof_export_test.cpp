// unitprof-export: a small suite as CSV and as JSON, compared whole; read only; its refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/read_only_folder.h"
#include "support/suite_commands.h"

namespace unitprof {
namespace {

using testing::CaptionLines;
using testing::CommandOutcome;
using testing::ProfileBytes;
using testing::ShellQuoted;
using testing::SuiteOnDisk;
using testing::TempDir;
using testing::TenantRecord;

// The fields of one CSV line, already quoted as the file must hold them.
std::string CsvLine(const std::vector<std::string>& fields) {
  // Joins the fields as they are and quotes nothing, so a field with a comma or a quote must
  // arrive already quoted. An empty field still leaves its comma: {"C3", "", "x"} gives C3,,x.
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
  // The CR LF belongs to each line, the last one too, so lines can be put together with + to make
  // a whole file.
  return line + "\r\n";
}

// Every file of a folder and its bytes, to show that nothing changed.
std::vector<std::pair<std::string, std::string>> Snapshot(const std::string& folder) {
  // A folder is noted with empty contents, so a folder that is added or removed shows in the
  // comparison just as a file does.
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    files.emplace_back(entry.path().string(),
                       entry.is_regular_file() ? testing::ReadFile(entry.path().string()) : "");
  }
  // A directory iterator promises no order. Without the sort, two snapshots of the same folder
  // could compare unequal.
  std::sort(files.begin(), files.end());
  return files;
}

// The suite under test, built anew for each TEST_F, so a test may rewrite or delete its files
// without touching the next one. Its four flats each stand for a case: A1 has everything, B2 has a
// tenant but another flat's profile record, C3 has a profile but nobody assigned, and D4 has
// neither a tenant nor a profile record. Tests write changes into the suite first and then call
// Run, which starts the real program and returns its status and both outputs.
class Export : public ::testing::Test {
 protected:
  Export() {
    suite.WriteContext();
    // Captions with a comma, a quote, CP437 letters (ö, ß), one empty, two the same.
    suite.WriteCaptions(CaptionLines({"Keys, spare", "Pets", "Pets", "Note \"quoted\"",
                                      "Gr\x94\xE1"
                                      "e",
                                      "", "Access"}));
    // Records belong to flats by their place in the list: first A1, then B2, then C3, and none for
    // D4. C3's record has an address and a phone number but no name, and the export shows none of
    // it. Three blanks for B2's area code stay visible, as "(   )555-1234".
    suite.WriteTenants(
        TenantRecord("O'Brien, \"Pat\"", "12JD", {"Flat A1", "Quay Street"}, "5550143921") +
        TenantRecord("M\x81ller, Anke", "3", {"Flat B2", "Port Ellis", "PE4 2QT"}, "   5551234") +
        TenantRecord("", "1JD", {"nobody lives here"}, "5559999999"));
    // 1992-04-07 and 1996-02-29; a lease without an end; an unassigned flat's lease.
    suite.WriteLeases("MDGQB]MDG   MDGMDG");
    // These too go by place, but a record counts only when its owner key names the flat at that
    // place. The second one carries the key A1, so B2's seven texts come out empty and "belongs to
    // A1" appears nowhere.
    suite.WriteProfiles(
        ProfileBytes(
            {"2 front, 1 back", "1 cat \"Miso\"", "caf\x82 au lait", "", "  leading", "\xAB share"},
            "A1") +
        ProfileBytes({"belongs to A1"}, "A1") +  // a foreign key: B2 has no valid profile
        ProfileBytes({"x"}, "C3"));              // D4's record is absent
  }

  // The arguments go into a shell command line as they stand, so paths must have passed through
  // ShellQuoted. This also lets a test pass '' as an empty value.
  CommandOutcome Run(const std::string& arguments) {
    return testing::RunCommand(std::string(UNITPROF_EXPORT) + " " + arguments, scratch);
  }
  std::string ContextOption() const { return "--context " + ShellQuoted(suite.Context()); }

  SuiteOnDisk suite{{"A1", "B2", "C3", "D4"}};
  // Kept apart from the suite's folder, so a test can count what an export leaves here while a
  // snapshot of the suite stays the same.
  TempDir scratch;
};

// Each line has 16 columns: nine fixed ones and the seven captions, of which two may be alike and
// one may be empty. Texts come out as UTF-8, so the suite's byte 82 becomes C3 A9. A field with a
// comma or a quote stands in quotes with its own quotes doubled, while leading blanks alone need
// no quotes. A flat without data keeps its line, with 15 empty fields after its identifier.
const std::string kExpectedCsv =
    CsvLine({"Flat", "Tenant", "Salutation", "Address line 1", "Address line 2", "Address line 3",
             "Phone number", "Lease start date", "Lease end date", "\"Keys, spare\"", "Pets",
             "Pets", "\"Note \"\"quoted\"\"\"",
             "Gr\xC3\xB6\xC3\x9F"
             "e",
             "", "Access"}) +
    CsvLine({"A1", "\"O'Brien, \"\"Pat\"\"\"", "Mr. and Mrs. J.D.", "Flat A1", "Quay Street", "",
             "(555)014-3921", "1992-04-07", "1996-02-29", "\"2 front, 1 back\"",
             "\"1 cat \"\"Miso\"\"\"", "caf\xC3\xA9 au lait", "", "  leading", "\xC2\xBD share",
             ""}) +
    CsvLine({"B2", "\"M\xC3\xBCller, Anke\"", "Ms.", "Flat B2", "Port Ellis", "PE4 2QT",
             "(   )555-1234", "1992-04-07", "", "", "", "", "", "", "", ""}) +
    CsvLine({"C3", "", "", "", "", "", "", "", "", "x", "", "", "", "", "", ""}) +
    CsvLine({"D4", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""});

// The seven caption and text pairs of a JSON record, captions as the suite's.
std::string JsonFields(const std::vector<std::string>& texts) {
  // Written as JSON holds them, in UTF-8 and with quotes escaped. The texts passed in must be in
  // that form too, since nothing here escapes them. As a static inside the function, the list is
  // ready on the first call, which comes while kExpectedJson is being initialised.
  static const std::vector<std::string> kCaptions = {"Keys, spare",
                                                     "Pets",
                                                     "Pets",
                                                     "Note \\\"quoted\\\"",
                                                     "Gr\xC3\xB6\xC3\x9F"
                                                     "e",
                                                     "",
                                                     "Access"};
  std::string json = "\"fields\":[";
  // Texts missing at the end count as empty, so JsonFields({"x"}) gives x to the first caption and
  // "" to the other six.
  for (size_t i = 0; i < 7; ++i) {
    json += (i ? ",{\"caption\":\"" : "{\"caption\":\"") + kCaptions[i] + "\",\"text\":\"" +
            (i < texts.size() ? texts[i] : "") + "\"}";
  }
  return json + "]";
}

// One record to a line, with a comma after each but the last. A record has the same keys whether
// or not there is data: the address is three strings, and a missing date is "" rather than null or
// a dropped key. Quotes are escaped with a backslash here, where the CSV doubles them.
const std::string kExpectedJson =
    "[\n"
    " {\"unit\":\"A1\",\"name\":\"O'Brien, \\\"Pat\\\"\",\"salutation\":\"Mr. and Mrs. J.D.\","
    "\"address\":[\"Flat A1\",\"Quay Street\",\"\"],\"phone\":\"(555)014-3921\","
    "\"term_start\":\"1992-04-07\",\"term_end\":\"1996-02-29\"," +
    JsonFields({"2 front, 1 back", "1 cat \\\"Miso\\\"", "caf\xC3\xA9 au lait", "", "  leading",
                "\xC2\xBD share"}) +
    "},\n"
    " {\"unit\":\"B2\",\"name\":\"M\xC3\xBCller, Anke\",\"salutation\":\"Ms.\","
    "\"address\":[\"Flat B2\",\"Port Ellis\",\"PE4 2QT\"],\"phone\":\"(   )555-1234\","
    "\"term_start\":\"1992-04-07\",\"term_end\":\"\"," +
    JsonFields({}) +
    "},\n"
    " {\"unit\":\"C3\",\"name\":\"\",\"salutation\":\"\",\"address\":[\"\",\"\",\"\"],"
    "\"phone\":\"\",\"term_start\":\"\",\"term_end\":\"\"," +
    JsonFields({"x"}) +
    "},\n"
    " {\"unit\":\"D4\",\"name\":\"\",\"salutation\":\"\",\"address\":[\"\",\"\",\"\"],"
    "\"phone\":\"\",\"term_start\":\"\",\"term_end\":\"\"," +
    JsonFields({}) + "}\n]\n";

// The first run gives no --format, so its match with the second also shows that CSV is the
// default. The second gives no --context, so the variable alone must lead to the suite. The last
// snapshot comes after both runs and covers both.
TEST_F(Export, WritesEveryUnitAsCsvInListOrder) {
  const auto before = Snapshot(suite.dir.path());
  const CommandOutcome csv = Run(ContextOption());
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
  EXPECT_EQ(csv.out, kExpectedCsv);
  // The same through SUITE_CONTEXT and an explicit --format.
  const CommandOutcome by_environment = testing::RunCommand(
      "SUITE_CONTEXT=" + ShellQuoted(suite.Context()) + " " + UNITPROF_EXPORT + " --format=csv",
      scratch);
  EXPECT_EQ(by_environment.status, 0) << by_environment.err;
  EXPECT_EQ(by_environment.out, kExpectedCsv);
  EXPECT_EQ(Snapshot(suite.dir.path()), before);  // nothing changed, nothing added
}

TEST_F(Export, WritesEveryUnitAsJson) {
  const CommandOutcome json = Run("--format json " + ContextOption());
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.out, kExpectedJson);
}

TEST_F(Export, AnEmptySuiteIsAHeaderOrAnEmptyArray) {
  // A suite of its own, since the fixture's already has flats and data files. Run still works for
  // it, because the context is passed as an argument.
  SuiteOnDisk empty{{}};
  empty.WriteContext();  // no data files at all: the captions are the program's defaults
  const std::string context = "--context " + ShellQuoted(empty.Context());
  const CommandOutcome csv = Run(context);
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            CsvLine({"Flat", "Tenant", "Salutation", "Address line 1", "Address line 2",
                     "Address line 3", "Phone number", "Lease start date", "Lease end date",
                     "Field number 1", "Field number 2", "Field number 3", "Field number 4",
                     "Field number 5", "Field number 6", "Field number 7"}));
  const CommandOutcome json = Run("--format json " + context);
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, "[]\n");
  // Looked at after both runs, so neither format may create a data file just by trying to open it.
  EXPECT_FALSE(std::filesystem::exists(empty.Data("UPROF.DAT")));  // not created
  EXPECT_FALSE(std::filesystem::exists(empty.Data("UNITDS.DAT")));
}

TEST_F(Export, LeavesOutAnEmptyEntryOfTheList) {
  // The empty entry still takes up a place in the data files. C3 must read the third record,
  // "three"; an export that numbered only the named flats would give it the second one, "two".
  SuiteOnDisk gap{{"A1", "", "C3"}};
  gap.WriteContext();
  gap.WriteTenants("");  // a record past the end reads as blanks: nobody assigned
  gap.WriteLeases("");
  gap.WriteProfiles(ProfileBytes({"one"}, "A1") + ProfileBytes({"two"}, "") +
                    ProfileBytes({"three"}, "C3"));
  const CommandOutcome csv = Run("--context " + ShellQuoted(gap.Context()));
  EXPECT_EQ(csv.status, 0) << csv.err;
  // Drops the header with its CR LF, since this test is about the rows alone.
  const std::string rows = csv.out.substr(csv.out.find("\r\n") + 2);
  EXPECT_EQ(rows,
            CsvLine({"A1", "", "", "", "", "", "", "", "", "one", "", "", "", "", "", ""}) +
                CsvLine({"C3", "", "", "", "", "", "", "", "", "three", "", "", "", "", "", ""}));
}

TEST_F(Export, LeavesADateThatIsNoCalendarDateEmptyAndSaysSo) {
  // A lease is six bytes, three for the start and three for the end. MDG, the valid start in the
  // fixture, now stands as the end, so only the start is bad and the end must still come out.
  suite.WriteLeases("MB^MDG");  // 02-30-1992
  const CommandOutcome csv = Run(ContextOption());
  // A bad date is reported but does not fail the export: the status stays 0 and the CSV is still
  // written.
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.err,
            "unitprof-export: Flat A1: the Lease start date (bytes 4D 42 5E) is no calendar "
            "date; left empty\n");
  // The phone number is found in A1's record alone, so this match pins the empty start date to
  // A1's line.
  EXPECT_NE(csv.out.find(",(555)014-3921,,1992-04-07,"), std::string::npos) << csv.out;
}

// A text that a spreadsheet would take for a formula gets a leading ': identifiers, names,
// address lines, captions and fields that begin with = + - or @. Code page 437's bytes of a
// tab and a carriage return come out as the glyphs the screens show (no control byte reaches
// the file, so none needs the quote), and byte 0 as a blank. --raw writes the texts as they
// are; the JSON never changes them.
TEST_F(Export, TextsThatStartFormulasGetALeadingQuoteUnlessRaw) {
  SuiteOnDisk formulas{{"=A1", "-B2"}};
  formulas.WriteContext();
  // The literals are split after the hex escapes because an escape takes in every hex digit that
  // follows: "\x0DCR" would be read as the escape 0DC and an R.
  formulas.WriteCaptions(CaptionLines({"=Total", "+Extra", "-Minus", "@Mention",
                                       "\x09"
                                       "Tab",
                                       "\x0D"
                                       "CR",
                                       "Plain"}));
  // The second tenant has no phone number at all, which comes out as an empty field and not as
  // empty parentheses.
  formulas.WriteTenants(
      TenantRecord("=cmd|' /C calc'", "3", {"+44 street", "@home", "-"}, "5550143921") +
      TenantRecord("@SUM(A1)", "3", {"x"}, ""));
  formulas.WriteLeases("");
  // The length 5 is needed, since a string built from the bare literal would end at its first zero
  // byte. In the CSV the zero between a and b becomes a blank and the two at the end are dropped,
  // which leaves "a b".
  formulas.WriteProfiles(ProfileBytes({"=2+3", "+1", "-5 degrees", "@x",
                                       "\x09"
                                       "tab",
                                       "\x0D"
                                       "cr",
                                       std::string("a\0b\0\0", 5)},
                                      "=A1") +
                         ProfileBytes({"=HYPERLINK(\"http://x\",\"Bay\")"}, "-B2"));
  const std::string tab = "\xE2\x97\x8B";  // ○, the glyph of byte 9
  const std::string cr = "\xE2\x99\xAA";   // ♪, the glyph of byte 13
  // Builds the whole expected file with q before each text that needs the guard, so the guarded
  // and the raw file can differ in nothing else. The guard goes inside the CSV quotes, as the
  // HYPERLINK field shows, and a harmless text such as "-5 degrees" gets it too, because only the
  // first character counts.
  const auto expected = [&](const std::string& q) {
    return CsvLine({"Flat", "Tenant", "Salutation", "Address line 1", "Address line 2",
                    "Address line 3", "Phone number", "Lease start date", "Lease end date",
                    q + "=Total", q + "+Extra", q + "-Minus", q + "@Mention", tab + "Tab",
                    cr + "CR", "Plain"}) +
           CsvLine({q + "=A1", q + "=cmd|' /C calc'", "Ms.", q + "+44 street", q + "@home", q + "-",
                    "(555)014-3921", "", "", q + "=2+3", q + "+1", q + "-5 degrees", q + "@x",
                    tab + "tab", cr + "cr", "a b"}) +
           CsvLine({q + "-B2", q + "@SUM(A1)", "Ms.", "x", "", "", "", "", "",
                    "\"" + q + "=HYPERLINK(\"\"http://x\"\",\"\"Bay\"\")\"", "", "", "", "", "",
                    ""});
  };
  const std::string context = "--context " + ShellQuoted(formulas.Context());
  const CommandOutcome guarded = Run(context);
  EXPECT_EQ(guarded.status, 0) << guarded.err;
  EXPECT_EQ(guarded.out, expected("'"));
  const CommandOutcome raw = Run("--raw " + context);
  EXPECT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.out, expected(""));
  // No control byte at all in either.
  for (const std::string* csv : {&guarded.out, &raw.out}) {
    // The test for c >= 0 matters where char is signed: there the UTF-8 bytes from 80 up are
    // negative and would count as below 0x20. CR and LF are let through because they end the
    // lines.
    EXPECT_EQ(std::count_if(csv->begin(), csv->end(),
                            [](char c) { return c >= 0 && c < 0x20 && c != '\r' && c != '\n'; }),
              0);
  }
  const CommandOutcome json = Run("--format json " + context);
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("{\"unit\":\"=A1\",\"name\":\"=cmd|' /C calc'\""), std::string::npos)
      << json.out;
  // The JSON keeps all three zero bytes, the two at the end included, where the CSV has "a b".
  EXPECT_NE(json.out.find("\"text\":\"a\\u0000b\\u0000\\u0000\""), std::string::npos) << json.out;
}

// Every file is opened for reading only: a suite on a read-only mount exports the same, and
// unitprof-check reads it as well.
TEST_F(Export, ReadsASuiteOnAReadOnlyMount) {
  testing::ReadOnlyFolder folder;
  UNITPROF_NEEDS_MOUNTED(folder);
  // The copy has to be made before MakeReadOnly, since nothing can be written to the folder after
  // that.
  const std::string option = "--context " + ShellQuoted(suite.CopyTo(folder.path()));
  ASSERT_TRUE(folder.MakeReadOnly()) << folder.why();
  const CommandOutcome csv = Run(option);
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, kExpectedCsv);
  const CommandOutcome check =
      testing::RunCommand(std::string(UNITPROF_CHECK) + " " + option, scratch);
  EXPECT_EQ(check.err, "");
  EXPECT_EQ(check.status, 1);  // B2's record is A1's, and field 3 of A1 holds an é
}

TEST_F(Export, OutputFileIsWrittenWholeOrNotAtAll) {
  const std::string out = scratch.File("profiles.csv");
  // An old file stands at the target, so the whole-file comparison below shows that it is replaced
  // and not appended to.
  testing::WriteFile(out, "old export\n");
  CommandOutcome written = Run(ContextOption() + " --output " + ShellQuoted(out));
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(testing::ReadFile(out), kExpectedCsv);
  // Exports over the CSV just written, with the options in another order.
  written = Run("--format json --output " + ShellQuoted(out) + " " + ContextOption());
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(testing::ReadFile(out), kExpectedJson);
  // Only the export itself is left in the folder: no temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);

  // A suite that cannot be read leaves the old export as it was.
  suite.WriteContext("UnitCount=9\n");  // given twice
  const CommandOutcome refused = Run(ContextOption() + " --output " + ShellQuoted(out));
  // Status 2 means that the suite was refused. Trouble with the output file's place gives 1, as
  // the case below shows.
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(testing::ReadFile(out), kExpectedJson);

  // Puts the good context back. With the doubled key still there, the next run would stop at the
  // suite and never come to the missing folder.
  suite.WriteContext();
  const CommandOutcome no_folder =
      Run(ContextOption() + " --output " + ShellQuoted(scratch.File("none/x.csv")));
  EXPECT_EQ(no_folder.status, 1);
  EXPECT_EQ(no_folder.err,
            "unitprof-export: " + scratch.File("none/x.csv") + ": its folder does not exist\n");
  // Still one entry: the failed run neither made the folder "none" nor left a partial file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
}

TEST_F(Export, NeverWritesOverTheSuitesOwnFiles) {
  const auto before = Snapshot(suite.dir.path());
  // Covers the files of the data folder as well as the context, tenant and lease files, which lie
  // elsewhere in the suite.
  for (const std::string& file :
       {suite.Data("UNITDS.DAT"), suite.Data("UPROF.DAT"), suite.Context(),
        suite.dir.File("TENANTS.DAT"), suite.dir.File("LEASES.DAT")}) {
    const CommandOutcome refused = Run(ContextOption() + " --output " + ShellQuoted(file));
    EXPECT_EQ(refused.status, 2) << file;
    EXPECT_NE(refused.err.find("one of the suite's own files"), std::string::npos) << refused.err;
  }
  const CommandOutcome device = Run(ContextOption() + " --output /dev/null");
  EXPECT_EQ(device.status, 1);
  EXPECT_NE(device.err.find("not a regular file"), std::string::npos) << device.err;
  // A program that puts its output in place by renaming a file could, when run as root, turn the
  // device into a regular file. This shows that it is still a device.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_EQ(Snapshot(suite.dir.path()), before);
}

// Bad use and refused suites: exit status 2, nothing on standard output, one line that says
// what is wrong.
TEST_F(Export, BadUseAndRefusedFilesExitWithTwoAndOneLine) {
  std::filesystem::create_directory(scratch.File("folder"));
  // A plain open of a FIFO for reading waits until someone writes to it. The program has to look
  // at the kind of file first, or this case would hang rather than fail.
  mkfifo(scratch.File("fifo").c_str(), 0600);
  // `says` is a part of the message and not the whole line. The cases without a context, such as a
  // bare --format, also show that a bad option is reported ahead of the missing suite.
  const struct {
    std::string arguments;
    std::string says;
  } cases[] = {
      {"--format xml " + ContextOption(), "--format takes csv or json, not 'xml'"},
      {"--format", "--format needs a value"},
      {"--colour " + ContextOption(), "unknown option '--colour'"},
      {ContextOption() + " extra", "unexpected argument 'extra'"},
      {"--format csv --format json " + ContextOption(), "--format given twice"},
      {"--output '' " + ContextOption(), "--output needs a file name"},
      {"", "no suite: give --context FILE, or set SUITE_CONTEXT"},
      {"--context " + ShellQuoted(scratch.File("none.ctx")), "none.ctx"},
      {"--context " + ShellQuoted(scratch.File("folder")), "cannot read the context file"},
      {"--context " + ShellQuoted(scratch.File("fifo")), "not a regular file (a FIFO"},
  };
  for (const auto& c : cases) {
    // Takes SUITE_CONTEXT out of the environment. If the shell that runs the tests had it set, the
    // case with no arguments would find a suite and not be refused.
    const CommandOutcome outcome = testing::RunCommand(
        "env -u SUITE_CONTEXT " + std::string(UNITPROF_EXPORT) + " " + c.arguments, scratch);
    EXPECT_EQ(outcome.status, 2) << c.arguments;
    EXPECT_EQ(outcome.out, "") << c.arguments;
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the program's name.
    EXPECT_EQ(outcome.err.rfind("unitprof-export: ", 0), 0u) << c.arguments << outcome.err;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.arguments << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
}

TEST_F(Export, RefusesWhatTheProgramRefuses) {
  const std::string profiles = suite.Data("UNITDS.DAT");
  const struct {
    std::string file;
    std::string says;
  } cases[] = {
      {suite.Data("UNITDS.DAT"), "is a FIFO; unitprof takes only a regular file"},
      {suite.Data("UPROF.DAT"), "is a directory; unitprof takes only a regular file"},
      {suite.dir.File("TENANTS.DAT"), "the suite's occupant file is a FIFO"},
  };
  // Each round swaps one file for something that is not a regular file, runs the export and puts
  // the file back. Without the last step, the next round could be refused because of the previous
  // file.
  for (const auto& c : cases) {
    // The bytes must be read before the file is removed, as they are the only copy.
    const std::string kept = testing::ReadFile(c.file);
    std::filesystem::remove(c.file);
    // The expected message decides what takes the file's place: a directory if it speaks of one,
    // and otherwise a FIFO.
    if (c.says.find("directory") != std::string::npos) {
      std::filesystem::create_directory(c.file);
    } else {
      mkfifo(c.file.c_str(), 0600);
    }
    const CommandOutcome outcome = Run(ContextOption());
    EXPECT_EQ(outcome.status, 2) << c.file;
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    std::filesystem::remove(c.file);
    testing::WriteFile(c.file, kept);
  }
  // A missing occupant file: the program's first read of it would end the run.
  std::filesystem::remove(suite.dir.File("TENANTS.DAT"));
  // This case comes last because the tenant file is not put back after it.
  const CommandOutcome missing = Run(ContextOption());
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("TENANTS.DAT (OccupantFile): no such file"), std::string::npos)
      << missing.err;
}

TEST_F(Export, HelpSaysHowToUseIt) {
  // Neither run names a suite, so help has to be answered before one is looked for.
  for (const char* option : {"--help", "-h"}) {
    const CommandOutcome help = Run(option);
    // Only the start of the help is compared, so the text after the usage line can change without
    // breaking this test.
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: unitprof-export [-C FOLDER] [--format csv|json] [--raw]", 0),
              0u);
    EXPECT_EQ(help.err, "");
  }
}

}  // namespace
}  // namespace unitprof
