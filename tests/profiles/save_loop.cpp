// A test program that saves as a copy of the program saves on F10, again and again, until it
// has saved COUNT times (0: until it is killed). The kill and two-copy tests run it.
//
//   save_loop captions FOLDER COUNT [named]
//     saves the captions "Caption A1".."Caption A7" and "Caption B1".."Caption B7" in turn;
//     "named": with new files named from the start, as where there are no unnamed files;
//   save_loop record FOLDER UNIT FIELD COUNT TAG [PAUSE_US]
//     unit UNIT of the units U1..U12: loads its profile, sets field FIELD (0: all seven) to
//     "TAG i" for save i, waits up to PAUSE_US microseconds (a user typing), saves it with
//     F10's merge, and answers a conflict with F10. Before each save it checks that the field
//     still holds what it saved last (only this copy writes it). Its saves are noted in the
//     history as made by user "copy TAG" at terminal "pts/TAG".
//
// Prints "ready" once set up, and at the end "saved S merged M conflicts C lost L".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "frame/console.h"
#include "frame/headless_backend.h"
#include "frame/program.h"
#include "frame/run_error.h"
#include "frame/suite_context.h"
#include "profiles/field_labels.h"
#include "profiles/profile_file.h"
#include "profiles/profile_record.h"

namespace unitprof {
namespace {

constexpr int kUnits = 12;

struct Counts {
  int saved = 0;
  int merged = 0;
  int conflicts = 0;
  int lost = 0;
};

ProfileRecord LoadProfile(Program& program, int unit) {
  RefreshProfileFile(program);
  const std::string& identifier = program.context.UnitNumbers[unit];
  if (IsProfilePresent(program, unit)) {
    ProfileRecord record = ReadProfile(program, unit);
    if (IsValidProfile(record, identifier)) return record;
  }
  return BlankProfile(identifier);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void SaveCaptions(Program& program, long count, Counts& counts) {
  for (long i = 1; count == 0 || i <= count; ++i) {
    const char set = i % 2 == 1 ? 'B' : 'A';
    for (int c = 1; c <= kLabelCount; ++c) {
      program.FieldLabels[c] = std::string("Caption ") + set + std::to_string(c);
    }
    SaveFieldLabels(program);
    ++counts.saved;
  }
}

void SaveRecords(Program& program, int unit, int field, long count, const std::string& tag,
                 long pause_us, Counts& counts) {
  std::mt19937 random(static_cast<unsigned>(getpid()));
  std::string last_saved;
  for (long i = 1; count == 0 || i <= count; ++i) {
    ProfileRecord loaded = LoadProfile(program, unit);
    const int checked = field == 0 ? 1 : field;
    if (!last_saved.empty() && Trimmed(loaded.Field(checked)) != last_saved) ++counts.lost;
    ProfileRecord edited = loaded;
    const std::string value = tag + " " + std::to_string(i);
    for (int f = 1; f <= kProfileFieldCount; ++f) {
      if (field == 0 || f == field) edited.Field(f) = value;
    }
    if (pause_us > 0) usleep(std::uniform_int_distribution<long>(0, pause_us)(random));
    ProfileSave save = SaveProfile(program, unit, loaded, edited);
    if (save.merge.changed_elsewhere > 0) ++counts.merged;
    while (save.result == ProfileSave::kConflict) {
      ++counts.conflicts;
      save = SaveProfile(program, unit, loaded, edited);
    }
    last_saved = value;
    ++counts.saved;
  }
}

int Run(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string mode = argv[1];
  HeadlessBackend backend;
  Console console(backend);
  SuiteContext context;
  context.DataPath = std::string(argv[2]) + "/";
  context.UnitCount = kUnits;
  for (int n = 1; n <= kUnits; ++n) context.UnitNumbers[n] = "U" + std::to_string(n);
  Program program(console, context);
  Counts counts;
  if (mode == "captions") {
    if (argc >= 5 && std::string(argv[4]) == "named") backend.Files().DisableUnnamedFiles();
    std::printf("ready\n");
    std::fflush(stdout);
    SaveCaptions(program, std::atol(argv[3]), counts);
  } else if (mode == "record" && argc >= 7) {
    // The history notes each copy by its tag.
    backend.SetSource({std::string("copy ") + argv[6], std::string("pts/") + argv[6], "test"});
    OpenProfileFile(program);
    std::printf("ready\n");
    std::fflush(stdout);
    SaveRecords(program, std::atoi(argv[3]), std::atoi(argv[4]), std::atol(argv[5]), argv[6],
                argc >= 8 ? std::atol(argv[7]) : 0, counts);
  } else {
    return 2;
  }
  std::printf("saved %d merged %d conflicts %d lost %d\n", counts.saved, counts.merged,
              counts.conflicts, counts.lost);
  return 0;
}

}  // namespace
}  // namespace unitprof

int main(int argc, char** argv) {
  try {
    return unitprof::Run(argc, argv);
  } catch (const unitprof::UntrappedError& error) {
    std::fprintf(stderr, "save_loop: error %d in line %d\n", error.error, error.line);
    return 3;
  }
}
