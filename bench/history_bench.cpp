// The history of saves in figures: one F10 save with the history and without it (the record
// alone, under the same lock, synced) on a real disk and on tmpfs, the median of 100 each; the
// history's size after 10,000 saves; and unitprof-history --unit on a history of 100,000
// entries, its time and peak memory.
//
//   history_bench [--disk FOLDER] [--tmpfs FOLDER]
//
// The real disk is a folder under the build tree unless given; tmpfs is /dev/shm.
#include <sys/resource.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "frame/console.h"
#include "frame/headless_backend.h"
#include "frame/program.h"
#include "frame/suite_context.h"
#include "profiles/profile_file.h"
#include "profiles/profile_history.h"
#include "support/small_suite_context.h"

namespace unitprof {
namespace {

constexpr int kUnits = 30;
constexpr int kTimedSaves = 100;
constexpr int kSizedSaves = 10000;
constexpr int kListedEntries = 100000;
constexpr int kListedUnits = 900;  // the most a suite lists
constexpr long kTmpfsMagic = 0x01021994;

// A fresh folder inside `parent`, removed at the end.
class Scratch {
 public:
  explicit Scratch(const std::string& parent) {
    std::string pattern = parent + "/unitprof-history-bench-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string FileSystemKind(const std::string& folder) {
  struct statfs info {};
  if (statfs(folder.c_str(), &info) != 0) return "?";
  return info.f_type == kTmpfsMagic ? "tmpfs" : "a disk";
}

// A program over the headless backend on the data folder `folder`, with its record file open.
struct SavingProgram {
  explicit SavingProgram(const std::string& folder) {
    context.DataPath = folder + "/";
    context.UnitCount = kUnits;
    for (int n = 1; n <= kUnits; ++n) context.UnitNumbers[n] = "A" + std::to_string(100 + n);
    program.FieldLabels = {"",        "Keys issued",   "Parking bay",  "Pets",
                           "Contact", "Meter numbers", "Access notes", "Maintenance notes"};
    OpenProfileFile(program);
  }
  HeadlessBackend backend;
  Console console{backend};
  SuiteContext context;
  Program program{console, context};
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds of one save of unit n's field 1, `with_history` through F10's save, else
// the record alone written under its lock and synced (the save without its history).
double TimedSave(SavingProgram& saving, int n, int i, bool with_history) {
  const std::string& identifier = saving.context.UnitNumbers[n];
  ProfileRecord loaded = BlankProfile(identifier);
  if (IsProfilePresent(saving.program, n)) loaded = ReadProfile(saving.program, n);
  if (!IsValidProfile(loaded, identifier)) loaded = BlankProfile(identifier);
  ProfileRecord edited = loaded;
  edited.Field(1) = "Keys: " + std::to_string(i) + " front, 1 back";
  const auto start = std::chrono::steady_clock::now();
  if (with_history) {
    SaveProfile(saving.program, n, loaded, edited);
  } else {
    WriteProfile(saving.program, n, edited);
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void SaveTimes(const std::string& folder) {
  Scratch scratch(folder);
  if (scratch.path().empty()) {
    std::printf("  %s: cannot make a folder there\n", folder.c_str());
    return;
  }
  SavingProgram saving(scratch.path());
  std::vector<double> with, without;
  // Alternating, so that both meet the disk in the same mood.
  for (int i = 0; i < kTimedSaves; ++i) {
    without.push_back(TimedSave(saving, 1 + i % kUnits, i, false));
    with.push_back(TimedSave(saving, 1 + i % kUnits, i, true));
  }
  std::printf("  %-28s %-6s  with the history %7.3f ms   without %7.3f ms   (+%.3f ms)\n",
              folder.c_str(), FileSystemKind(scratch.path()).c_str(), Median(with), Median(without),
              Median(with) - Median(without));
}

void HistorySize(const std::string& folder) {
  Scratch scratch(folder);
  SavingProgram saving(scratch.path());
  std::mt19937 random(20);
  const std::vector<std::string> texts = {"2 front, 1 back",
                                          "Bay 14",
                                          "1 cat \"Miso\"",
                                          "Jo Okafor 555 014 3922",
                                          "E 12345678",
                                          "Ring twice; side gate code 4471",
                                          "Boiler serviced in March, next due"};
  for (int i = 0; i < kSizedSaves; ++i) {
    const int n = 1 + static_cast<int>(random() % kUnits);
    const int field = 1 + static_cast<int>(random() % kProfileFieldCount);
    const std::string& identifier = saving.context.UnitNumbers[n];
    ProfileRecord loaded = BlankProfile(identifier);
    if (IsProfilePresent(saving.program, n)) loaded = ReadProfile(saving.program, n);
    if (!IsValidProfile(loaded, identifier)) loaded = BlankProfile(identifier);
    ProfileRecord edited = loaded;
    edited.Field(field) = texts[field - 1] + " (" + std::to_string(i) + ")";
    SaveProfile(saving.program, n, loaded, edited);
  }
  const auto bytes = std::filesystem::file_size(scratch.path() + "/" + kHistoryFileName);
  std::printf("  %d saves of one field each over %d units: %.2f MB, %.0f bytes a save\n",
              kSizedSaves, kUnits, static_cast<double>(bytes) / 1e6,
              static_cast<double>(bytes) / kSizedSaves);
}

// A suite of 900 units with a history of 100,000 one-field saves; unitprof-history --unit on
// it, timed, with its peak memory.
void ListingOfOneUnit(const std::string& folder) {
  Scratch scratch(folder);
  const std::string data = scratch.path() + "/DATA/";
  std::filesystem::create_directories(data);
  std::vector<std::string> units;
  for (int n = 1; n <= kListedUnits; ++n) units.push_back("U" + std::to_string(n));
  const std::string context = testing::SmallSuiteContext(units, scratch.path() + "/");
  std::vector<std::string> records(kListedUnits + 1);
  std::FILE* history = std::fopen((data + kHistoryFileName).c_str(), "w");
  std::mt19937 random(7);
  for (int i = 0; i < kListedEntries; ++i) {
    const int n = 1 + static_cast<int>(random() % kListedUnits);
    ProfileRecord record =
        records[n].empty() ? BlankProfile(units[n - 1]) : DecodeProfile(records[n]);
    record.Field(1 + static_cast<int>(random() % kProfileFieldCount)) =
        "Text of save " + std::to_string(i);
    const std::string written = EncodeProfile(record);
    HistoryEntry entry;
    ProfileSaveEntry(
        records[n], written, units[n - 1], n,
        {"", "Keys issued", "Parking bay", "Pets", "Contact", "Meters", "Access", "Maintenance"},
        entry);
    entry.utc_ms = 1736154000000 + static_cast<int64_t>(i) * 1000;
    entry.source = {"user" + std::to_string(i % 7), "pts/" + std::to_string(i % 5), "office"};
    entry.program = "unitprof";
    const std::string line = EncodeHistoryLine(entry);
    std::fwrite(line.data(), 1, line.size(), history);
    records[n] = written;
  }
  std::fclose(history);
  std::string file;
  for (int n = 1; n <= kListedUnits; ++n) {
    file += records[n].empty() ? EncodeProfile(BlankProfile(units[n - 1])) : records[n];
  }
  std::FILE* out = std::fopen((data + "UNITDS.DAT").c_str(), "w");
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);
  const std::string context_path = scratch.path() + "/SUITE.CTX";
  out = std::fopen(context_path.c_str(), "w");
  std::fwrite(context.data(), 1, context.size(), out);
  std::fclose(out);
  const auto history_bytes = std::filesystem::file_size(data + kHistoryFileName);

  for (const char* unit : {"U500", "U1"}) {
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
      execl(UNITPROF_HISTORY, UNITPROF_HISTORY, "--context", context_path.c_str(), "--unit", unit,
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  --unit %-5s on %d entries (%.1f MB): %.3f s, peak memory %.1f MB (exit %d)\n",
                unit, kListedEntries, static_cast<double>(history_bytes) / 1e6, seconds,
                static_cast<double>(usage.ru_maxrss) / 1024.0,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
}

}  // namespace
}  // namespace unitprof

int main(int argc, char** argv) {
  std::string disk = std::filesystem::current_path().string();
  std::string tmpfs = "/dev/shm";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--disk") disk = argv[i + 1];
    if (option == "--tmpfs") tmpfs = argv[i + 1];
  }
  std::printf("One F10 save, the median of %d:\n", unitprof::kTimedSaves);
  unitprof::SaveTimes(disk);
  unitprof::SaveTimes(tmpfs);
  std::printf("The history's size:\n");
  unitprof::HistorySize(tmpfs);
  std::printf("unitprof-history --unit:\n");
  unitprof::ListingOfOneUnit(tmpfs);
  return 0;
}
