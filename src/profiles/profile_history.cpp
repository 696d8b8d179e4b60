// The history of saves as JSON Lines: entries written and read, the file read a piece at a
// time, and each record's entries traced back from what the record file holds now.
#include "profiles/profile_history.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "frame/cp437.h"
#include "frame/run_error.h"

namespace unitprof {
namespace {

// Members keep the order they are written in, so that every line reads alike.
using Json = nlohmann::ordered_json;

constexpr size_t kReadPiece = size_t{1} << 20;
constexpr int kLastRecordNumber = 32767;  // record numbers are 16-bit

const char* KindName(HistoryKind kind) {
  return kind == HistoryKind::kProfile ? "profile" : "captions";
}

const char* WasName(RecordWas was) {
  switch (was) {
    case RecordWas::kValid:
      return "valid";
    case RecordWas::kAbsent:
      return "absent";
    case RecordWas::kNotValid:
      return "not valid";
  }
  return "";
}

}  // namespace

std::string HistoryHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

namespace {

bool BytesOfHex(const std::string& hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bytes.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

Json CaptionList(const std::array<std::string, 8>& captions) {
  Json list = Json::array();
  for (int i = 1; i <= kProfileFieldCount; ++i) list.push_back(Cp437ToUtf8(captions[i]));
  return list;
}

// The readers of the members of a decoded line: false, with the reason, when the member is
// missing or of another kind.
class Members {
 public:
  Members(const Json& object, std::string& why) : object_(object), why_(why) {}

  bool Text(const char* key, std::string& out) {
    const auto found = object_.find(key);
    if (found == object_.end() || !found->is_string()) return Fail(key, "a text");
    out = found->get<std::string>();
    return true;
  }
  // A text of code page 437 characters only.
  bool Cp437(const Json& value, const char* key, std::string& out) {
    if (!value.is_string()) return Fail(key, "a text");
    size_t bad = 0;
    if (!Utf8ToCp437(value.get_ref<const std::string&>(), out, bad)) {
      why_ = std::string("\"") + key + "\" holds a character that code page 437 lacks";
      return false;
    }
    return true;
  }
  bool Cp437(const char* key, std::string& out) {
    const auto found = object_.find(key);
    if (found == object_.end()) return Fail(key, "a text");
    return Cp437(*found, key, out);
  }
  bool Time(const char* key, int64_t& utc_ms) {
    std::string text;
    if (!Text(key, text)) return false;
    if (!ParseIsoUtcTime(text, utc_ms)) return Fail(key, "a time as 2025-01-06T09:00:00.000Z");
    return true;
  }
  bool Number(const Json& value, const char* key, int least, int most, int& out) {
    if (!value.is_number_integer() || value.get<int64_t>() < least || value.get<int64_t>() > most) {
      return Fail(
          key,
          ("a whole number from " + std::to_string(least) + " to " + std::to_string(most)).c_str());
    }
    out = value.get<int>();
    return true;
  }
  bool Captions(const char* key, std::array<std::string, 8>& captions) {
    const auto found = object_.find(key);
    if (found == object_.end() || !found->is_array() || found->size() != kProfileFieldCount) {
      return Fail(key, "a list of seven captions");
    }
    for (int i = 1; i <= kProfileFieldCount; ++i) {
      if (!Cp437((*found)[i - 1], key, captions[i])) return false;
    }
    return true;
  }
  bool Fail(const char* key, const char* what) {
    why_ = std::string("\"") + key + "\" is not " + what;
    return false;
  }

 private:
  const Json& object_;
  std::string& why_;
};

bool DecodeChanges(const Json& object, HistoryEntry& entry, std::string& why) {
  Members members(object, why);
  const auto list = object.find("changes");
  if (list == object.end() || !list->is_array()) return members.Fail("changes", "a list");
  int last_field = 0;
  for (const Json& item : *list) {
    if (!item.is_object()) return members.Fail("changes", "a list of objects");
    Members change_members(item, why);
    HistoryChange change;
    const auto field = item.find("field");
    if (field == item.end()) return change_members.Fail("field", "a whole number from 1 to 7");
    if (!change_members.Number(*field, "field", 1, kProfileFieldCount, change.field) ||
        !change_members.Cp437("caption", change.caption) ||
        !change_members.Cp437("before", change.before) ||
        !change_members.Cp437("after", change.after)) {
      return false;
    }
    if (change.field <= last_field) {
      why = "field " + std::to_string(change.field) + " is listed out of order or twice";
      return false;
    }
    last_field = change.field;
    const size_t width = static_cast<size_t>(ProfileFieldWidth(change.field));
    if (change.before.size() > width || change.after.size() > width) {
      why = "a text of field " + std::to_string(change.field) + " is longer than the field";
      return false;
    }
    if (change.before == change.after) {
      why = "field " + std::to_string(change.field) + " is listed with no change";
      return false;
    }
    if (entry.was != RecordWas::kValid && !change.before.empty()) {
      why = "field " + std::to_string(change.field) + " has a text before in a record that was " +
            WasName(entry.was);
      return false;
    }
    entry.changes.push_back(std::move(change));
  }
  return true;
}

bool DecodeProfileMembers(const Json& object, HistoryEntry& entry, std::string& why) {
  Members members(object, why);
  const auto record = object.find("record");
  std::string was;
  if (!members.Cp437("unit", entry.unit) || record == object.end() ||
      !members.Number(*record, "record", 1, kLastRecordNumber, entry.record) ||
      !members.Text("was", was)) {
    if (record == object.end()) members.Fail("record", "a whole number");
    return false;
  }
  if (entry.unit.empty()) return members.Fail("unit", "an identifier");
  if (was == "valid") {
    entry.was = RecordWas::kValid;
  } else if (was == "absent") {
    entry.was = RecordWas::kAbsent;
  } else if (was == "not valid") {
    entry.was = RecordWas::kNotValid;
  } else {
    return members.Fail("was", "\"valid\", \"absent\" or \"not valid\"");
  }
  const bool has_replaced = object.contains("replaced");
  if (has_replaced != (entry.was == RecordWas::kNotValid)) {
    why = has_replaced ? "\"replaced\" is given for a record that was " + was
                       : "\"replaced\" is missing for a record that was not valid";
    return false;
  }
  if (has_replaced) {
    std::string hex;
    if (!members.Text("replaced", hex) || !BytesOfHex(hex, entry.replaced) ||
        entry.replaced.empty() || entry.replaced.size() > kProfileRecordLength) {
      return members.Fail("replaced", "the hexadecimal digits of 1 to 261 bytes");
    }
  }
  if (object.contains("restored_at") && !members.Time("restored_at", entry.restored_at)) {
    return false;
  }
  if (!DecodeChanges(object, entry, why)) return false;
  if (entry.was == RecordWas::kValid && entry.changes.empty()) {
    why = "a save of a valid record that changes no field";
    return false;
  }
  return true;
}

// The text of field i of record bytes, without the blanks that pad it.
std::string FieldText(const ProfileRecord& record, int i) {
  return WithoutTrailingBlanks(record.Field(i));
}

const HistoryChange* ChangeOf(const HistoryEntry& entry, int field) {
  for (const HistoryChange& change : entry.changes) {
    if (change.field == field) return &change;
  }
  return nullptr;
}

// Whether the record's place holds `state` as it would just after `entry` was written.
bool StateAfter(const std::string& state, const HistoryEntry& entry) {
  if (state.size() != static_cast<size_t>(kProfileRecordLength)) return false;
  // The mark and the key are those of a record of the entry's unit.
  const size_t fields_length = kProfileRecordLength - kProfilePartWidths[7] - kProfilePartWidths[8];
  if (state.compare(fields_length, std::string::npos, EncodeProfile(BlankProfile(entry.unit)),
                    fields_length) != 0) {
    return false;
  }
  const ProfileRecord record = DecodeProfile(state);
  for (int i = 1; i <= kProfileFieldCount; ++i) {
    const HistoryChange* change = ChangeOf(entry, i);
    if (change != nullptr) {
      if (FieldText(record, i) != change->after) return false;
    } else if (entry.was != RecordWas::kValid && !FieldText(record, i).empty()) {
      return false;  // a new record holds only the fields the save typed
    }
  }
  return true;
}

// The record's place just before `entry`, which left it as `state`.
std::string StateBefore(const std::string& state, const HistoryEntry& entry) {
  if (entry.was == RecordWas::kAbsent) return "";
  if (entry.was == RecordWas::kNotValid) return entry.replaced;
  ProfileRecord record = DecodeProfile(state);
  for (const HistoryChange& change : entry.changes) record.Field(change.field) = change.before;
  return EncodeProfile(record);
}

TracedEntry Traced(HistoryEntry entry, long line) {
  TracedEntry traced;
  traced.entry = std::move(entry);
  traced.line = line;
  return traced;
}

// Walks the entries of one record, in file order, back from what the record holds now.
void TraceRecord(std::vector<TracedEntry>& chain, const std::string& now) {
  std::string state = now;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    it->landed = StateAfter(state, it->entry);
    it->record_after = state;
    if (it->landed) state = StateBefore(state, it->entry);
    it->record_before = state;
  }
}

// The caption entries, in file order, walked back from the captions the file holds now.
void TraceCaptions(std::vector<TracedEntry>& chain, const std::array<std::string, 8>& now) {
  std::array<std::string, 8> state = now;
  state[0].clear();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    it->landed = it->entry.captions_after == state;
    if (it->landed) state = it->entry.captions_before;
  }
}

// Whether `line` may hold "record": n for an n of `records`; a line with a \u escape may
// spell anything and is read whole.
bool MayNameRecord(std::string_view line, const std::set<int>& records) {
  if (line.find("\\u") != std::string_view::npos) return true;
  constexpr std::string_view kKey = "\"record\"";
  for (size_t at = line.find(kKey); at != std::string_view::npos; at = line.find(kKey, at + 1)) {
    size_t i = at + kKey.size();
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || line[i] != ':') continue;
    ++i;
    while (i < line.size() && line[i] == ' ') ++i;
    int number = 0;
    size_t digits = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 6; ++i, ++digits) {
      number = number * 10 + (line[i] - '0');
    }
    if (digits > 0 && records.count(number) != 0) return true;
  }
  return false;
}

}  // namespace

