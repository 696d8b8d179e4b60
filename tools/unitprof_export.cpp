// unitprof-export: a suite's profiles as CSV or JSON, for a spreadsheet or another system.
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "csv_rows.h"
#include "frame/cp437.h"
#include "frame/run_error.h"
#include "profiles/format_phone.h"
#include "profiles/profile_file.h"
#include "screen/packed_date.h"
#include "screen/salutation.h"
#include "suite_reading.h"

namespace unitprof {
namespace {

constexpr char kUsage[] =
    "Usage: unitprof-export [-C FOLDER] [--format csv|json] [--raw] [--output FILE]\n"
    "                       [--context FILE]\n"
    "Writes the profiles of a unitprof suite for a spreadsheet or another system: one\n"
    "record for every unit, in the order of the suite's UnitNumbers, with the unit's\n"
    "identifier; who is assigned to it (name, salutation, three address lines, phone, as\n"
    "the review screen shows them); the term's start and end dates as 1992-04-07, empty\n"
    "where unset; and the seven fields under their captions. Text is UTF-8, trailing\n"
    "blanks dropped; a unit without a valid profile has empty fields.\n"
    "  -C FOLDER          go on as if started in FOLDER: the suite's paths, --context\n"
    "                     and --output are taken from there\n"
    "  --format csv|json  csv (the default): RFC 4180, one header row named with the\n"
    "                     suite's own nouns and captions; json: an array of objects\n"
    "  --raw              in the CSV, write a text that begins with = + - @ as it is; by\n"
    "                     default it gets a leading ' so that a spreadsheet shows it\n"
    "                     as text instead of running it as a formula\n"
    "  --output FILE      write FILE, whole or not at all (default: standard output)\n"
    "  --context FILE     the suite's context file (default: $SUITE_CONTEXT)\n"
    "  -h, --help         show this help and exit\n"
    "Every file is opened read only and nothing is changed. Paths in the context file are\n"
    "taken from the current folder (or -C FOLDER), as unitprof takes them from its own.\n"
    "Exit status: 0 written; 1 the output could not be written; 2 bad use, or a suite\n"
    "file that is missing, refused or unreadable.\n";

constexpr char kProgram[] = "unitprof-export";

enum class Format { kCsv, kJson };

struct Options {
  Format format = Format::kCsv;
  bool raw = false;    // no leading ' before a text a spreadsheet would take for a formula
  std::string output;  // empty: standard output
  std::string context;
  std::vector<std::string> folders;  // -C, each taken from the one before, as git takes them
};

// One unit's record of the export, every text UTF-8.
struct UnitRow {
  std::string unit;
  // This member and those down to term_end stay empty for a unit nobody is assigned to.
  std::string name;
  std::string salutation;
  std::array<std::string, 3> address;
  std::string phone;
  std::string term_start;
  std::string term_end;
  // Entry i holds field i + 1 of the profile and belongs to entry i of Export::captions.
  std::array<std::string, kProfileFieldCount> fields;
};

struct Export {
  std::string unit_noun, occupant_noun, term_noun;
  std::array<std::string, kProfileFieldCount> captions;
  std::vector<UnitRow> rows;
};

// 0 when the arguments were understood; else the exit status (after --help too).
int ParseArguments(int argc, char** argv, Options& options, bool& help) {
  bool format_given = false, output_given = false, context_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "-h" || argument == "--help") {
      help = true;
      return 0;
    }
    if (argument == "--raw") {
      options.raw = true;
      continue;
    }
    if (std::string error; TakeFolderOption(argc, argv, i, options.folders, error)) {
      if (!error.empty()) return BadUse(kProgram, error);
      continue;
    }
    std::string value;
    const bool has_value = SplitLongOption(argument, value);
    bool* given = argument == "--format"    ? &format_given
                  : argument == "--output"  ? &output_given
                  : argument == "--context" ? &context_given
                                            : nullptr;
    if (given == nullptr) return BadUse(kProgram, NotAnOption(argument));
    if (*given) return BadUse(kProgram, argument + " given twice");
    *given = true;
    if (!has_value) {
      if (i + 1 >= argc) return BadUse(kProgram, argument + " needs a value");
      value = argv[++i];
    }
    if (argument == "--format") {
      if (value == "csv") {
        options.format = Format::kCsv;
      } else if (value == "json") {
        options.format = Format::kJson;
      } else {
        return BadUse(kProgram, "--format takes csv or json, not '" + ShownArgument(value) + "'");
      }
    } else if (value.empty()) {
      return BadUse(kProgram, argument + " needs a file name");
    } else if (argument == "--output") {
      options.output = value;
    } else {
      options.context = value;
    }
  }
  return 0;
}

