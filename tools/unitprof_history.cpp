// unitprof-history: the history of saves of a suite, newest first, filtered and formatted;
// and a unit's fields put back as they were at a time.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "csv_rows.h"
#include "frame/cp437.h"
#include "frame/save_source.h"
#include "history_restore.h"
#include "profiles/profile_file.h"
#include "profiles/profile_history.h"
#include "suite_reading.h"

namespace unitprof {
namespace {

// Lists the changes recorded in a suite's history of saves, or puts one unit's fields back as they
// were at a given time. Run parses the arguments into Options, loads the suite and hands both to
// List or Restore, and the result of that call is the exit status. List reads the captions, the
// profiles and then the history, filters the entries through Listing and prints them in one of
// three formats. Restore leaves the work to RestoreUnit and turns the plan it fills into an
// account for standard output. Unit, caption and field texts stay in code page 437 for comparing
// and become UTF-8 only when they are written out.
constexpr char kUsage[] =
    "Usage: unitprof-history [-C FOLDER] [--unit ID] [--since DATE] [--until DATE]\n"
    "                        [--user NAME] [--field CAPTION] [--format text|csv|json] [--raw]\n"
    "                        [--context FILE]\n"
    "       unitprof-history [-C FOLDER] --restore ID --at TIME [--dry-run] [--force]\n"
    "                        [--context FILE]\n"
    "Lists the history of saves of a unitprof suite (UNITHIST.DAT beside UNITDS.DAT), newest\n"
    "first: who saved (user, terminal, host), when, and each changed field's caption and its\n"
    "text before and after; caption saves too. A save whose change never reached UNITDS.DAT\n"
    "(the program stopped between writing the history and the record) is marked so.\n"
    "  --unit ID          only the saves of this unit\n"
    "  --since DATE       only saves at or after DATE\n"
    "  --until DATE       only saves at or before DATE (a day alone: to its end)\n"
    "  --user NAME        only saves by this login name\n"
    "  --field CAPTION    only changes of the field with this caption, then or now\n"
    "  --format text|csv|json\n"
    "                     text (the default): one line per changed field, in local time;\n"
    "                     csv: RFC 4180 with a header row, one row per changed field;\n"
    "                     json: an array of the entries as the history holds them\n"
    "  --raw              in the CSV, write a text that begins with = + - @ as it is; by\n"
    "                     default it gets a leading ' so that a spreadsheet shows it as\n"
    "                     text instead of running it as a formula\n"
    "  --restore ID       put unit ID's fields back as they were at --at TIME, through the\n"
    "                     same record lock and merge as F10 on the review screen, and note\n"
    "                     the restore in the history; it prints what it changes. A field\n"
    "                     changed since TIME at another terminal (or by another user) is\n"
    "                     left as it is and named, unless --force is given.\n"
    "  --at TIME          the time to go back to (a day alone: its start)\n"
    "  --dry-run          show what --restore would change, and change nothing\n"
    "  --force            restore fields changed at another terminal too\n"
    "  -C FOLDER          go on as if started in FOLDER: the suite's paths and --context\n"
    "                     are taken from there\n"
    "  --context FILE     the suite's context file (default: $SUITE_CONTEXT)\n"
    "  -h, --help         show this help and exit\n"
    "DATE and TIME: 2025-01-06, 2025-01-06 14:30, 2025-01-06T14:30:05 in local time, or\n"
    "2025-01-06T14:30:05.000Z in UTC as the history writes it.\n"
    "Without --restore every file is opened read only and nothing is changed. Paths in the\n"
    "context file are taken from the current folder (or -C FOLDER), as unitprof takes them\n"
    "from its own.\n"
    "Exit status: 0 done; 1 nothing matched, or a restore refused (for a field too); 2 bad\n"
    "use, a suite file that is missing, refused or unreadable, or an output that cannot be\n"
    "written.\n";

constexpr char kProgram[] = "unitprof-history";

enum class Format { kText, kCsv, kJson };

// ParseArguments fills this once and the rest of the program only reads it. The has_ flags tell a
// filter that was given from one that was not; context has no such flag, so there an empty text
// means not given.
struct Options {
  std::string context;
  std::vector<std::string> folders;  // -C, each taken from the one before
  bool raw = false;                  // the CSV's texts as they are, without the leading '