std::string EncodeHistoryLine(const HistoryEntry& entry) {
  Json line;
  line["time"] = IsoUtcTime(entry.utc_ms);
  line["kind"] = KindName(entry.kind);
  line["user"] = entry.source.user;
  line["terminal"] = entry.source.terminal;
  line["host"] = entry.source.host;
  line["program"] = entry.program;
  if (entry.kind == HistoryKind::kProfile) {
    line["unit"] = Cp437ToUtf8(entry.unit);
    line["record"] = entry.record;
    line["was"] = WasName(entry.was);
    if (entry.was == RecordWas::kNotValid) line["replaced"] = HistoryHex(entry.replaced);
    if (entry.restored_at >= 0) line["restored_at"] = IsoUtcTime(entry.restored_at);
    Json changes = Json::array();
    for (const HistoryChange& change : entry.changes) {
      Json item;
      item["field"] = change.field;
      item["caption"] = Cp437ToUtf8(change.caption);
      item["before"] = Cp437ToUtf8(change.before);
      item["after"] = Cp437ToUtf8(change.after);
      changes.push_back(std::move(item));
    }
    line["changes"] = std::move(changes);
  } else {
    line["captions_before"] = CaptionList(entry.captions_before);
    line["captions_after"] = CaptionList(entry.captions_after);
  }
  // The system's names are cleaned UTF-8 already; code page 437 text always is.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool DecodeHistoryLine(std::string_view line, HistoryEntry& entry, std::string& why) {
  entry = HistoryEntry{};
  const Json object = Json::parse(line.begin(), line.end(), nullptr, false);
  if (object.is_discarded()) {
    why = "not JSON (or not UTF-8)";
    return false;
  }
  if (!object.is_object()) {
    why = "not a JSON object";
    return false;
  }
  Members members(object, why);
  std::string kind;
  if (!members.Time("time", entry.utc_ms) || !members.Text("kind", kind) ||
      !members.Text("user", entry.source.user) ||
      !members.Text("terminal", entry.source.terminal) ||
      !members.Text("host", entry.source.host) || !members.Text("program", entry.program)) {
    return false;
  }
  if (kind == "profile") {
    entry.kind = HistoryKind::kProfile;
    return DecodeProfileMembers(object, entry, why);
  }
  if (kind == "captions") {
    entry.kind = HistoryKind::kCaptions;
    return members.Captions("captions_before", entry.captions_before) &&
           members.Captions("captions_after", entry.captions_after);
  }
  return members.Fail("kind", "\"profile\" or \"captions\"");
}

