// Test support for the report: a small suite on disk (captions, profile records, occupant
// file), a backend that can type a key or fail the printer at a chosen printer output, and
// the keys that lead from the profile menu to a print run.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "frame/keys.h"
#include "frame/program_run.h"
#include "frame/startup.h"
#include "profiles/profile_record.h"
#include "support/test_program.h"

namespace unitprof::testing {

// The recording backend, also keeping every printer output tried (failed ones included)
// and the screen as it stood when the last one was sent; at output `act_after` (counted
// from 1) it types `key` ahead or makes the next output fail with `fail_error`.
class ReportBackend : public RecordingBackend {
 public:
  void Present(const ScreenBuffer& screen) override {
    RecordingBackend::Present(screen);
    shown = screen;
    if (keep_presents) presents.emplace_back(clock_readings, screen);
  }
  int64_t ClockMs() override {
    ++clock_readings;
    return RecordingBackend::ClockMs();
  }
  std::string ReadKey(int timeout_ms) override {
    if (timeout_ms == 0) ++reads_without_waiting;
    return RecordingBackend::ReadKey(timeout_ms);
  }
  int PrinterSend(std::string_view bytes) override {
    outputs.emplace_back(bytes);
    screen_at_last_output = shown;
    const int result = RecordingBackend::PrinterSend(bytes);
    if (static_cast<int>(outputs.size()) == act_after) {
      if (!key.empty()) TypeAhead(key);
      if (fail_error != 0) FailPrinter(1, fail_error);
    }
    return result;
  }

  int act_after = 0;
  std::string key;
  int fail_error = 0;
  std::vector<std::string> outputs;
  ScreenBuffer shown;
  ScreenBuffer screen_at_last_output;
  // With `keep_presents`, every screen presented, with the number of clock readings before
  // it: the same point of a run whatever the pace of the presenting.
  bool keep_presents = false;
  std::vector<std::pair<int, ScreenBuffer>> presents;
  int clock_readings = 0;
  int reads_without_waiting = 0;
};

// One unit of the small suite.
struct ReportUnit {
  enum class Record { kValid, kForeign, kBadMark };
  std::string identifier = {};
  Record record = Record::kValid;
  std::string name = {};  // occupant name; blank: not in use
  std::string code = {};  // salutation code
  std::string phone = {};
  std::vector<std::string> fields = {};  // fields 1 to 7 as stored
};

// The captions of the small suite, of lengths 5, 4, 7, 4, 10, 5 and 7.
inline const std::vector<std::string>& SuiteCaptions() {
  static const std::vector<std::string> kCaptions = {"Owner",      "Pets",  "Parking", "Keys",
                                                     "Alarm code", "Notes", "Remarks"};
  return kCaptions;
}

// The whole program over the report backend (or one made from it), with the sample context
// and a fresh DataPath.
template <class Backend = ReportBackend>
struct BasicReportRun {
  template <class... BackendArguments>
  explicit BasicReportRun(BackendArguments&&... arguments)
      : backend(std::forward<BackendArguments>(arguments)...), context(SampleContext()) {
    context.DataPath = data.path().string() + "/";
  }

  // Writes the suite: UPROF.DAT, UNITDS.DAT with the records of the units up to the last
  // one that has a record (the `absent_from`-th unit and those after it have none), and
  // the occupant file, opened on channel 1 as the starting program leaves it.
  void WriteSuite(const std::vector<ReportUnit>& units, int absent_from = 0) {
    std::string captions;
    for (const std::string& caption : SuiteCaptions()) captions += caption + "\r\n";
    WriteFile(DataFile("UPROF.DAT"), captions);
    context.UnitCount = static_cast<int16_t>(units.size());
    std::string records;
    std::string occupants;
    for (size_t i = 0; i < units.size(); ++i) {
      const ReportUnit& unit = units[i];
      context.UnitNumbers[i + 1] = unit.identifier;
      ProfileRecord record = BlankProfile(unit.identifier);
      for (size_t f = 0; f < unit.fields.size(); ++f) record.Fields[f] = unit.fields[f];
      if (unit.record == ReportUnit::Record::kForeign) record.OwnerKey = "ZZ99";
      if (unit.record == ReportUnit::Record::kBadMark) record.RecordMark = "####";
      if (absent_from == 0 || static_cast<int>(i) + 1 < absent_from) {
        records += EncodeProfile(record);
      }
      occupants += Padded(unit.name, 15) + Padded(unit.code, 6) + std::string(94, ' ') +
                   Padded(unit.phone, 10);
    }
    WriteFile(DataFile("UNITDS.DAT"), records);
    WriteFile(DataFile("OCCUPANT.DAT"), occupants);
    console.OpenSharedRecordFile(1, DataFile("OCCUPANT.DAT"), 125);
  }

  // Runs the program until it waits for a key with none left in the script.
  void Run() {
    try {
      RunProgram(program);
    } catch (const ScriptExhausted&) {
    }
  }

  std::string DataFile(const std::string& name) const { return context.DataPath + name; }

  TempDir data;
  Backend backend;
  Console console{backend};
  SuiteContext context;
  Program program{console, context};
};
using ReportRun = BasicReportRun<>;

inline const std::string kEscKey(1, kEscape);
inline const std::string kF10Key = ExtendedKey(kScanF10);

// Menu choice 2, a Y on each field of `fields` (1..7, ascending) reached with Down, then
// F10 and a key for the printer box.
inline std::vector<std::string> KeysToPrint(const std::vector<int>& fields) {
  std::vector<std::string> keys = {"2"};
  int at = 1;
  for (int field : fields) {
    for (; at < field; ++at) keys.push_back(ExtendedKey(kScanDown));
    keys.push_back("y");
    ++at;
  }
  keys.push_back(kF10Key);
  keys.push_back("x");
  return keys;
}

}  // namespace unitprof::testing
