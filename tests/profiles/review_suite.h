// Test support for the review screen: a small suite (seven units, their tenants and leases,
// captions a property office uses) over the recording backend, run from the profile menu.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame/keys.h"
#include "frame/program.h"
#include "frame/program_run.h"
#include "frame/startup.h"
#include "frame/suite_context.h"
#include "profiles/profile_record.h"
#include "support/test_program.h"

namespace unitprof::testing {

inline const std::string kEscKey(1, kEscape);
inline const std::string kEnterKey(1, kEnter);
inline const std::string kTabKey(1, kTab);
inline const std::string kF10 = ExtendedKey(kScanF10);
inline const std::string kUpKey = ExtendedKey(kScanUp);
inline const std::string kDownKey = ExtendedKey(kScanDown);
inline const std::string kHomeKey = ExtendedKey(kScanHome);
inline const std::string kShiftTab = ExtendedKey(kScanShiftTab);
inline const std::string kCtrlEnd = ExtendedKey(kScanCtrlEnd);
inline const std::string kEndKey = ExtendedKey(kScanEnd);
inline const std::string kPgUpKey = ExtendedKey(kScanPgUp);
inline const std::string kPgDnKey = ExtendedKey(kScanPgDn);
inline const std::string kF1 = ExtendedKey(kScanF1);
inline const std::string kF2 = ExtendedKey(kScanF2);

inline const std::vector<std::string> kCaptions = {"",
                                                   "Keys issued",
                                                   "Parking bay",
                                                   "Pets",
                                                   "Emergency contact",
                                                   "Meter numbers",
                                                   "Access notes",
                                                   "Maintenance notes"};

// One unit of the suite and who holds it; an empty name leaves it unassigned.
struct SuiteUnit {
  std::string id;
  std::string name;  // up to 15
  std::string salutation;
  std::string street;
  std::string phone;  // right-aligned in its 10 places
  std::string start;  // packed dates
  std::string end;
};

// Record 1 is assigned with both dates set, record 2 unassigned, B201 has a 7-digit phone
// and no dates, DUP1 is listed twice (4 and 6), GARAGE1 fills the 7 places of the entry and
// c5 holds a lower-case letter.
inline const std::vector<SuiteUnit> kSuiteUnits = {
    {"A101", "Okafor, Chidi", "12JD", "Flat A101", "5550143921", "MDG", "RC_"},
    {"A102", "", "", "", "", "", ""},
    {"B201", "Rossi, Marco", "1MR", "Flat B201", "5553030", "   ", "   "},
    {"DUP1", "Doyle, Jim", "JD", "Store 1", "5557654001", "PAA", "TLA"},
    {"GARAGE1", "Patel, Ravi", "1RP", "Garage 1", "5554455002", "QDA", "RCC"},
    {"DUP1", "Doyle, Ann", "2AD", "Store 2", "5557654002", "PAB", "TLB"},
    {"c5", "Brennan, Sean", "21", "Flat C5", "5550190017", "PAC", "TLC"},
};

// The occupant layout of the sample context: name, salutation, three address lines,
// account, phone.
inline std::string OccupantRecordOf(const SuiteUnit& unit) {
  if (unit.name.empty()) return std::string(125, ' ');
  return Padded(unit.name, 15) + Padded(unit.salutation, 6) + Padded(unit.street, 30) +
         Padded("Harbourside Gardens", 30) + Padded("Port Ellis  PE4 2QT", 30) + "R001" +
         std::string(10 - unit.phone.size(), ' ') + unit.phone;
}

inline std::string TermRecordOf(const SuiteUnit& unit) {
  if (unit.name.empty()) return std::string(6, ' ');
  return unit.start + unit.end;
}

// A valid record of `id` whose fields read "<tag> 1" to "<tag> 7".
inline ProfileRecord TaggedProfile(const std::string& id, const std::string& tag) {
  ProfileRecord record = BlankProfile(id);
  for (int i = 1; i <= kProfileFieldCount; ++i) record.Field(i) = tag + " " + std::to_string(i);
  return record;
}

// The keys that open unit `id`, put each text in its field (in field order, each emptied
// first with Ctrl+End unless the fields start empty) and press F10.
inline std::vector<std::string> ChangeAndSave(
    const std::string& id, const std::vector<std::pair<int, std::string>>& changes,
    bool fields_empty = false) {
  std::vector<std::string> keys = {"1"};
  for (char c : id) keys.emplace_back(1, c);
  if (id.size() < 7) keys.push_back(kEnterKey);
  int field = 1;
  for (const auto& [to, text] : changes) {
    for (; field < to; ++field) keys.push_back(kDownKey);
    if (!fields_empty) keys.push_back(kCtrlEnd);
    for (char c : text) keys.emplace_back(1, c);
  }
  keys.push_back(kF10);
  return keys;
}

// The backend of the review runs: the recording backend that can also act when F10 is read
// and look at the screen at every key wait.
class ReviewBackend : public RecordingBackend {
 public:
  void Present(const ScreenBuffer& screen) override {
    RecordingBackend::Present(screen);
    last_ = screen;
  }
  std::string ReadKey(int timeout_ms) override {
    if (timeout_ms < 0 && on_wait) on_wait(last_);
    std::string key = RecordingBackend::ReadKey(timeout_ms);
    if (key == kF10 && on_f10) {
      auto act = std::move(on_f10);
      on_f10 = nullptr;
      act();
    }
    return key;
  }