bool IsRecordGap(const std::string& bytes) {
  return bytes.find_first_not_of(std::string("\0 ", 2)) == std::string::npos;
}

std::string NotValidReason(const std::string& bytes, const std::string& identifier) {
  if (bytes.empty()) return "";
  if (bytes.size() < static_cast<size_t>(kProfileRecordLength)) {
    return "a partial record of " + std::to_string(bytes.size()) + " bytes";
  }
  const ProfileRecord record = DecodeProfile(bytes);
  if (IsValidProfile(record, identifier)) return "";
  if (IsRecordGap(bytes)) return "zero bytes and blanks";
  if (record.RecordMark != kRecordMark) return "a bad record mark";
  return "the owner key \"" + WithoutTrailingBlanks(record.OwnerKey) + "\"";
}

bool ProfileSaveEntry(const std::string& stored, const std::string& written,
                      const std::string& identifier, int n,
                      const std::array<std::string, 8>& captions, HistoryEntry& entry) {
  entry = HistoryEntry{};
  entry.kind = HistoryKind::kProfile;
  entry.unit = identifier;
  entry.record = n;
  ProfileRecord before;
  if (stored.empty()) {
    entry.was = RecordWas::kAbsent;
  } else if (stored.size() == static_cast<size_t>(kProfileRecordLength) &&
             IsValidProfile(DecodeProfile(stored), identifier)) {
    entry.was = RecordWas::kValid;
    before = DecodeProfile(stored);
  } else {
    entry.was = RecordWas::kNotValid;
    entry.replaced = stored;
  }
  const ProfileRecord after = DecodeProfile(written);
  for (int i = 1; i <= kProfileFieldCount; ++i) {
    HistoryChange change{i, captions[i], FieldText(before, i), FieldText(after, i)};
    if (change.before != change.after) entry.changes.push_back(std::move(change));
  }
  return entry.was == RecordWas::kNotValid || !entry.changes.empty();
}

