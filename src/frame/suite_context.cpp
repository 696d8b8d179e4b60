// The suite's two shared channels: opening them at start and reading their records.
#include "frame/suite_context.h"

#include <sys/stat.h>

#include <algorithm>
#include <numeric>

#include "frame/console.h"
#include "frame/cp437.h"

namespace unitprof {
namespace {

constexpr int kOccupantChannel = 1;
constexpr int kTermChannel = 2;

// Reads record n of `channel` into `record`; false when the read was skipped after an error,
// so the caller's buffers keep showing the record read before.
bool ReadRecord(Console& console, int channel, int n, int length, std::string& record) {
  record.clear();
  console.GetRecord(channel, n, record);
  return static_cast<int>(record.size()) == length;
}

}  // namespace

int UnitPosition(const SuiteContext& context, const std::string& identifier) {
  int found = 0;
  for (int i = 1; i <= context.UnitCount; ++i) {
    if (context.UnitNumbers[i] == identifier) found = i;
  }
  return found;
}

int RecordLength(const std::vector<int>& layout) {
  return std::accumulate(layout.begin(), layout.end(), 0);
}

std::vector<std::string> SplitRecord(const std::string& record, const std::vector<int>& layout) {
  std::vector<std::string> fields(layout.size() + 1);
  size_t offset = 0;
  for (size_t field = 1; field <= layout.size(); ++field) {
    fields[field] = record.substr(std::min(offset, record.size()), layout[field - 1]);
    offset += layout[field - 1];
  }
  return fields;
}

bool CheckSharedFiles(const SuiteContext& context, std::string& error) {
  const struct {
    const std::string& path;
    const char* key;
    const char* what;
  } files[] = {{context.OccupantFile, "OccupantFile", "occupant file"},
               {context.TermFile, "TermFile", "term file"}};
  for (const auto& file : files) {
    const std::string native = Cp437ToUtf8(file.path);
    struct stat info {};
    // A missing file is left to the channel's first read, which takes the fatal path.
    if (stat(native.c_str(), &info) != 0 || S_ISREG(info.st_mode)) continue;
    const char* kind = S_ISDIR(info.st_mode)                            ? "a directory"
                       : S_ISFIFO(info.st_mode)                         ? "a FIFO"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                                                                        : "not a regular file";
    error = native + " (" + file.key + "): the suite's " + file.what + " is " + kind +
            "; it must be a regular record file";
    return false;
  }
  return true;
}

void OpenSuiteChannels(Console& console, const SuiteContext& context) {
  console.OpenSharedRecordFile(kOccupantChannel, context.OccupantFile,
                               RecordLength(context.OccupantLayout));
  console.OpenSharedRecordFile(kTermChannel, context.TermFile, RecordLength(context.TermLayout));
}

void ReadOccupantRecord(Console& console, SuiteContext& context, int n) {
  std::string record;
  if (!ReadRecord(console, kOccupantChannel, n, RecordLength(context.OccupantLayout), record)) {
    return;
  }
  context.OccupantFields = SplitRecord(record, context.OccupantLayout);
}

void ReadTermRecord(Console& console, SuiteContext& context, int n) {
  std::string record;
  if (!ReadRecord(console, kTermChannel, n, RecordLength(context.TermLayout), record)) return;
  const std::vector<std::string> fields = SplitRecord(record, context.TermLayout);
  context.TermStart = fields[context.TermStartField];
  context.TermEnd = fields[context.TermEndField];
}

}  // namespace unitprof