  bool has_unit = false;
  std::string unit;  // code page 437
  // The two defaults span the whole range of the type, so Wanted can compare every entry with both
  // bounds without asking whether either was given.
  int64_t since = INT64_MIN;
  int64_t until = INT64_MAX;
  bool has_user = false;
  // Kept as typed, unlike unit and field, because it is compared byte for byte with the user name
  // in the history, which is not code page 437 here.
  std::string user;
  bool has_field = false;
  std::string field;  // code page 437
  Format format = Format::kText;
  bool restore = false;
  std::string restore_unit;  // code page 437
  bool has_at = false;
  int64_t at = 0;
  bool dry_run = false;
  bool force = false;
};

// A command-line text as code page 437, as the files hold it; false when it has a character
// that code page 437 lacks.
bool Cp437Argument(const std::string& utf8, std::string& cp437) {
  // The offset of the character that failed is dropped; the caller's message quotes the whole
  // argument instead.
  size_t bad = 0;
  return Utf8ToCp437(utf8, cp437, bad);
}

// DATE or TIME in local time, or in UTC with a Z; a day alone is its first millisecond, or
// its last when `end_of_day`.
bool ParseWhen(const std::string& text, bool end_of_day, int64_t& utc_ms) {
  // The UTC form is tried first and taken as the exact millisecond it names, so end_of_day has no
  // effect on it. Whatever fails here is read as local time below.
  if (ParseIsoUtcTime(text, utc_ms)) return true;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int used = 0;
  // %n stores how many characters were read and does not count towards the 3. Since %2d also
  // accepts one digit, the check for 10 is what demands the padded form: 2025-1-6 gives three
  // numbers but stops after 8 characters and is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || used != 10) {
    return false;
  }
  bool time_given = false;
  if (text.size() > 10) {
    if (text[10] != ' ' && text[10] != 'T') return false;
    int more = 0;
    // Reading starts at 11, just past the separator, and 14:30 must take exactly 5 characters. An
    // hour without minutes is refused.
    if (std::sscanf(text.c_str() + 11, "%2d:%2d%n", &hour, &minute, &more) != 2 || more != 5) {
      return false;
    }
    // 16 is the length up to the minutes: 10 for the date, 1 for the separator, 5 for the time.
    // Seconds such as :05 move it to 19, and the text must end exactly there, so anything after
    // the time is refused.
    size_t at = 16;
    if (text.size() > at) {
      if (std::sscanf(text.c_str() + at, ":%2d%n", &second, &more) != 1 || more != 3) return false;
      at += 3;
    }
    if (text.size() != at) return false;
    time_given = true;
  }
  if (!CalendarTime(year, month, day, hour, minute, second, false, utc_ms)) return false;
  if (!time_given && end_of_day) {
    // The last millisecond before the next day's first (which a change of clocks may move).
    int64_t next = 0;
    // Each attempt serves when the one before names no real date. For 2025-01-06 the first gives
    // January 7; for 2025-01-31 day 32 fails and the second gives February 1; for 2024-12-31 month
    // 13 fails too and the third gives 2025-01-01. Taking 1 ms from that midnight keeps a save at
    // 23:59:59.999 inside the day.
    if (!CalendarTime(year, month, day + 1, 0, 0, 0, false, next) &&
        !CalendarTime(year, month + 1, 1, 0, 0, 0, false, next) &&
        !CalendarTime(year + 1, 1, 1, 0, 0, 0, false, next)) {
      return false;
    }
    utc_ms = next - 1;
  }
  return true;
}

// 0 when the arguments were understood; else the exit status (after --help too).
int ParseArguments(int argc, char** argv, Options& options, bool& help) {
  // One row per option that may be given only once; given catches the repeat. --raw, -C and the
  // help options are handled before the lookup, so they are not in the table and may be repeated.
  struct Named {
    const char* name;
    bool takes_value;
    bool given = false;
  };
  std::vector<Named> known = {{"--context", true},  {"--unit", true},    {"--since", true},
                              {"--until", true},    {"--user", true},    {"--field", true},
                              {"--format", true},   {"--restore", true}, {"--at", true},
                              {"--dry-run", false}, {"--force", false}};
  bool listing = false;  // an option that only a listing takes
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // Help ends the parsing at once, so later arguments and the checks on combinations after the
    // loop are skipped; a mistake earlier on the line is still reported first.
    if (argument == "-h" || argument == "--help") {
      help = true;
      return 0;
    }
    if (argument == "--raw") {
      options.raw = true;
      continue;
    }
    // A true result means the argument was the folder option, and a non-empty error then says what
    // was wrong with it. Only on false does the argument go on to the table of long options.
    if (std::string error; TakeFolderOption(argc, argv, i, options.folders, error)) {
      if (!error.empty()) return BadUse(kProgram, error);
      continue;
    }
    std::string value;
    // After this, argument must be the bare option name, because the table lookup and every
    // comparison below use it. A value that did not come with the name is taken from the next
    // argument, whatever that looks like.
    const bool has_value = SplitLongOption(argument, value);
    Named* named = nullptr;
    for (Named& candidate : known) {
      if (argument == candidate.name) named = &candidate;
    }
    if (named == nullptr) return BadUse(kProgram, NotAnOption(argument));
    if (named->given) return BadUse(kProgram, argument + " given twice");
    named->given = true;
    if (!named->takes_value) {
      if (has_value) return BadUse(kProgram, argument + " takes no value");
      (argument == "--dry-run" ? options.dry_run : options.force) = true;
      continue;
    }
    if (!has_value) {
      if (i + 1 >= argc) return BadUse(kProgram, argument + " needs a value");
      value = argv[++i];
    }
    // Refusing an empty value here covers every option that takes one, so an empty text in Options
    // cannot come from the command line.
    if (value.empty()) return BadUse(kProgram, argument + " needs a value");
    const std::string shown = "'" + ShownArgument(value) + "'";
    if (argument == "--context") {
      options.context = value;
    } else if (argument == "--unit" || argument == "--restore" || argument == "--field") {
      std::string& target = argument == "--unit"      ? options.unit
                            : argument == "--restore" ? options.restore_unit
                                                      : options.field;
      // Converting once here lets the filters compare directly with the bytes the files hold. A
      // text that cannot be converted could match nothing, so it is reported as bad use and not as
      // an empty listing.
      if (!Cp437Argument(value, target)) {
        return BadUse(kProgram, argument + " " + shown + " has a character that code page 437 " +
                                    "lacks, which no unit or caption can hold");
      }
      if (argument == "--unit") options.has_unit = true;
      if (argument == "--field") options.has_field = true;
      if (argument == "--restore") options.restore = true;
      listing |= argument != "--restore";
    } else if (argument == "--since" || argument == "--until" || argument == "--at") {
      int64_t& target = argument == "--since"   ? options.since
                        : argument == "--until" ? options.until
                                                : options.at;
      // Only --until asks for the end of a day: --until 2025-01-06 includes that whole day, while
      // --since and --at with the same text mean its first millisecond.
      if (!ParseWhen(value, argument == "--until", target)) {
        return BadUse(kProgram, argument + " takes a date or time such as 2025-01-06 or " +
                                    "2025-01-06 14:30, not " + shown);
      }
      if (argument == "--at") options.has_at = true;
      listing |= argument != "--at";
    } else if (argument == "--user") {
      options.has_user = true;
      options.user = value;
      listing = true;
    } else {  // --format
      if (value == "text") {
        options.format = Format::kText;
      } else if (value == "csv") {
        options.format = Format::kCsv;
      } else if (value == "json") {
        options.format = Format::kJson;
      } else {
        return BadUse(kProgram, "--format takes text, csv or json, not " + shown);
      }
      listing = true;
    }
  }
  // These checks wait until the loop is done because the options may come in any order: --at may
  // stand before the --restore it belongs to.
  if (options.restore && !options.has_at) return BadUse(kProgram, "--restore needs --at TIME");
  if (!options.restore && (options.has_at || options.dry_run || options.force)) {
    return BadUse(kProgram, std::string(options.has_at    ? "--at"
                                        : options.dry_run ? "--dry-run"
                                                          : "--force") +
                                " goes with --restore ID");
  }
  if (options.restore && listing) {
    return BadUse(kProgram, "--restore takes only --at, --dry-run, --force and --context");
  }
  // Equal bounds pass and select a single millisecond. With only one bound given, the other is at
  // its extreme default and this cannot fail.
  if (options.since > options.until) return BadUse(kProgram, "--since is after --until");
  return 0;
}