std::string Text(const std::string& cp437) {
  return Cp437ToUtf8(WithoutTrailingBlanks(cp437));
}

std::string HexBytes(const std::string& bytes) {
  std::string hex;
  for (const unsigned char byte : bytes) {
    char two[4];
    // A separator, two digits and the closing zero fill the four bytes exactly.
    std::snprintf(two, sizeof two, "%s%02X", hex.empty() ? "" : " ", byte);
    hex += two;
  }
  return hex;
}

// By this rule 1992 and 2000 are leap years and 1900 is not.
bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A packed date as ISO 8601, through the display form the review screen shows: "" when
// unset; false when the bytes make no calendar date.
bool IsoDate(const std::string& packed, std::string& iso) {
  // UnpackDate rewrites its argument in place, so it works on a copy and the caller keeps the
  // packed bytes for its warning.
  std::string shown = packed;
  UnpackDate(shown);
  iso.clear();
  // Ten blanks are the unset date: the call succeeds and iso stays empty.
  if (shown == std::string(10, ' ')) return true;
  // MM-DD-19YY; a month or day byte out of range gives other digits, or more of them.
  if (shown.size() != 10 || shown[2] != '-' || shown[5] != '-') return false;
  // Tests every position but the two dashes. This has to come before std::stoi, which throws when
  // it finds no number and would stop quietly at a stray character after a digit.
  for (const int i : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (shown[i] < '0' || shown[i] > '9') return false;
  }
  const int month = std::stoi(shown.substr(0, 2));
  const int day = std::stoi(shown.substr(3, 2));
  const int year = std::stoi(shown.substr(6, 4));
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be known to lie in 1 to 12 before it indexes kDays on the next line.
  if (month < 1 || month > 12 || day < 1) return false;
  // February gains a day in a leap year: 02-29-1992 passes with 28 + 1 = 29, while 02-29-1993 is
  // refused.
  if (day > kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0)) return false;
  // Turns 04-07-1992 into 1992-04-07.
  iso = shown.substr(6, 4) + "-" + shown.substr(0, 2) + "-" + shown.substr(3, 2);
  return true;
}

// Field `i` of a record split by its layout; "" when the layout has no such field.
const std::string& FieldOf(const std::vector<std::string>& fields, int i) {
  // Static, because a reference to it is returned and must stay good after the call. Otherwise the
  // result points into `fields` and lasts only as long as that vector is left alone.
  static const std::string kNone;
  return i < static_cast<int>(fields.size()) ? fields[i] : kNone;
}

// Who is assigned to unit n, as the review screen shows it: the salutation built from the
// occupant's code, the phone in its 13-character layout, the term's dates; nothing but the
// unit when its name is 15 blanks (the screen then says nobody is assigned and shows no
// dates).
bool DescribeAssignment(const SuiteContext& context, int n, SharedRecordReader& occupants,
                        SharedRecordReader& terms, UnitRow& row, std::string& error) {
  std::vector<std::string> occupant;
  if (!occupants.Read(n, occupant, error)) return false;
  // The field is compared with its padding still on, so this must come before any trimming. The
  // term record is not read for such a unit, and its profile fields are still filled in by the
  // caller.
  if (FieldOf(occupant, 1) == std::string(15, ' ')) return true;
  std::string title_text, initials_text, salutation_text;
  // The title and the initials are by-products the call needs room for; only the full salutation
  // goes into the row.
  BuildSalutation(title_text, initials_text, salutation_text, FieldOf(occupant, 2));
  row.name = Text(FieldOf(occupant, 1));
  row.salutation = Text(salutation_text);
  for (int line = 0; line < 3; ++line) row.address[line] = Text(FieldOf(occupant, line + 3));
  const std::string& phone = FieldOf(occupant, 7);
  // An empty phone field would show as "(   )   -    ": for a spreadsheet it is empty.
  if (!WithoutTrailingBlanks(phone).empty()) row.phone = Cp437ToUtf8(FormatPhone(phone));

  std::vector<std::string> term;
  if (!terms.Read(n, term, error)) return false;
  // Each entry refers straight to a member of the row, so IsoDate fills the row itself and both
  // dates share one warning.
  const struct {
    int field;
    const char* which;
    std::string& iso;
  } dates[] = {{context.TermStartField, "start", row.term_start},
               {context.TermEndField, "end", row.term_end}};
  for (const auto& date : dates) {
    // The context says which field of the term record holds each date; a number past the end of
    // the layout gives an empty text through FieldOf.
    const std::string& packed = FieldOf(term, date.field);
    // IsoDate clears its result before it tests anything, so a refused date is already empty. The
    // export goes on, and the warning does not change the exit status.
    if (!IsoDate(packed, date.iso)) {
      std::fprintf(stderr, "%s: %s %s: the %s %s date (bytes %s) is no calendar date; left empty\n",
                   kProgram, Cp437ToUtf8(context.UnitNoun).c_str(), row.unit.c_str(),
                   Cp437ToUtf8(context.TermNoun).c_str(), date.which, HexBytes(packed).c_str());
    }
  }
  return true;
}

