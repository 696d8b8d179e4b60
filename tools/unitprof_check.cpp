// unitprof-check: whether a suite's profile file and captions file are sound, one line per
// finding.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/cp437.h"
#include "profiles/profile_file.h"
#include "profiles/profile_history.h"
#include "screen/field_editor.h"
#include "suite_reading.h"

namespace unitprof {
namespace {

// Reads a suite's profile, captions and history files without changing them and tells what is
// wrong in them, one line for each finding. Run takes the options, loads the suite's context and
// drives a single Checker through the profiles, then the captions, then the history; the first
// check that cannot read what it needs ends the run. The checks add to one shared text and one
// shared count, so findings made before a failure can still be printed. The summary needs the
// profile check to have run, since that check sets the path and the two unit counts it states. No
// finding is printed until the checks have ended, and the count then decides between exit status 0
// and 1.
constexpr char kUsage[] =
    "Usage: unitprof-check [-C FOLDER] [--quiet] [--context FILE]\n"
    "Checks the profile file UNITDS.DAT and the captions file UPROF.DAT of a unitprof\n"
    "suite, read only, and prints one line for each finding, with what it means on the\n"
    "screens and what to do:\n"
    "  - a record of a listed unit that is not valid, and why: a bad record mark, an owner\n"
    "    key that belongs to another listed unit (named), or one of no listed unit;\n"
    "  - a record whose unit's entry in UnitNumbers is empty;\n"
    "  - a trailing partial record, and records past UnitCount;\n"
    "  - UPROF.DAT lines after the seventh, and captions longer than 20 characters;\n"
    "  - bytes in a field or a caption that the screens cannot type (they type the codes\n"
    "    32 to 126 and the letters, signs and lines of code page 437, 128 to 255; not the\n"
    "    control codes 0 to 31, nor 127);\n"
    "  - in the history of saves UNITHIST.DAT: a torn last line (a save stopped while\n"
    "    writing it), lines that are not well-formed entries, and saves whose change never\n"
    "    reached UNITDS.DAT or UPROF.DAT (the program stopped between writing the two).\n"
    "A record of only zero bytes and blanks is a gap the program leaves when it writes a\n"
    "later record; it reads as a blank profile and is not reported. A missing UNITDS.DAT\n"
    "or UPROF.DAT is one the program creates at start, and a missing UNITHIST.DAT one it\n"
    "creates at the first save; they are not reported either.\n"
    "A summary line ends the output: \"DATA/UNITDS.DAT: 30 units listed, 11 profiles, no\n"
    "findings\".\n"
    "  -C FOLDER       go on as if started in FOLDER: the suite's paths and --context are\n"
    "                  taken from there\n"
    "  -q, --quiet     print the findings only, without the summary line\n"
    "  --context FILE  the suite's context file (default: $SUITE_CONTEXT)\n"
    "  -h, --help      show this help and exit\n"
    "Paths in the context file are taken from the current folder (or -C FOLDER), as\n"
    "unitprof takes them from its own.\n"
    "Exit status: 0 sound; 1 findings; 2 bad use, a suite that cannot be read, or an\n"
    "output that cannot be written.\n";

constexpr char kProgram[] = "unitprof-check";
// The longest caption the screens have room for.
constexpr size_t kCaptionWidth = 20;
// Untypeable bytes named in one finding; the rest are counted.
constexpr int kBytesNamed = 4;

// The longest text is "0x", two digits and the closing zero byte, five bytes in all, so the buffer
// has room: byte 7 becomes "0x07".
std::string Hex(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// Cuts the "0x" from each byte's Hex text and joins the digits with blanks, so the two bytes 0x41
// 0x0F become "41 0F". The loop variable is unsigned so that bytes from 0x80 up keep their two
// digits. Empty input gives an empty text.
std::string HexBytes(const std::string& bytes) {
  std::string hex;
  for (const unsigned char byte : bytes) hex += (hex.empty() ? "" : " ") + Hex(byte).substr(2);
  return hex;
}

// Code page 437 text in quotes, as a DOS screen shows it.
std::string Quoted(const std::string& cp437) {
  return "\"" + Cp437ToUtf8(cp437) + "\"";
}

// Only a count of exactly 1 takes `one`; zero takes `many`, as in "0 profiles". The caller may
// pass a phrase with its verb, such as "byte is" and "bytes are".
std::string Plural(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What each kind of finding means on the screens, and what to do about it.
constexpr char kBlankUntilSaved[] =
    "the review screen shows this unit blank; F10 there replaces the record";
// WhyNotValid puts this at the very end of its answer, and CheckProfiles looks for it there to
// know that the advice is already given. Text added after it would bring in the F10 advice as
// well, which does not help such a unit.
constexpr char kNeverReadsBack[] =
    "the review screen shows this unit blank whatever F10 saves; give the unit an identifier "
    "of at most 7 characters in the suite's list";
constexpr char kUnusedRecord[] =
    "it is kept, but no screen shows it unless the suite lists a unit there again";
constexpr char kLongCaption[] =
    "it runs into what stands beside it; choice 3 of the profile menu renames it";
constexpr char kExtraLines[] =
    "F10 on the set-up screen (choice 3 of the profile menu) writes the file anew with seven "
    "lines";

class Checker {
 public:
  // The context is kept by reference, so it must outlive the Checker; in Run it is declared before
  // it.
  explicit Checker(const SuiteContext& context) : context_(context) {}

  // Each check returns false with `error` set when a file cannot be read, and leaves what was
  // already reported in place. Findings themselves do not make a check fail. CheckProfiles is
  // meant to run once for a Checker, because it adds to counts that start at zero.
  bool CheckProfiles(std::string& error);
  bool CheckCaptions(std::string& error);
  bool CheckHistory(std::string& error);
  int findings() const { return findings_; }
  // "DATA/UNITDS.DAT: 30 units listed, 11 profiles, 2 findings".
  std::string Summary() const;
  // The findings' lines so far.
  const std::string& output() const { return output_; }

 private:
  // One call is one finding and one output line: text and count grow together, so `line` must hold
  // no line break of its own.
  void Report(const std::string& line) {
    output_ += line + "\n";
    ++findings_;
  }
  std::string Unit(int n) const {
    return Cp437ToUtf8(context_.UnitNoun) + " " + Cp437ToUtf8(context_.UnitNumbers[n]);
  }
  // Reads the unit's entry directly, so n must lie within the suite's list; records past UnitCount
  // are reported by the file's name instead. An empty entry leaves out the unit in brackets.
  std::string RecordPlace(const std::string& path, int n) const {
    const std::string unit = context_.UnitNumbers[n].empty() ? "" : " (" + Unit(n) + ")";
    return ShownPath(path) + " record " + std::to_string(n) + unit;
  }
  // Why a present record of a listed unit is not valid.
  std::string WhyNotValid(const ProfileRecord& record, int n) const;
  // "N bytes the <screen> cannot type: 0x.. (glyph) at column c, ...", and what that means;
  // "" when all can be.
  std::string UntypeableBytes(const std::string& text, const char* screen) const;

  const SuiteContext& context_;
  EditParams review_field_;  // as the review and set-up screens edit: no allowed or refused list
  int findings_ = 0;
  std::string output_;
  std::string profiles_path_;
  int listed_ = 0;    // units with an identifier in the list
  int profiles_ = 0;  // ... whose record is a valid profile
};

// Names the profile file only, though the number of findings covers the captions and the history
// too.
std::string Checker::Summary() const {
  return ShownPath(profiles_path_) + ": " + Plural(listed_, "unit", "units") + " listed, " +
         Plural(profiles_, "profile", "profiles") + ", " +
         (findings_ == 0 ? std::string("no findings") : Plural(findings_, "finding", "findings"));
}

// Goes from the most basic cause to the least specific and returns the first that fits: a wrong
// mark, a key of another listed unit, a key cut from this unit's own identifier, and last a key
// that matches nothing. It is called only for a record that IsValidProfile has turned down.
std::string Checker::WhyNotValid(const ProfileRecord& record, int n) const {
  if (record.RecordMark != kRecordMark) {
    return "the record mark is " + HexBytes(record.RecordMark) + ", not " + HexBytes(kRecordMark);
  }
  const std::string key = WithoutTrailingBlanks(record.OwnerKey);
  for (int m = 1; m <= context_.UnitCount; ++m) {
    // A blank key is kept out here, since it would otherwise equal the empty entry of some other
    // unit and be said to belong to it.
    if (m != n && !key.empty() && context_.UnitNumbers[m] == key) {
      return "the owner key " + Quoted(key) + " belongs to " + Unit(m) + " (record " +
             std::to_string(m) + ")";
    }
  }
  const std::string& identifier = context_.UnitNumbers[n];
  const size_t key_width = kProfilePartWidths[8];
  // The key field holds only key_width characters, so a longer identifier is stored cut and can
  // never equal the full one on reading. With a width of 7, "WARD-12B" is stored as "WARD-12". The
  // search above comes first, so if another unit is listed as "WARD-12", that unit is named
  // instead.
  if (identifier.size() > key_width && identifier.substr(0, key_width) == key) {
    return "the owner key " + Quoted(key) + " is the identifier cut to " +
           std::to_string(key_width) + " characters; an identifier longer than that never " +
           "reads back: " + kNeverReadsBack;
  }
  return "the owner key " + Quoted(key) + " is that of no listed " + Cp437ToUtf8(context_.UnitNoun);
}

// Walks the text once, naming the first few bytes the editor would not accept and merely counting
// the others, then builds the sentence in the singular or plural. An empty or fully typeable text
// gives "", which the callers take as no finding.
std::string Checker::UntypeableBytes(const std::string& text, const char* screen) const {
  std::string named;
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (AcceptsTypedCharacter(review_field_, text[i])) continue;
    // The count rises before the test, so it stays complete after naming stops: with six such
    // bytes, four are named, ", ..." follows, and the sentence begins with "6 bytes".
    if (++count > kBytesNamed) continue;
    const auto byte = static_cast<unsigned char>(text[i]);
    // Control codes and 0x7F are given by number alone, and so is 0xFF, the no-break space of code
    // page 437, which would show as seemingly empty brackets.
    const std::string glyph = byte < 0x20 || byte == 0x7F || byte == 0xFF
                                  ? ""
                                  : " (" + Cp437ToUtf8(std::string(1, text[i])) + ")";
    named +=
        (named.empty() ? "" : ", ") + Hex(byte) + glyph + " at column " + std::to_string(i + 1);
  }
  if (count == 0) return "";
  if (count > kBytesNamed) named += ", ...";
  return Plural(count, "byte", "bytes") + " that the " + screen + " cannot type: " + named +
         (count == 1 ? "; it shows and prints as it is" : "; they show and print as they are") +
         ", but once changed on the " + screen + " cannot be typed back";
}

// Works in three parts: it reads each whole record that has an entry in the list, then judges
// records past the list and a partial last record from the file's length alone. One file can give
// findings of all three kinds.
bool Checker::CheckProfiles(std::string& error) {
  ProfileFileReader profiles;
  if (!profiles.Open(context_, error)) return false;
  const std::string shown = ShownPath(profiles.path());
  profiles_path_ = profiles.path();
  for (int n = 1; n <= context_.UnitCount; ++n) listed_ += context_.UnitNumbers[n].empty() ? 0 : 1;
  // Whole records only, as the division drops the rest: a file of 600 bytes with records of 261
  // has 2 records, and the 78 bytes left over are handled at the end as the start of record 3.
  const long records = profiles.length() / kProfileRecordLength;
  // Stopping at the smaller of the two keeps the loop from reading past the file's whole records
  // and from indexing UnitNumbers past UnitCount.
  const long listed = std::min<long>(records, context_.UnitCount);
  for (int n = 1; n <= listed; ++n) {
    ProfileRecord record;
    if (!profiles.Read(n, record, error)) return false;
    const std::string encoded = EncodeProfile(record);
    // A gap: what a write past the end leaves (zero bytes), or blanks; not a profile at all.
    if (IsRecordGap(encoded)) continue;
    // Tested before validity, because without an identifier there is nothing to compare the owner
    // key with. Such a record gets this one finding, and its fields are not looked at.
    if (context_.UnitNumbers[n].empty()) {
      Report(RecordPlace(profiles.path(), n) + ": entry " + std::to_string(n) +
             " of UnitNumbers is empty, so no " + Cp437ToUtf8(context_.UnitNoun) +
             " reads this record; " + kUnusedRecord);
      continue;
    }
    if (!IsValidProfile(record, context_.UnitNumbers[n])) {
      const std::string why = WhyNotValid(record, n);
      // The advice to save with F10 is added except when the reason already ends with the advice
      // for an identifier that is too long, where saving again would change nothing.
      Report(RecordPlace(profiles.path(), n) + ": not valid: " + why +
             (why.ends_with(kNeverReadsBack) ? "" : std::string("; ") + kBlankUntilSaved));
      continue;
    }
    // Only records that passed the validity test get this far, so the summary's profile count
    // leaves out gaps, invalid records and records of empty entries. Untypeable bytes in a field
    // do not take a profile out of the count.
    ++profiles_;
    for (int i = 1; i <= kProfileFieldCount; ++i) {
      const std::string untypeable =
          UntypeableBytes(WithoutTrailingBlanks(record.Field(i)), "review screen");
      if (!untypeable.empty()) {
        Report(RecordPlace(profiles.path(), n) + ", field " + std::to_string(i) + ": " +
               untypeable);
      }
    }
  }
  // The whole range makes a single finding. With UnitCount 30 and 33 records it reads "records 31
  // to 33 lie past UnitCount (30)"; with 31 records the wording turns singular.
  if (records > context_.UnitCount) {
    const long first = context_.UnitCount + 1;
    Report(shown + ": " +
           (first == records
                ? "record " + std::to_string(first) + " lies"
                : "records " + std::to_string(first) + " to " + std::to_string(records) + " lie") +
           " past UnitCount (" + std::to_string(context_.UnitCount) + "); no " +
           Cp437ToUtf8(context_.UnitNoun) + " reads " + (first == records ? "it" : "them") +
           (first == records ? "; it is kept, but no screen shows it"
                             : "; they are kept, but no screen shows them") +
           " unless the suite lists more units");
  }
  if (const long partial = profiles.length() % kProfileRecordLength; partial != 0) {
    // The record it begins: its unit shows blank until a save writes the record whole.
    const long n = records + 1;
    // The comparison with UnitCount must come first, as it guards the index into UnitNumbers; it
    // also keeps n small enough for the cast to int below.
    const bool listed = n <= context_.UnitCount && !context_.UnitNumbers[n].empty();
    Report(shown + ": the last " + Plural(partial, "byte is", "bytes are") +
           " a partial record (the file's length, " + std::to_string(profiles.length()) +
           ", is no multiple of " + std::to_string(kProfileRecordLength) + "); " +
           (listed ? "record " + std::to_string(n) + " is " + Unit(static_cast<int>(n)) +
                         "'s: the review screen shows it blank, and F10 there writes the "
                         "record whole"
                   : "no " + Cp437ToUtf8(context_.UnitNoun) + " reads it; " + kUnusedRecord));
  }
  return true;
}

// Checks at most the seven captions in use and then the number of lines. One caption can give two
// findings, one for its length and one for its bytes.
bool Checker::CheckCaptions(std::string& error) {
  CaptionsFile captions;
  if (!ReadCaptions(context_, captions, error)) return false;
  // For a missing file the labels hold the program's default captions, not anything read from the
  // suite, so there is nothing to check.
  if (captions.missing) return true;
  const std::string shown = ShownPath(captions.path);
  // Bounded by both numbers: entries past kLabelCount do not exist, and lines the file lacks have
  // only an empty caption.
  for (int i = 1; i <= kLabelCount && i <= captions.lines; ++i) {
    const std::string& caption = captions.labels[i];
    const std::string place = shown + " line " + std::to_string(i) + ": ";
    // Captions are in code page 437, one byte to a character, so the size in bytes is the width on
    // the screen: 20 passes and 21 is reported.
    if (caption.size() > kCaptionWidth) {
      Report(place + "the caption is " + std::to_string(caption.size()) +
             " characters, more than the " + std::to_string(kCaptionWidth) +
             " the screens have room for; " + kLongCaption);
    }
    const std::string untypeable = UntypeableBytes(caption, "set-up screen");
    if (!untypeable.empty()) Report(place + untypeable);
  }
  if (captions.lines > kLabelCount) {
    const long extra = captions.lines - kLabelCount;
    Report(shown + ": " + Plural(extra, "line", "lines") + " after the seventh (" +
           (extra == 1 ? "line 8" : "lines 8 to " + std::to_string(captions.lines)) +
           "), which the program ignores; " + kExtraLines);
  }
  return true;
}

// Has ReadHistory trace the saves against the present records and captions, gathers the three
// kinds of finding with their line numbers, and reports them only once sorted. A failure on the
// way therefore reports nothing from the history.
bool Checker::CheckHistory(std::string& error) {
  const std::string path = DataFile(context_, kHistoryFileName);
  const std::string shown = ShownPath(path);
  ProfileFileReader profiles;
  if (!profiles.Open(context_, error)) return false;
  CaptionsFile captions;
  if (!ReadCaptions(context_, captions, error)) return false;
  std::string read_error;
  FileSystem files;
  std::vector<TracedEntry> entries;
  HistoryFindings findings;
  // The lambda accepts every entry, so no save is left out of the check. RecordsNow is given
  // `profiles` and `read_error` by reference, and both stay alive here until the reading is done.
  const int failed = ReadHistory(
      files, path, nullptr, [](const HistoryEntry&) { return true; },
      RecordsNow(profiles, read_error), entries, &findings, &captions.labels);
  if (failed != 0) {
    error = OpenFailure(path, failed);
    return false;
  }
  // A record that could not be read shows up here and not in ReadHistory's result. It has to be
  // tested before the entries are used, because after such a failure saves were traced without the
  // record's bytes and their `landed` cannot be relied on.
  if (!read_error.empty()) {
    error = read_error;
    return false;
  }
  const std::string profiles_shown = ShownPath(profiles.path());
  // The line number stands first in each pair so that the sort below orders by it.
  std::vector<std::pair<long, std::string>> lines = findings.not_well_formed;
  for (auto& line : lines) {
    line.second = "not a well-formed entry: " + line.second +
                  "; unitprof-history and the review screen's history leave it out";
  }
  for (const TracedEntry& traced : entries) {
    if (traced.landed) continue;
    const HistoryEntry& entry = traced.entry;
    // The two kinds of save need different advice: captions are saved again from the set-up
    // screen, while a record's text can be brought back from the history with --restore.
    if (entry.kind == HistoryKind::kCaptions) {
      lines.emplace_back(traced.line, "the caption save never reached " + ShownPath(captions.path) +
                                          ": the program stopped between writing the history "
                                          "and the captions, which are as they were; F10 on the "
                                          "set-up screen saves them again");
      continue;
    }
    lines.emplace_back(traced.line,
                       "the save of " + Cp437ToUtf8(context_.UnitNoun) + " " +
                           Cp437ToUtf8(entry.unit) + " (record " + std::to_string(entry.record) +
                           ") never reached " + profiles_shown +
                           ": the program stopped between writing the history and the record, "
                           "which is as it was; unitprof-history --restore with the save's time "
                           "saves that text");
  }
  if (findings.torn_last_line) {
    lines.emplace_back(findings.torn_line,
                       "the last line has no line end: a save stopped while writing it; it is "
                       "ignored, and the next save cuts it off");
  }
  std::sort(lines.begin(), lines.end());
  for (const auto& [line, finding] : lines) {
    Report(shown + " line " + std::to_string(line) + ": " + finding);
  }
  return true;
}

// Arguments are taken from left to right and the first bad one ends the run, so --help prints the
// usage only if nothing before it was refused.
int Run(int argc, char** argv) {
  std::string context_option;
  bool context_given = false;
  bool quiet = false;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "-h" || argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "-q" || argument == "--quiet") {
      quiet = true;
      continue;
    }
    // A true result means the argument was a -C option, even when its folder is missing, so
    // `error` must be looked at before going on. The call itself moves `i` past a folder given as
    // a separate argument.
    if (std::string error; TakeFolderOption(argc, argv, i, folders, error)) {
      if (!error.empty()) return BadUse(kProgram, error);
      continue;
    }
    std::string value;
    if (argument == "--context") {
      if (i + 1 >= argc) return BadUse(kProgram, "--context needs a value");
      value = argv[++i];
    } else if (argument.rfind("--context=", 0) == 0) {
      // "--context=" is 10 characters long, so "--context=a.ctx" leaves "a.ctx".
      value = argument.substr(10);
    } else {
      return BadUse(kProgram, NotAnOption(argument));
    }
    if (context_given) return BadUse(kProgram, "--context given twice");
    // An empty name is refused because an empty context_option is how the code below passes on
    // that the option was not given.
    if (value.empty()) return BadUse(kProgram, "--context needs a file name");
    context_given = true;
    context_option = value;
  }
  std::string context_path, error;
  SuiteContext context;
  // Enters the -C folders before the context is looked for, so all options must be parsed by now.
  // On failure its message is already printed, and only the status is left to return.
  if (const int status =
          LoadCommandSuite(kProgram, folders, context_option, context_path, context)) {
    return status;
  }
  Checker checker(context);
  // The checks run in this order and stop at the first failure, so `error` holds that check's
  // message and the later ones do not run.
  if (!checker.CheckProfiles(error) || !checker.CheckCaptions(error) ||
      !checker.CheckHistory(error)) {
    // The findings before the failure are told, and the failure after them.
    WriteStandardOutput(kProgram, checker.output());
    return Refused(kProgram, error);
  }
  // A findings list that cannot be written is no answer: 2, as for a suite not read.
  if (!WriteStandardOutput(kProgram, checker.output() + (quiet ? "" : checker.Summary() + "\n"))) {
    return 2;
  }
  // With --quiet and no findings nothing is printed, and the status alone says that the suite is
  // sound.
  return checker.findings() == 0 ? 0 : 1;
}

}  // namespace
}  // namespace unitprof

int main(int argc, char** argv) {
  return unitprof::Run(argc, argv);
}