std::string LocalTime(int64_t utc_ms) {
  return LocalTimeText(utc_ms, true);
}

// Code page 437 text for the terminal: UTF-8, with the bytes that would act on it escaped.
std::string Shown(const std::string& cp437) {
  return ShownArgument(Cp437ToUtf8(cp437));
}

std::string Quoted(const std::string& cp437) {
  return "\"" + Shown(cp437) + "\"";
}

// The changes of an entry that the listing shows, in the entry's order: a profile field or
// a caption (field 1..7), or the bytes a save replaced (field 0).
struct ShownChange {
  int field;
  std::string caption;  // code page 437
  // For field 0 this holds the raw bytes of the replaced record, not a field's text; Csv therefore
  // writes it as hex in a column of its own.
  std::string before;
  std::string after;
};

// Changes alone decides which rows an entry yields, and Wanted, Text and Csv all go through it, so
// filter and output agree. The three members are references: the options, context and captions
// must outlive the Listing.
class Listing {
 public:
  Listing(const Options& options, const SuiteContext& context, const CaptionsFile& captions)
      : options_(options), context_(context), captions_(captions) {}

  bool Wanted(const HistoryEntry& entry) const {
    // A caption save belongs to no unit, so --unit drops it whatever the other filters say.
    if (options_.has_unit && (entry.kind != HistoryKind::kProfile || entry.unit != options_.unit)) {
      return false;
    }
    if (entry.utc_ms < options_.since || entry.utc_ms > options_.until) return false;
    if (options_.has_user && entry.source.user != options_.user) return false;
    // A save in which no field changed is dropped, unless it replaced a record that was not valid.
    // With --field that exception ends, and the entry needs a change under the given caption.
    return !Changes(entry).empty() || (!options_.has_field && entry.was == RecordWas::kNotValid);
  }