bool CollectExport(const SuiteContext& context, Export& out, std::string& error) {
  out.unit_noun = Cp437ToUtf8(context.UnitNoun);
  out.occupant_noun = Cp437ToUtf8(context.OccupantNoun);
  out.term_noun = Cp437ToUtf8(context.TermNoun);
  CaptionsFile captions;
  if (!ReadCaptions(context, captions, error)) return false;
  // The captions file counts from 1 and the export from 0. When the file is missing the labels
  // hold the default captions, so the columns still have names.
  for (int i = 1; i <= kProfileFieldCount; ++i)
    out.captions[i - 1] = Cp437ToUtf8(captions.labels[i]);
  ProfileFileReader profiles;
  // Opened before the search for a unit, so a profile file that is refused fails the export even
  // when no unit is listed. A missing one is no failure.
  if (!profiles.Open(context, error)) return false;

  bool any_unit = false;
  for (int n = 1; n <= context.UnitCount; ++n) any_unit |= !context.UnitNumbers[n].empty();
  // Leaves the rows empty but the nouns and captions filled: the CSV is then its header row alone
  // and the JSON an empty array.
  if (!any_unit) return true;  // the program would read neither shared file
  SharedRecordReader occupants, terms;
  if (!occupants.Open(context.OccupantFile, "OccupantFile", context.OccupantLayout, error) ||
      !terms.Open(context.TermFile, "TermFile", context.TermLayout, error)) {
    return false;
  }
  for (int n = 1; n <= context.UnitCount; ++n) {
    // An empty entry is no unit: the review screen cannot reach it and the report skips it.
    if (context.UnitNumbers[n].empty()) continue;
    // A new row for each unit, so nothing of the unit before can show through where this one has
    // no data.
    UnitRow row;
    row.unit = Cp437ToUtf8(context.UnitNumbers[n]);
    if (!DescribeAssignment(context, n, occupants, terms, row, error)) return false;
    ProfileRecord profile;
    // An absent or invalid record is no error here: it gives a blank profile, and the row keeps
    // its occupant and dates.
    if (!profiles.ValidProfile(context, n, profile, error)) return false;
    for (int i = 1; i <= kProfileFieldCount; ++i) row.fields[i - 1] = Text(profile.Field(i));
    out.rows.push_back(std::move(row));
  }
  return true;
}

std::string FormatCsv(const Export& data, bool raw) {
  std::vector<std::string> header = {data.unit_noun,
                                     data.occupant_noun,
                                     "Salutation",
                                     "Address line 1",
                                     "Address line 2",
                                     "Address line 3",
                                     "Phone number",
                                     data.term_noun + " start date",
                                     data.term_noun + " end date"};
  header.insert(header.end(), data.captions.begin(), data.captions.end());
  std::string csv = CsvLine(header, raw);
  for (const UnitRow& row : data.rows) {
    std::vector<std::string> fields = {row.unit,       row.name,       row.salutation,
                                       row.address[0], row.address[1], row.address[2],
                                       row.phone,      row.term_start, row.term_end};
    fields.insert(fields.end(), row.fields.begin(), row.fields.end());
    csv += CsvLine(fields, raw);
  }
  return csv;
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(c));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// One object a line: the fields a list of caption and text pairs, since two captions may
// be the same.
std::string FormatJson(const Export& data) {
  std::string json = "[";
  for (size_t r = 0; r < data.rows.size(); ++r) {
    const UnitRow& row = data.rows[r];
    // The comma goes before every row but the first, so none is left hanging after the last.
    json += r ? ",\n " : "\n ";
    json += "{\"unit\":" + JsonString(row.unit) + ",\"name\":" + JsonString(row.name) +
            ",\"salutation\":" + JsonString(row.salutation) + ",\"address\":[" +
            JsonString(row.address[0]) + "," + JsonString(row.address[1]) + "," +
            JsonString(row.address[2]) + "],\"phone\":" + JsonString(row.phone) +
            ",\"term_start\":" + JsonString(row.term_start) +
            ",\"term_end\":" + JsonString(row.term_end) + ",\"fields\":[";
    for (int i = 0; i < kProfileFieldCount; ++i) {
      json += (i ? "," : "") + std::string("{\"caption\":") + JsonString(data.captions[i]) +
              ",\"text\":" + JsonString(row.fields[i]) + "}";
    }
    json += "]}";
  }
  // Without rows the result is "[]" on one line; otherwise the closing bracket stands on a line of
  // its own.
  return json + (data.rows.empty() ? "]\n" : "\n]\n");
}

