// Opening, closing, reading and writing the profile record file, and F10's save merged with
// what another copy of the program saved meanwhile.
#include "profiles/profile_file.h"

#include "frame/line_numbers.h"
#include "profiles/profile_history.h"

namespace unitprof {

void OpenProfileFile(Program& program) {
  Console& console = program.console;
  LineScope line(console, lines::kOpenProfileFile);
  program.DataFileName = program.context.DataPath + kProfileFileName;
  console.OpenRecordFile(kProfileChannel, program.DataFileName, kProfileRecordLength);
}

void CloseProfileFile(Program& program) {
  program.console.Close(kProfileChannel);
}

bool IsProfilePresent(Program& program, int n) {
  const long length = program.console.FileLength(kProfileChannel);
  return static_cast<long>(n) * kProfileRecordLength <= length;
}

ProfileRecord ReadProfile(Program& program, int n) {
  std::string bytes;
  program.console.GetRecord(kProfileChannel, n, bytes);
  return DecodeProfile(bytes);
}

void WriteProfile(Program& program, int n, const ProfileRecord& record) {
  // Under the record's lock, as a save is: another copy's save of it waits.
  program.console.UpdateRecord(kProfileChannel, n, [&](Console::LockedRecord& stored) {
    return stored.Write(EncodeProfile(record));
  });
  CloseProfileFile(program);
  OpenProfileFile(program);
}

void RefreshProfileFile(Program& program) {
  if (!program.console.IsReplaced(kProfileChannel)) return;
  CloseProfileFile(program);
  OpenProfileFile(program);
}

ProfileSave SaveProfile(Program& program, int n, ProfileRecord& loaded, ProfileRecord& edited,
                        LockWait* wait, const SaveOrigin& origin) {
  RefreshProfileFile(program);
  const std::string& identifier = program.context.UnitNumbers[n];
  // The file a failure to open the history names (opening the record file again after the
  // save names that one again).
  const std::string history_path = program.context.DataPath + kHistoryFileName;
  program.DataFileName = history_path;
  ProfileSave save;
  ProfileRecord now;
  const Console::UpdateResult result = program.console.UpdateRecord(
      kProfileChannel, n,
      [&](Console::LockedRecord& record) {
        // The record as stored now, merged with this user's changes. One absent or of
        // another unit holds no other copy's values (copies write only valid records; a
        // removed or restored file can lose one): this user's stand.
        now = loaded;
        if (record.Stored().size() == static_cast<size_t>(kProfileRecordLength)) {
          ProfileRecord read = DecodeProfile(record.Stored());
          if (IsValidProfile(read, identifier)) now = read;
        }
        save.merge = MergeProfile(loaded, edited, now);
        if (!save.merge.conflicts.empty()) return 0;  // the user is asked first
        const std::string written = EncodeProfile(save.merge.merged);
        // The history first: after a kill between the two, it tells what the record held.
        HistoryEntry entry;
        if (ProfileSaveEntry(record.Stored(), written, identifier, n, program.FieldLabels, entry)) {
          entry.utc_ms = program.console.UtcClockMs();
          entry.source = program.console.Source();
          entry.program = origin.program;
          entry.restored_at = origin.restored_at;
          if (const int error = record.Append(history_path, EncodeHistoryLine(entry))) {
            return error;
          }
        }
        // The record written and synced, still under the lock.
        return record.Write(written);
      },
      wait);
  switch (result) {
    case Console::UpdateResult::kWritten:
      save.result = ProfileSave::kSaved;
      CloseProfileFile(program);
      OpenProfileFile(program);
      break;
    case Console::UpdateResult::kGivenUp:
      save.result = ProfileSave::kGivenUp;
      break;
    case Console::UpdateResult::kNotWritten:
      if (save.merge.conflicts.empty()) break;  // a failure skipped: nothing was done
      save.result = ProfileSave::kConflict;
      loaded = now;
      edited = save.merge.merged;
      break;
  }
  return save;
}

}  // namespace unitprof