  std::vector<ShownChange> Changes(const HistoryEntry& entry) const {
    std::vector<ShownChange> shown;
    if (entry.kind == HistoryKind::kCaptions) {
      // The captions are numbered from 1, as the profile fields are, so i is both the index and
      // the field number shown.
      for (int i = 1; i <= kProfileFieldCount; ++i) {
        const std::string& before = entry.captions_before[i];
        const std::string& after = entry.captions_after[i];
        if (before == after) continue;
        // The caption asked for may be the old text, the new one or the one in use today. If field
        // 3 went from A to B in this save and is called C now, --field finds the save under A, B
        // and C.
        if (options_.has_field && before != options_.field && after != options_.field &&
            captions_.labels[i] != options_.field) {
          continue;
        }
        shown.push_back({i, "caption " + std::to_string(i), before, after});
      }
      return shown;
    }
    // The replaced bytes belong to no caption, so a search by --field leaves this row out. It
    // comes before the field changes of the same save.
    if (entry.was == RecordWas::kNotValid && !options_.has_field) {
      shown.push_back({0, "", entry.replaced, ""});
    }
    // Each change carries the caption it was saved under, and captions_ holds today's. Testing
    // both keeps a field's older changes findable after it has been renamed.
    for (const HistoryChange& change : entry.changes) {
      if (options_.has_field && change.caption != options_.field &&
          captions_.labels[change.field] != options_.field) {
        continue;
      }
      shown.push_back({change.field, change.caption, change.before, change.after});
    }
    return shown;
  }

  std::string Text(const std::vector<TracedEntry>& entries) const;
  std::string Csv(const std::vector<TracedEntry>& entries) const;
  std::string Json(const std::vector<TracedEntry>& entries) const;

 private:
  const Options& options_;
  const SuiteContext& context_;
  const CaptionsFile& captions_;
};

std::string Listing::Text(const std::vector<TracedEntry>& entries) const {
  std::string text;
  // The entries are held oldest first, so each of the three formats walks them backwards to put
  // the newest save on top.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const HistoryEntry& entry = it->entry;
    // Every changed field repeats the whole head, so that each line makes sense alone when the
    // output is sorted or searched. A missing terminal becomes a dash to keep the number of
    // columns.
    std::string head = LocalTime(entry.utc_ms) + "  " + ShownArgument(entry.source.user) + "  " +
                       (entry.source.terminal.empty() ? "-" : entry.source.terminal) + "  " +
                       (entry.kind == HistoryKind::kProfile ? Shown(entry.unit) : "(captions)") +
                       "  ";
    std::string notes;
    // restored_at is negative for an ordinary save; from 0 on it is the time that a restore went
    // back to.
    if (entry.restored_at >= 0) notes += "  [restored to " + LocalTime(entry.restored_at) + "]";
    if (!it->landed) {
      notes += entry.kind == HistoryKind::kProfile ? "  [never reached UNITDS.DAT]"
                                                   : "  [never reached UPROF.DAT]";
    }
    for (const ShownChange& change : Changes(entry)) {
      if (change.field == 0) {
        text += head + "(replaced " + NotValidReason(change.before, entry.unit) + ")  " +
                Quoted(change.before) + notes + "\n";
      } else {
        text += head + Shown(change.caption) + "  " + Quoted(change.before) + " \xE2\x86\x92 " +
                Quoted(change.after) + notes + "\n";
      }
    }
  }
  return text;
}

