// The captions file UPROF.DAT: loading, saving, the default content.
#include "profiles/field_labels.h"

#include <array>
#include <exception>

#include "frame/line_numbers.h"
#include "profiles/profile_history.h"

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

int ReadLabelsFile(FileSystem& files, const std::string& path,
                   std::array<std::string, kLabelCount + 1>& labels, long* lines) {
  labels = {};
  OpenFile file;
  if (const int error = files.Open(path, FileMode::kTextInput, file)) return error;
  long count = 0;
  int error = 0;
  for (std::string text; (error = files.ReadLine(file, text)) == 0;) {
    if (++count <= kLabelCount) labels[count] = std::move(text);
  }
  FileSystem::ForceClose(file);  // read only: nothing to make durable
  if (lines != nullptr) *lines = count;
  return error == kInputPastEnd ? 0 : error;
}

bool SaveFieldLabels(Program& program, LockWait* wait) {
  Console& console = program.console;
  LineScope line(console, lines::kSaveFieldLabels);
  program.DataFileName = LabelsFilePath(program);
  // Held until the new file is in place, and let go on every way out.
  ReplaceLock lock;
  if (!console.LockReplacedFile(program.DataFileName, lock, wait)) return false;
  // The captions the file holds now, under the lock, for the history's entry. No file to
  // replace (nothing was there to lock) holds none: the save makes it, as it always has.
  std::array<std::string, kLabelCount + 1> before;
  for (int error; (error = ReadLabelsFile(console.Files(), program.DataFileName, before)) != 0;) {
    if (error == kFileNotFound && !lock.Held()) {
      before = {};
      break;
    }
    if (console.Raise(error) == Recovery::kSkip) break;
  }
  HistoryEntry entry;
  if (CaptionsSaveEntry(before, program.FieldLabels, entry)) {
    entry.utc_ms = console.UtcClockMs();
    entry.source = console.Source();
    entry.program = "unitprof";
    program.DataFileName = program.context.DataPath + kHistoryFileName;
    const bool appended = console.AppendLine(program.DataFileName, EncodeHistoryLine(entry), wait);
    program.DataFileName = LabelsFilePath(program);
    if (!appended) return false;
  }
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