// Whether `path` is the very file of one of `inputs` (all UTF-8 names).
bool IsOneOf(const std::string& path, const std::vector<std::string>& inputs) {
  // Files are compared by device and inode number, not by name, so another spelling of the path, a
  // symbolic link or a hard link to an input is recognised too.
  struct stat target {};
  // A target that does not exist yet cannot be one of the inputs. An input that is missing, such
  // as an absent captions file, is passed over in the loop in the same way.
  if (stat(path.c_str(), &target) != 0) return false;
  for (const std::string& input : inputs) {
    struct stat info {};
    if (stat(input.c_str(), &info) == 0 && info.st_dev == target.st_dev &&
        info.st_ino == target.st_ino) {
      return true;
    }
  }
  return false;
}

// Writes `bytes` to `path` through the file layer's replacing write: a new file beside it
// that is renamed over it once complete and on disk, and removed when anything fails.
bool WriteWhole(const std::string& path, const std::string& bytes, std::string& error) {
  std::string name;
  size_t bad_offset = 0;
  // The file layer names files in code page 437; a name that does not come back the same
  // (a character code page 437 lacks, a control character) is refused, not changed.
  if (!Utf8ToCp437(path, name, bad_offset)) {
    error = ShownArgument(path) +
            ": the file layer cannot write this name (the character at byte " +
            std::to_string(bad_offset) + " has no code page 437 form)";
    return false;
  }
  if (Cp437ToUtf8(name) != path) {
    error = ShownArgument(path) + ": the file layer cannot write a name with a control character";
    return false;
  }
  FileSystem files;
  OpenFile file;
  int failed = files.Open(name, FileMode::kTextReplace, file);
  if (failed != 0) {
    struct stat info {};
    if (failed == kPathFileAccess && stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      error = ShownArgument(path) +
              ": not a regular file; the export writes only a regular file (for a " +
              "device or a pipe, use standard output)";
    } else {
      error = OpenFailure(name, failed);
    }
    return false;
  }
  failed = files.Write(file, bytes);
  if (failed == 0) failed = files.Close(file);
  if (failed != 0) {
    FileSystem::ForceClose(file);
    error =
        PlacedPath(name) + ": could not be written: " + RunErrorWords(failed) + "; it is as it was";
    return false;
  }
  return true;
}

int Run(int argc, char** argv) {
  Options options;
  bool help = false;
  if (const int status = ParseArguments(argc, argv, options, help); status != 0) return status;
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string context_path, error;
  SuiteContext context;
  if (const int status =
          LoadCommandSuite(kProgram, options.folders, options.context, context_path, context)) {
    return status;
  }
  Export data;
  if (!CollectExport(context, data, error)) return Refused(kProgram, error);
  const std::string text =
      options.format == Format::kCsv ? FormatCsv(data, options.raw) : FormatJson(data);

  if (options.output.empty()) return WriteStandardOutput(kProgram, text) ? 0 : 1;
  const std::vector<std::string> inputs = {
      context_path, ShownPath(DataFile(context, kLabelsFileName)),
      ShownPath(DataFile(context, kProfileFileName)), ShownPath(context.OccupantFile),
      ShownPath(context.TermFile)};
  if (IsOneOf(options.output, inputs)) {
    return Refused(kProgram, ShownArgument(options.output) +
                                 ": is one of the suite's own files, which the export leaves "
                                 "as they are");
  }
  if (!WriteWhole(options.output, text, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace unitprof

int main(int argc, char** argv) {
  return unitprof::Run(argc, argv);
}
