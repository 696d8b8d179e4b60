// Figures of the unit finder on a suite of 900 units, each with a tenant and seven full
// fields: the time to read them all when the finder opens, and for each key typed into its
// search the time to filter the list alone and to filter and draw it (the whole key, from its
// reading to the next key wait), in microseconds, over the headless backend. The goal is at
// most 1 ms (1000 us) per key.
//
//   build/bench/unit_finder_bench [--dir FOLDER]
//
// FOLDER (default: the system's temp folder) is where the suite is written.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "bench_suite.h"
#include "frame/console.h"
#include "frame/cp437.h"
#include "frame/headless_backend.h"
#include "frame/keys.h"
#include "frame/program.h"
#include "frame/startup.h"
#include "frame/suite_context.h"
#include "profiles/profile_file.h"
#include "profiles/profile_record.h"
#include "profiles/unit_finder.h"
#include "profiles/unit_search.h"

namespace unitprof {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUnits = kBenchUnits;
constexpr int kPasses = 20;
constexpr double kGoalUs = 1000;
// Searches as an office types them: an identifier, a name, words of the fields, a phone
// number, one that matches nothing, one with an accent.
const std::vector<std::string> kSearches = {"U45",         "tenant 12",    "kitchen 2024",
                                            "bay 7 cats",  "555 0100",     "zebra crossing",
                                            "café window", "quiet windows"};

double Us(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

void PrintFigures(const char* what, std::vector<double> us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  auto at = [&](double q) { return us[static_cast<size_t>(q * (us.size() - 1))]; };
  std::printf("  %-40s median %8.1f us  p90 %8.1f us  max %8.1f us  (n=%zu)\n", what, at(0.5),
              at(0.9), us.back(), us.size());
}

std::string Full(const std::string& text, size_t width) {
  std::string full;
  while (full.size() < width) full += text;
  return full.substr(0, width);
}

// Every unit with a tenant and a profile whose seven fields are full to their last place.
void WriteSuite(const SuiteContext& context) {
  std::ofstream records(context.DataPath + kProfileFileName, std::ios::binary);
  std::ofstream occupants(context.OccupantFile, std::ios::binary);
  std::ofstream terms(context.TermFile, std::ios::binary);
  std::ofstream captions(context.DataPath + "UPROF.DAT", std::ios::binary);
  for (const char* caption : {"Keys issued", "Parking bay", "Pets", "Emergency contact",
                              "Meter numbers", "Access notes", "Maintenance notes"}) {
    captions << caption << "\r\n";
  }
  for (int n = 1; n <= kUnits; ++n) {
    const std::string number = std::to_string(n);
    ProfileRecord record = BlankProfile(context.UnitNumbers[n]);
    const std::string texts[kProfileFieldCount] = {
        "Keys: 2 front, 1 back, fob " + number + "; ",
        "Bay " + number + " (covered), bay " + std::to_string(n % 97) + "; ",
        (n % 3 == 0 ? "Two cats; " : "No pets; "),
        "Contact Ann Oakley (555)010-" + number + "; ",
        "E " + std::to_string(40117800 + n) + " / G " + std::to_string(99120000 + n) + "; ",
        "Key safe by the rear door, code from the office, unit " + number + "; ",
        "Kitchen renewed in 2024, windows in 2025, quiet tenant " + number + "; "};
    for (int i = 1; i <= kProfileFieldCount; ++i) {
      record.Field(i) = Full(texts[i - 1], ProfileFieldWidth(i));
    }
    records << EncodeProfile(record);
    std::string name = "Tenant " + number;
    name.resize(15, ' ');
    std::string street = "Flat " + number + ", Harbour View";
    street.resize(30, ' ');
    occupants << name << "12AB  " << street << Full("Harbourside Gardens ", 30)
              << Full("Port Ellis  PE4 2QT ", 30) << "R001" << std::to_string(5550100000LL + n);
    terms << "MDGRC_";
  }
}

// The headless backend, timing from the reading of each key typed into the search to the
// next key wait: the key's whole handling, its filtering and drawing.
class TimingBackend : public HeadlessBackend {
 public:
  std::string ReadKey(int timeout_ms) override {
    if (timeout_ms < 0 && started_) {
      (opening_ ? open_us : key_us).push_back(Us(Clock::now() - *started_));
      started_.reset();
    }
    std::string key = HeadlessBackend::ReadKey(timeout_ms);
    if (timeout_ms < 0) {
      opening_ = key == ExtendedKey(kScanF2);
      if (key == std::string(1, kEscape)) in_finder_ = false;
      if (opening_) in_finder_ = true;
      if (in_finder_) started_ = Clock::now();
    }
    return key;
  }
  std::vector<double> open_us;
  std::vector<double> key_us;

 private:
  bool opening_ = false;
  bool in_finder_ = false;
  std::optional<Clock::time_point> started_;
};

void WholeKeys(const SuiteContext& suite_context) {
  SuiteContext context = suite_context;
  TimingBackend backend;
  Console console(backend);
  OpenSuiteChannels(console, context);
  Program program(console, context);
  backend.Script({"1"});
  for (int pass = 0; pass < kPasses; ++pass) {
    for (const std::string& search : kSearches) {
      backend.Script({ExtendedKey(kScanF2)});
      backend.ScriptTyped(search);
      // Taken back key by key, as a user corrects a search.
      for (size_t i = 0; i < search.size(); ++i) backend.Script({std::string(1, kBackspace)});
      backend.Script({std::string(1, kEscape)});
    }
  }
  try {
    RunProgram(program);
  } catch (const ScriptExhausted&) {
  }
  std::printf("The whole key over the headless backend (%d passes of %zu searches):\n", kPasses,
              kSearches.size());
  PrintFigures("F2: the finder reads 900 units, drawn", backend.open_us);
  PrintFigures("a key typed or taken back: filter, draw", backend.key_us);
  if (!backend.key_us.empty()) {
    const double worst = *std::max_element(backend.key_us.begin(), backend.key_us.end());
    std::printf("  goal: at most %.0f us per key; the worst key took %.1f us: %s\n", kGoalUs, worst,
                worst <= kGoalUs ? "met" : GoalMark(worst, kGoalUs));
  }
}

void FilterAlone(const SuiteContext& suite_context) {
  SuiteContext context = suite_context;
  HeadlessBackend backend;
  Console console(backend);
  OpenSuiteChannels(console, context);
  Program program(console, context);
  OpenProfileFile(program);
  const auto read_start = Clock::now();
  const std::vector<SearchUnit> units = ReadFinderUnits(program);
  const double read_us = Us(Clock::now() - read_start);
  std::vector<double> filter_us;
  std::vector<int> found;
  size_t matched = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    for (const std::string& typed : kSearches) {
      std::string search;
      size_t bad = 0;
      Utf8ToCp437(typed, search, bad);
      for (size_t length = 1; length <= search.size(); ++length) {
        const auto start = Clock::now();
        FilterUnits(units, search.substr(0, length), found);
        filter_us.push_back(Us(Clock::now() - start));
        matched += found.size();
      }
    }
  }
  std::printf("The filter alone, %zu units:\n", units.size());
  PrintFigures("reading them (the finder's opening)", {read_us});
  PrintFigures("filtering for one search", filter_us);
  std::printf("  (%zu units listed over all the searches)\n", matched);
}

int Run(int argc, char** argv) {
  std::string parent = std::filesystem::temp_directory_path().string();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      parent = argv[++i];
    } else {
      std::fprintf(stderr, "Usage: unit_finder_bench [--dir FOLDER]\n");
      return 2;
    }
  }
  std::string pattern = parent + "/unitprof-finder-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("unit_finder_bench: mkdtemp");
    return 1;
  }
  const SuiteContext context = BenchContext(pattern);
  WriteSuite(context);
  std::printf("Unit finder, %d units with a tenant and seven full fields:\n", kUnits);
  FilterAlone(context);
  WholeKeys(context);
  std::filesystem::remove_all(pattern);
  return 0;
}

}  // namespace
}  // namespace unitprof

int main(int argc, char** argv) {
  return unitprof::Run(argc, argv);
}
