// Opening, closing, reading and writing the profile record file, and F10's save merged with
// what another copy of the program saved meanwhile.
#include "profiles/profile_file.h"

#include "frame/line_numbers.h"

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
  program.console.UpdateRecord(kProfileChannel, n, [&](const std::string&, std::string& bytes) {
    bytes = EncodeProfile(record);
    return true;
  });
  CloseProfileFile(program);
  OpenProfileFile(program);
}

void RefreshProfileFile(Program& program) {
  if (!program.console.IsReplaced(kProfileChannel)) return;
  CloseProfileFile(program);
  OpenProfileFile(program);
}

ProfileMerge SaveProfile(Program& program, int n, ProfileRecord& loaded, ProfileRecord& edited) {
  RefreshProfileFile(program);
  const std::string& identifier = program.context.UnitNumbers[n];
  ProfileMerge merge;
  ProfileRecord now;
  const bool written = program.console.UpdateRecord(
      kProfileChannel, n, [&](const std::string& stored, std::string& record) {
        // A record absent or of another unit holds no other copy's values (copies write only
        // valid records; a removed or restored file can lose one): this user's stand.
        now = loaded;
        if (stored.size() == static_cast<size_t>(kProfileRecordLength)) {
          ProfileRecord read = DecodeProfile(stored);
          if (IsValidProfile(read, identifier)) now = read;
        }
        merge = MergeProfile(loaded, edited, now);
        if (!merge.conflicts.empty()) return false;
        record = EncodeProfile(merge.merged);
        return true;
      });
  if (written) {
    CloseProfileFile(program);
    OpenProfileFile(program);
  } else if (!merge.conflicts.empty()) {
    loaded = now;
    edited = merge.merged;
  }
  return merge;
}

}  // namespace unitprof
