// Opening, closing, reading and writing the profile record file.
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
  program.console.PutRecord(kProfileChannel, n, EncodeProfile(record));
  CloseProfileFile(program);
  OpenProfileFile(program);
}

}  // namespace unitprof
