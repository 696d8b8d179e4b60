// The captions file UPROF.DAT: loading, saving, the default content.
#include "profiles/field_labels.h"

#include <array>
#include <exception>

#include "frame/line_numbers.h"

namespace unitprof {
namespace {

std::string LabelsFilePath(const Program& program) {
  return program.context.DataPath + kLabelsFileName;
}

// The captions are written to a new file that replaces UPROF.DAT only when it is complete
// and on disk: a crash, a kill or a full disk part-way through leaves the old file, and
// another copy of the program reading it meanwhile reads one whole file or the other.
void WriteLabelsFile(Console& console, const std::string& path,
                     const std::array<std::string, kLabelCount + 1>& labels) {
  console.OpenTextReplace(kLabelsChannel, path);
  for (int i = 1; i <= kLabelCount; ++i) console.WriteTextLine(kLabelsChannel, labels[i]);
  console.Close(kLabelsChannel);
}

// An error the trap cannot take while it writes the default file ends the program; the
// new file is let go (and removed) on the way out.
class ReleasedOnUnwind {
 public:
  ReleasedOnUnwind(Console& console, int channel)
      : console_(console), channel_(channel), exceptions_(std::uncaught_exceptions()) {}
  ~ReleasedOnUnwind() {
    if (std::uncaught_exceptions() > exceptions_) console_.Release(channel_);
  }
  ReleasedOnUnwind(const ReleasedOnUnwind&) = delete;
  ReleasedOnUnwind& operator=(const ReleasedOnUnwind&) = delete;

 private:
  Console& console_;
  int channel_;
  int exceptions_;
};

}  // namespace

std::string DefaultFieldLabel(int i) {
  return "Field number " + std::to_string(i);
}

void LoadFieldLabels(Program& program) {
  Console& console = program.console;
  LineScope line(console, lines::kLoadFieldLabels);
  program.DataFileName = LabelsFilePath(program);
  console.OpenTextInput(kLabelsChannel, program.DataFileName);
  for (int i = 1; i <= kLabelCount; ++i) console.ReadLine(kLabelsChannel, program.FieldLabels[i]);
  console.Close(kLabelsChannel);
}

bool SaveFieldLabels(Program& program, LockWait* wait) {
  Console& console = program.console;
  LineScope line(console, lines::kSaveFieldLabels);
  program.DataFileName = LabelsFilePath(program);
  // Held until the new file is in place, and let go on every way out.
  ReplaceLock lock;
  if (!console.LockReplacedFile(program.DataFileName, lock, wait)) return false;
  WriteLabelsFile(console, program.DataFileName, program.FieldLabels);
  return true;
}

void CreateDefaultLabels(Program& program) {
  Console& console = program.console;
  ReleasedOnUnwind release(console, kLabelsChannel);
  std::array<std::string, kLabelCount + 1> defaults;
  for (int i = 1; i <= kLabelCount; ++i) defaults[i] = DefaultFieldLabel(i);
  WriteLabelsFile(console, LabelsFilePath(program), defaults);
}

}  // namespace unitprof