std::string Listing::Csv(const std::vector<TracedEntry>& entries) const {
  // The order of these 14 names must match the order of the values in each row below, as nothing
  // else ties them together. Unlike Text, the rows give their times in UTC.
  std::string csv = CsvLine(
      {"Time", "Kind", "User", "Terminal", "Host", Cp437ToUtf8(context_.UnitNoun), "Record",
       "Field", "Caption", "Before", "After", "Reached the file", "Restored to", "Replaced bytes"},
      options_.raw);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const HistoryEntry& entry = it->entry;
    const bool profile = entry.kind == HistoryKind::kProfile;
    for (const ShownChange& change : Changes(entry)) {
      // A row for replaced bytes leaves the columns from Field to After empty and fills only the
      // last one; a row for a changed field does the reverse.
      const bool replaced = change.field == 0;
      csv += CsvLine(
          {IsoUtcTime(entry.utc_ms), profile ? "profile" : "captions", entry.source.user,
           entry.source.terminal, entry.source.host, profile ? Cp437ToUtf8(entry.unit) : "",
           profile ? std::to_string(entry.record) : "",
           replaced ? "" : std::to_string(change.field),
           replaced ? "" : Cp437ToUtf8(change.caption), replaced ? "" : Cp437ToUtf8(change.before),
           replaced ? "" : Cp437ToUtf8(change.after), it->landed ? "yes" : "no",
           entry.restored_at >= 0 ? IsoUtcTime(entry.restored_at) : "",
           replaced ? HistoryHex(change.before) : ""},
          options_.raw);
    }
  }
  return csv;
}

std::string Listing::Json(const std::vector<TracedEntry>& entries) const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    // The entry is encoded as a history line and parsed back, so the output has the same keys as
    // the file, and ordered_json keeps their order with the two added keys at the end. The entry
    // is written whole: --field selects entries here but does not trim their changes.
    auto entry = nlohmann::ordered_json::parse(EncodeHistoryLine(it->entry));
    entry["line"] = it->line;
    entry["reached_file"] = it->landed;
    list.push_back(std::move(entry));
  }
  // An indent of 1 puts each value on its own line, and false leaves characters beyond ASCII
  // unescaped. With replace, bytes that are not UTF-8 come out as U+FFFD, where the default
  // handler would throw.
  return list.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// A listing or a restore's account that cannot be written is no answer: exit status 2, as
// for a suite not read, apart from 1's nothing matched.
bool WriteOut(const std::string& text) {
  return WriteStandardOutput(kProgram, text);
}

int List(const Options& options, const SuiteContext& context) {
  std::string error;
  CaptionsFile captions;
  if (!ReadCaptions(context, captions, error)) return Refused(kProgram, error);
  ProfileFileReader profiles;
  if (!profiles.Open(context, error)) return Refused(kProgram, error);
  // Looking up a record can fail while the history is being read, and that failure arrives here
  // and not in the read's own result. So read_error and profiles must stay in place until the read
  // is over, and read_error is tested only after it.
  std::string read_error;
  const RecordNow record_now = RecordsNow(profiles, read_error);
  const Listing listing(options, context, captions);
  const std::string path = DataFile(context, kHistoryFileName);
  FileSystem files;
  std::vector<TracedEntry> entries;
  int failed = 0;
  // For one unit its history is read first and the remaining filters are applied to the result.
  // Otherwise the filter goes into the read itself, so that entries nobody asked for are not
  // collected.
  if (options.has_unit) {
    failed = ReadUnitHistory(files, path, options.unit, record_now, entries);
    std::erase_if(entries,
                  [&](const TracedEntry& traced) { return !listing.Wanted(traced.entry); });
  } else {
    failed = ReadHistory(
        files, path, nullptr, [&](const HistoryEntry& entry) { return listing.Wanted(entry); },
        record_now, entries, nullptr, &captions.labels);
  }
  // Both failures are reported before anything is printed, so an incomplete listing never reaches
  // standard output.
  if (failed != 0) return Refused(kProgram, OpenFailure(path, failed));
  if (!read_error.empty()) return Refused(kProgram, read_error);
  const std::string text = options.format == Format::kText  ? listing.Text(entries)
                           : options.format == Format::kCsv ? listing.Csv(entries)
                                                            : listing.Json(entries);
  // The text is written even when nothing matched, so a CSV still has its header row and JSON is
  // an empty array. The message about it goes to standard error, apart from the data.
  if (!WriteOut(text)) return 2;
  if (entries.empty()) {
    std::fprintf(stderr, "%s: no saves in %s match\n", kProgram, ShownPath(path).c_str());
    return 1;
  }
  return 0;
}