  std::function<void()> on_f10;  // once, when the first F10 is read
  std::function<void(const ScreenBuffer&)> on_wait;

 private:
  ScreenBuffer last_;
};

// The program over a small suite; its channels 1 and 2 open, UPROF.DAT holding kCaptions.
struct ReviewSuite {
  explicit ReviewSuite(const std::vector<SuiteUnit>& units = kSuiteUnits)
      : context(SampleContext()) {
    context.DataPath = data.path().string() + "/";
    context.UnitCount = static_cast<int16_t>(units.size());
    std::string occupants, terms;
    for (size_t i = 0; i < units.size(); ++i) {
      context.UnitNumbers[i + 1] = units[i].id;
      occupants += OccupantRecordOf(units[i]);
      terms += TermRecordOf(units[i]);
    }
    context.OccupantFile = data.File("TENANTS.DAT");
    context.TermFile = data.File("LEASES.DAT");
    WriteFile(context.OccupantFile, occupants);
    WriteFile(context.TermFile, terms);
    std::string captions;
    for (int i = 1; i <= 7; ++i) captions += kCaptions[i] + "\r\n";
    WriteFile(DataFile("UPROF.DAT"), captions);
    OpenSuiteChannels(console, context);
  }

  // Runs the program until it waits for a key with the script used up.
  void Run() {
    try {
      RunProgram(program);
    } catch (const ScriptExhausted&) {
    }
  }
  std::string DataFile(const std::string& name) const { return context.DataPath + name; }
  std::string Profiles() const { return ReadFile(DataFile("UNITDS.DAT")); }
  // Writes UNITDS.DAT from these records, in order.
  void WriteProfiles(const std::vector<ProfileRecord>& records) const {
    std::string bytes;
    for (const ProfileRecord& record : records) bytes += EncodeProfile(record);
    WriteFile(DataFile("UNITDS.DAT"), bytes);
  }
  const ScreenBuffer& LastScreen() const { return backend.waits.back(); }

  TempDir data;
  ReviewBackend backend;
  Console console{backend};
  SuiteContext context;
  Program program{console, context};
};

// The field being edited on the review screen (the one with its left marker in column 25),
// or 0.
inline int EditedField(const ScreenBuffer& screen) {
  for (int i = 1; i <= 7; ++i) {
    if (screen.At(i + 11, 25).ch == 0xDD) return i;
  }
  return 0;
}

}  // namespace unitprof::testing