bool CaptionsSaveEntry(const std::array<std::string, 8>& before,
                       const std::array<std::string, 8>& after, HistoryEntry& entry) {
  entry = HistoryEntry{};
  entry.kind = HistoryKind::kCaptions;
  for (int i = 1; i <= kProfileFieldCount; ++i) {
    entry.captions_before[i] = before[i];
    entry.captions_after[i] = after[i];
  }
  return entry.captions_before != entry.captions_after;
}

HistoryLines::~HistoryLines() {
  if (open_) FileSystem::ForceClose(file_);
}

int HistoryLines::Open(const std::string& path) {
  // Read only, never created, a regular file only: as a text input is opened.
  if (const int error = files_.Open(path, FileMode::kTextInput, file_)) return error;
  open_ = true;
  return 0;
}

bool HistoryLines::Next(std::string_view& line, bool& torn, bool& too_long) {
  torn = too_long = false;
  if (!open_) return false;
  bool skipping = false;  // a line too long to hold, dropped up to its line end
  size_t scanned = taken_;
  for (;;) {
    const auto line_end = buffer_.find('\n', scanned);
    if (line_end != std::string::npos) {
      ++number_;
      too_long = skipping || line_end - taken_ > kMaxHistoryLine;
      line = too_long ? std::string_view()
                      : std::string_view(buffer_).substr(taken_, line_end - taken_);
      taken_ = line_end + 1;
      return true;
    }
    if (buffer_.size() - taken_ > kMaxHistoryLine) skipping = true;
    if (skipping) {
      buffer_.clear();
      taken_ = 0;
    }
    scanned = buffer_.size();
    if (at_end_) {
      if (taken_ == buffer_.size() && !skipping) return false;
      // The last line, with no line end.
      ++number_;
      torn = true;
      too_long = skipping || buffer_.size() - taken_ > kMaxHistoryLine;
      line = too_long ? std::string_view() : std::string_view(buffer_).substr(taken_);
      taken_ = buffer_.size();
      return true;
    }
    buffer_.erase(0, taken_);
    scanned -= taken_;
    taken_ = 0;
    std::string piece;
    if (const int error = files_.ReadAt(file_, offset_, kReadPiece, piece)) {
      error_ = error;
      return false;
    }
    if (piece.empty()) {
      at_end_ = true;
    } else {
      offset_ += static_cast<long>(piece.size());
      buffer_ += piece;
    }
  }
}