int Restore(const Options& options, const SuiteContext& context) {
  RestorePlan plan;
  std::string error;
  // The values are matched by position, and force and dry_run are both bool: swapping them would
  // still compile, but a dry run would then be passed on as a forced restore.
  const RestoreRequest request{options.restore_unit, options.at, options.force, options.dry_run,
                               ThisSessionSource()};
  const RestoreOutcome outcome = RestoreUnit(context, request, plan, error);
  if (outcome == RestoreOutcome::kFailed) return Refused(kProgram, error);
  std::string text;
  const std::string verb = options.dry_run ? "would put back" : "put back";
  for (const RestoreField& field : plan.fields) {
    const std::string name =
        "field " + std::to_string(field.field) + " (" + Shown(plan.captions[field.field]) + ")";
    // A refused field shows who changed it and when, and field.before is the text that --force
    // would put back. For other fields before is the text restored and now the one it takes the
    // place of.
    if (field.refused) {
      text += name + ": left as it is: changed at " +
              (field.by.terminal.empty() ? std::string("-") : field.by.terminal) + " by " +
              ShownArgument(field.by.user) + " on " + ShownArgument(field.by.host) + " at " +
              LocalTime(field.changed_at) + " since then; --force puts back " +
              Quoted(field.before) + "\n";
    } else {
      text += name + ": " + verb + " " + Quoted(field.before) + " over " + Quoted(field.now) + "\n";
    }
  }
  switch (outcome) {
    case RestoreOutcome::kNothingToDo:
      text += Cp437ToUtf8(context.UnitNoun) + " " + Shown(options.restore_unit) +
              ": its fields are as they were at " + LocalTime(options.at) + "; nothing to do\n";
      break;
    case RestoreOutcome::kNoHistory:
      text += Cp437ToUtf8(context.UnitNoun) + " " + Shown(options.restore_unit) +
              ": no saves in the history; nothing to put back\n";
      break;
    case RestoreOutcome::kChangedMeanwhile:
      text += "nothing written: another terminal saved " + Cp437ToUtf8(context.UnitNoun) + " " +
              Shown(options.restore_unit) + " just now; run it again to see its change\n";
      break;
    // Other outcomes need no closing sentence, as the lines for the fields already tell what was
    // done.
    default:
      break;
  }
  // RestoreUnit has finished by now, so a 2 returned here does not mean that the unit is
  // unchanged.
  if (!WriteOut(text)) return 2;
  // One refused field is enough for status 1, even when others were put back. Having nothing to do
  // is no refusal by itself and gives 0.
  const bool refused = plan.refused() || outcome == RestoreOutcome::kChangedMeanwhile ||
                       outcome == RestoreOutcome::kNoHistory;
  return refused ? 1 : 0;
}

int Run(int argc, char** argv) {
  Options options;
  bool help = false;
  if (const int status = ParseArguments(argc, argv, options, help); status != 0) return status;
  // Help is answered before the suite is loaded, so it works without a context file.
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string context_path;
  SuiteContext context;
  if (const int status =
          LoadCommandSuite(kProgram, options.folders, options.context, context_path, context)) {
    return status;
  }
  return options.restore ? Restore(options, context) : List(options, context);
}

}  // namespace
}  // namespace unitprof

int main(int argc, char** argv) {
  return unitprof::Run(argc, argv);
}
