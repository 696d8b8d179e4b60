// Opening and closing the profile record file.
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

}  // namespace unitprof