int ReadHistory(FileSystem& files, const std::string& path,
                const std::function<bool(std::string_view line)>& might_want,
                const std::function<bool(const HistoryEntry&)>& wanted, const RecordNow& record_now,
                std::vector<TracedEntry>& out, HistoryFindings* findings,
                const std::array<std::string, 8>* captions_now) {
  out.clear();
  // Every caption entry, for their trace; the wanted ones are given out.
  std::vector<TracedEntry> captions;
  std::set<long> wanted_captions;
  // First the wanted entries: caption entries are kept as they are; of the profile entries
  // their lines and records, whose every entry is read again below for their traces.
  std::set<long> wanted_lines;
  std::set<int> records;
  {
    HistoryLines lines(files);
    const int error = lines.Open(path);
    if (error == kFileNotFound) return 0;
    if (error != 0) return error;
    std::string_view text;
    bool torn = false, too_long = false;
    while (lines.Next(text, torn, too_long)) {
      const long number = lines.number();
      if (torn) {
        // Ignored: its save was never made, and the next append cuts it off.
        if (findings != nullptr) {
          findings->torn_last_line = true;
          findings->torn_line = number;
        }
        continue;
      }
      if (too_long) {
        if (findings != nullptr) {
          findings->not_well_formed.emplace_back(
              number, "longer than " + std::to_string(kMaxHistoryLine) + " bytes");
        }
        continue;
      }
      if (might_want && !might_want(text)) continue;
      HistoryEntry entry;
      std::string why;
      if (!DecodeHistoryLine(text, entry, why)) {
        if (findings != nullptr) findings->not_well_formed.emplace_back(number, why);
        continue;
      }
      const bool keep = wanted(entry);
      if (entry.kind == HistoryKind::kCaptions) {
        if (keep) wanted_captions.insert(number);
        captions.push_back(Traced(std::move(entry), number));
      } else if (keep) {
        wanted_lines.insert(number);
        records.insert(entry.record);
      }
    }
    if (lines.error() != 0) return lines.error();
  }
  if (captions_now != nullptr) TraceCaptions(captions, *captions_now);
  for (TracedEntry& traced : captions) {
    if (wanted_captions.count(traced.line) != 0) out.push_back(std::move(traced));
  }
  if (records.empty()) return 0;

  std::map<int, std::vector<TracedEntry>> chains;
  {
    HistoryLines lines(files);
    if (const int error = lines.Open(path)) return error;
    std::string_view text;
    bool torn = false, too_long = false;
    while (lines.Next(text, torn, too_long)) {
      if (torn || too_long || !MayNameRecord(text, records)) continue;
      HistoryEntry entry;
      std::string why;
      if (!DecodeHistoryLine(text, entry, why) || entry.kind != HistoryKind::kProfile ||
          records.count(entry.record) == 0) {
        continue;
      }
      const int record = entry.record;
      chains[record].push_back(Traced(std::move(entry), lines.number()));
    }
    if (lines.error() != 0) return lines.error();
  }
  for (auto& [record, chain] : chains) {
    TraceRecord(chain, record_now(record));
    for (TracedEntry& traced : chain) {
      if (wanted_lines.count(traced.line) != 0) out.push_back(std::move(traced));
    }
  }
  std::sort(out.begin(), out.end(),
            [](const TracedEntry& a, const TracedEntry& b) { return a.line < b.line; });
  return 0;
}

int ReadUnitHistory(FileSystem& files, const std::string& path, const std::string& identifier,
                    const RecordNow& record_now, std::vector<TracedEntry>& out) {
  // A line of the unit names it as the writer spells it, unless it spells a character
  // with a \u escape.
  const std::string named = Json(Cp437ToUtf8(identifier)).dump();
  return ReadHistory(
      files, path,
      [&](std::string_view line) {
        return line.find(named) != std::string_view::npos ||
               line.find("\\u") != std::string_view::npos;
      },
      [&](const HistoryEntry& entry) {
        return entry.kind == HistoryKind::kProfile && entry.unit == identifier;
      },
      record_now, out);
}

}  // namespace unitprof
