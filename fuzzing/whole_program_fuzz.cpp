// Fuzzes the whole program on the headless backend, from start-up on: fuzzed keys over
// fuzzed data files, and file operations failing now and then. However the run goes, the record
// file keeps whole records (a record the program wrote is valid for its unit, no other byte
// changes), a captions file it wrote is seven CR LF lines, and nothing else is left in the data
// folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "frame/console.h"
#include "frame/headless_backend.h"
#include "frame/program.h"
#include "frame/run_error.h"
#include "frame/startup.h"
#include "frame/suite_context.h"
#include "fuzz_check.h"
#include "fuzz_keys.h"
#include "profiles/field_labels.h"
#include "profiles/profile_file.h"
#include "profiles/profile_history.h"
#include "profiles/profile_record.h"
#include "scratch_folder.h"
#include "support/test_program.h"

namespace unitprof::fuzz {
namespace {

constexpr size_t kMaxKeys = 300;
// Screen updates, polls and pauses with no key read between them: far more than any screen
// makes, so that a loop that never asks for a key fails instead of hanging.
constexpr int kMaxStepsWithoutKey = 200000;
constexpr char kOccupantFileName[] = "TENANTS.DAT";
constexpr char kTermFileName[] = "LEASES.DAT";

// The headless backend, ending a run that goes on without ever waiting for a key.
class GuardedBackend : public HeadlessBackend {
 public:
  void Present(const ScreenBuffer& screen) override {
    Step();
    HeadlessBackend::Present(screen);
  }
  std::string ReadKey(int timeout_ms) override {
    if (timeout_ms < 0) {
      steps_ = 0;
    } else {
      Step();
    }
    return HeadlessBackend::ReadKey(timeout_ms);
  }
  void Pause(int seconds) override {
    Step();
    HeadlessBackend::Pause(seconds);
  }

 private:
  void Step() {
    FUZZ_CHECK(++steps_ < kMaxStepsWithoutKey, "the program runs on without reading a key");
  }
  int steps_ = 0;
};

// A data file from the input: a flag bit says whether it is there, two bytes its length.
struct StartFile {
  const char* name;
  bool present = false;
  std::string bytes;
};

std::string RecordAt(std::string_view file, int n) {
  const size_t offset = static_cast<size_t>(n - 1) * kProfileRecordLength;
  return offset >= file.size() ? "" : std::string(file.substr(offset, kProfileRecordLength));
}

void CheckRecordFile(const SuiteContext& context, const std::string& before, bool existed,
                     const std::string& detail) {
  std::string after;
  if (!ReadWholeFile(context.DataPath + kProfileFileName, after)) {
    FUZZ_CHECK(!existed, "the record file is gone; " + detail);
    return;
  }
  const size_t records_end = static_cast<size_t>(context.UnitCount) * kProfileRecordLength;
  // The length stays, or grows to whole records by a write past the end.
  FUZZ_CHECK(after.size() == before.size() ||
                 (after.size() > before.size() && after.size() % kProfileRecordLength == 0 &&
                  after.size() <= records_end),
             "record file of " + std::to_string(before.size()) + " bytes now " +
                 std::to_string(after.size()) + "; " + detail);
  // Past the units' records, nothing changes.
  if (after.size() > records_end || before.size() > records_end) {
    FUZZ_CHECK(after.substr(std::min(records_end, after.size())) ==
                   before.substr(std::min(records_end, before.size())),
               "bytes past the units' records changed; " + detail);
  }
  for (int n = 1; n <= context.UnitCount; ++n) {
    const std::string old_record = RecordAt(before, n);
    const std::string new_record = RecordAt(after, n);
    if (new_record == old_record) continue;
    // A record skipped by a write past the end: what it had, then zero bytes.
    if (new_record.size() == kProfileRecordLength && new_record.starts_with(old_record) &&
        new_record.find_first_not_of('\0', old_record.size()) == std::string::npos) {
      continue;
    }
    FUZZ_CHECK(new_record.size() == kProfileRecordLength &&
                   IsValidProfile(DecodeProfile(new_record), context.UnitNumbers[n]),
               "record " + std::to_string(n) + " is now \"" + Escaped(new_record) + "\", was \"" +
                   Escaped(old_record) + "\"; " + detail);
  }
}

void CheckCaptionsFile(const SuiteContext& context, const std::string& before, bool existed,
                       const std::string& detail) {
  std::string after;
  if (!ReadWholeFile(context.DataPath + kLabelsFileName, after)) {
    FUZZ_CHECK(!existed, "the captions file is gone; " + detail);
    return;
  }
  if (existed && after == before) return;
  // Written by the program: seven lines, each ending in CR LF.
  int lines = 0;
  for (size_t start = 0; start < after.size(); ++lines) {
    const size_t lf = after.find('\n', start);
    FUZZ_CHECK(lf != std::string::npos && lf > start && after[lf - 1] == '\r',
               "captions file \"" + Escaped(after) + "\"; " + detail);
    start = lf + 1;
  }
  FUZZ_CHECK(lines == kLabelCount, "captions file \"" + Escaped(after) + "\"; " + detail);
}

}  // namespace
}  // namespace unitprof::fuzz

