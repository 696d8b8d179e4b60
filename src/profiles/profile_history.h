// The history of saves, UNITHIST.DAT beside UNITDS.DAT: one line of JSON (UTF-8) for every
// save that changed something, appended and synced before the record is written, and read
// back for the review screen's history box, unitprof-history and unitprof-check.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "frame/files.h"
#include "frame/save_source.h"
#include "profiles/profile_record.h"

namespace unitprof {

inline constexpr char kHistoryFileName[] = "UNITHIST.DAT";
// The longest line the reader takes; a longer one is not well formed. The longest line the
// program writes, seven captions of the longest line UPROF.DAT gives before and after, is
// shorter.
inline constexpr size_t kMaxHistoryLine = size_t{4} << 20;

// One changed field of a profile save: its number (1..7), its caption at that time, and its
// text before and after, code page 437, without the blanks that pad it in the record.
struct HistoryChange {
  int field = 0;
  std::string caption;
  std::string before;
  std::string after;
  bool operator==(const HistoryChange&) const = default;
};

enum class HistoryKind { kProfile, kCaptions };

// What the record's place held just before a profile save.
enum class RecordWas {
  kValid,     // a valid record of the unit
  kAbsent,    // nothing: the file ended before it
  kNotValid,  // bytes that are no valid record of the unit (kept in `replaced`)
};

struct HistoryEntry {
  HistoryKind kind = HistoryKind::kProfile;
  int64_t utc_ms = 0;   // the time of the save
  SaveSource source;    // who saved, at which terminal of which host (UTF-8)
  std::string program;  // the program that saved: "unitprof" or "unitprof-history"
  // kProfile: the unit (code page 437) and its record number.
  std::string unit;
  int record = 0;
  RecordWas was = RecordWas::kValid;
  std::string replaced;      // kNotValid: the bytes the save replaced, whole
  int64_t restored_at = -1;  // a restore: the time the fields were put back to
  std::vector<HistoryChange> changes;
  // kCaptions: captions 1..7 before and after the save (entry 0 unused).
  std::array<std::string, 8> captions_before;
  std::array<std::string, 8> captions_after;
  bool operator==(const HistoryEntry&) const = default;
};

// The entry as one line of JSON with its line end.
std::string EncodeHistoryLine(const HistoryEntry& entry);
// A line (without its line end) back into an entry; false with the reason when it is not a
// well-formed entry.
bool DecodeHistoryLine(std::string_view line, HistoryEntry& entry, std::string& why);

// The entry of a save of record n of unit `identifier` that replaces `stored` (the bytes
// there now: fewer at the end of the file, none when absent) by the 261 bytes `written`,
// with the captions in force. False when the save changes no field's text and replaces no
// bytes that are not a valid record: no entry is written for it.
bool ProfileSaveEntry(const std::string& stored, const std::string& written,
                      const std::string& identifier, int n,
                      const std::array<std::string, 8>& captions, HistoryEntry& entry);
// The entry of a caption save; false when no caption changes.
bool CaptionsSaveEntry(const std::array<std::string, 8>& before,
                       const std::array<std::string, 8>& after, HistoryEntry& entry);

// Bytes as the history's "replaced" member holds them: two lower-case hexadecimal digits each.
std::string HistoryHex(const std::string& bytes);

// Whether `bytes` at a record's place are a gap: only zero bytes and blanks, what a write
// past the end leaves before the record it writes.
bool IsRecordGap(const std::string& bytes);
// Why the bytes at record n's place are no valid record of unit `identifier`, in a few
// words ("a partial record of 100 bytes", "a bad record mark", "the owner key \"A103\""), or
// "" when they are one (or nothing).
std::string NotValidReason(const std::string& bytes, const std::string& identifier);

// The lines of the history file, read through the file layer a piece at a time.
class HistoryLines {
 public:
  explicit HistoryLines(FileSystem& files) : files_(files) {}
  ~HistoryLines();
  HistoryLines(const HistoryLines&) = delete;
  HistoryLines& operator=(const HistoryLines&) = delete;

  // 0, or the run-time error number of the open (53: there is no history yet).
  int Open(const std::string& path);
  // The next line, without its line end: false at the end of the file or on a read error
  // (error() tells). `torn` is set for a last line that has no line end (an append a kill
  // cut short), `too_long` for a line longer than kMaxHistoryLine (given empty).
  bool Next(std::string_view& line, bool& torn, bool& too_long);
  long number() const { return number_; }  // of the line Next gave, from 1
  int error() const { return error_; }

 private:
  FileSystem& files_;
  OpenFile file_;
  bool open_ = false;
  long offset_ = 0;  // of the file, where the next piece is read
  bool at_end_ = false;
  std::string buffer_;
  size_t taken_ = 0;  // bytes of buffer_ given out
  long number_ = 0;
  int error_ = 0;
};

// One entry as read, with what the record file says of it.
struct TracedEntry {
  HistoryEntry entry;
  long line = 0;  // its line in the file
  // A profile entry whose change reached UNITDS.DAT, a caption entry whose captions reached
  // UPROF.DAT; one appended and not followed by its file's write (a kill between the two) did
  // not.
  bool landed = true;
  // A profile entry: the record's bytes just before and just after it (none: absent).
  std::string record_before;
  std::string record_after;
};

// What ReadHistory reports besides the entries.
struct HistoryFindings {
  bool torn_last_line = false;
  long torn_line = 0;
  std::vector<std::pair<long, std::string>> not_well_formed;  // line, why
};

// Record n's bytes in UNITDS.DAT now (fewer at the end of the file, none when absent).
using RecordNow = std::function<std::string(int n)>;

// The entries of the history at `path` that `wanted` keeps, in file order, each traced
// against the record file: the entries of each record number are walked back from what the
// record holds now (`record_now`), which tells the entries whose change never reached it and
// the record's bytes before and after every one; the caption entries likewise from the
// captions UPROF.DAT holds now (`captions_now`; without them every caption entry is taken as
// landed). `might_want`, when given, is asked first of each line's raw text and may say "no"
// to lines it knows `wanted` would drop, to save their reading. 0, or the run-time error
// number of a failed open or read; no history file is no error (no entries).
int ReadHistory(FileSystem& files, const std::string& path,
                const std::function<bool(std::string_view line)>& might_want,
                const std::function<bool(const HistoryEntry&)>& wanted, const RecordNow& record_now,
                std::vector<TracedEntry>& out, HistoryFindings* findings = nullptr,
                const std::array<std::string, 8>* captions_now = nullptr);

// The profile entries of unit `identifier`, in file order, traced as ReadHistory does.
int ReadUnitHistory(FileSystem& files, const std::string& path, const std::string& identifier,
                    const RecordNow& record_now, std::vector<TracedEntry>& out);

}  // namespace unitprof