// The input: a byte of flags (which data files are there, which programs a hand-off can
// start, whether file operations fail), each file that is there with its length (two bytes)
// first, the failing operations, then the keys.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace unitprof;
  using namespace unitprof::fuzz;
  InputReader input(data, size);
  const uint8_t flags = input.Byte();
  std::vector<StartFile> files = {{kProfileFileName, false, ""},
                                  {kLabelsFileName, false, ""},
                                  {kOccupantFileName, false, ""},
                                  {kTermFileName, false, ""}};
  for (size_t i = 0; i < files.size(); ++i) {
    files[i].present = (flags & (1 << i)) != 0;
    if (!files[i].present) continue;
    const size_t length = input.Byte() | static_cast<size_t>(input.Byte()) << 8;
    files[i].bytes = input.Take(length % 4096);
  }
  // Up to two file operations made to fail: which kind, the how-manieth, the error, how
  // many times in a row.
  struct InjectedFault {
    FileOp op;
    int nth;
    int error;
    int count;
  };
  std::vector<InjectedFault> faults;
  for (const uint8_t flag : {uint8_t{0x40}, uint8_t{0x80}}) {
    if ((flags & flag) == 0) continue;
    static constexpr int kErrors[] = {kDiskFull,       kPermissionDenied, kDiskNotReady,
                                      kDiskMediaError, kFileNotFound,     kPathFileAccess};
    const auto op = static_cast<FileOp>(input.Between(0, static_cast<int>(FileOp::kAny)));
    const int nth = input.Between(1, 32);
    const int error = kErrors[input.Between(0, 5)];
    faults.push_back({op, nth, error, input.Between(1, 4)});
  }
  const std::vector<std::string> keys = DecodeKeys(input, kMaxKeys);

  SuiteContext context = testing::SampleContext();
  context.DataPath = ScratchFolder::Fresh();
  context.OccupantFile = context.DataPath + kOccupantFileName;
  context.TermFile = context.DataPath + kTermFileName;
  std::set<std::string> allowed = {kProfileFileName, kLabelsFileName, kHistoryFileName};
  for (const StartFile& file : files) {
    if (!file.present) continue;
    WriteWholeFile(context.DataPath + file.name, file.bytes);
    allowed.insert(file.name);
  }

  std::string detail = "flags " + std::to_string(flags) + ", faults";
  for (const InjectedFault& fault : faults) {
    detail += " [op " + std::to_string(static_cast<int>(fault.op)) + " nth " +
              std::to_string(fault.nth) + " error " + std::to_string(fault.error) + " count " +
              std::to_string(fault.count) + "]";
  }
  detail += ", keys ";
  for (const std::string& key : keys) detail += "[" + Escaped(key) + "]";

  {
    GuardedBackend backend;
    if (flags & 0x10) backend.InstallProgram("MENU.EXE");
    if (flags & 0x20) backend.InstallProgram("START.EXE");
    backend.Script(keys);
    Console console(backend);
    OpenSuiteChannels(console, context);
    for (const InjectedFault& fault : faults)
      backend.Files().InjectFault(fault.op, fault.nth, fault.error, fault.count);
    Program program(console, context);
    try {
      RunProgram(program);
    } catch (const HandedOff&) {
      // The program handed over to the suite's menu or its restart.
    } catch (const ScriptExhausted&) {
      // The keys ran out while the program waited for one.
    } catch (const UntrappedError&) {
      // An error during error recovery: the program's fatal end.
    }
    // FUZZ_SHOW_SCREEN=1 shows where an input ended, for writing seeds by hand.
    if (std::getenv("FUZZ_SHOW_SCREEN") != nullptr)
      std::fprintf(stderr, "%s\n", console.Screen().TextDump().c_str());
    // The open files go, as they go when the program ends.
    for (int channel = 1; channel <= Console::kChannels; ++channel) console.Release(channel);
  }

  CheckRecordFile(context, files[0].bytes, files[0].present, detail);
  CheckCaptionsFile(context, files[1].bytes, files[1].present, detail);
  for (const StartFile& file : {files[2], files[3]}) {
    std::string after;
    FUZZ_CHECK(!file.present ||
                   (ReadWholeFile(context.DataPath + file.name, after) && after == file.bytes),
               std::string("the shared file ") + file.name + " changed; " + detail);
  }
  for (const auto& entry : std::filesystem::directory_iterator(context.DataPath)) {
    const std::string name = entry.path().filename().string();
    FUZZ_CHECK(allowed.count(name) == 1, "left in the data folder: " + name + "; " + detail);
  }
  // Every line the saves added to the history is a whole, well-formed entry.
  std::string history;
  if (ReadWholeFile(context.DataPath + kHistoryFileName, history)) {
    FUZZ_CHECK(history.empty() || history.back() == '\n', "a torn history line; " + detail);
    for (size_t start = 0, end; (end = history.find('\n', start)) != std::string::npos;
         start = end + 1) {
      HistoryEntry entry;
      std::string why;
      FUZZ_CHECK(
          DecodeHistoryLine(std::string_view(history).substr(start, end - start), entry, why),
          "a history line that is no entry (" + why + "); " + detail);
    }
  }
  return 0;
}
