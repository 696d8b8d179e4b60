// Fuzzes the history of saves' lines: any bytes either are no well-formed entry (with a reason)
// or an entry that writes back as one line which reads back the same; and any save of a record
// makes an entry that reads back the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "profiles/profile_history.h"

namespace unitprof::fuzz {
namespace {

// `written`, a line EncodeHistoryLine gave for `entry`, reads back as that entry.
void CheckReadsBack(const std::string& written, const HistoryEntry& entry) {
  HistoryEntry back;
  std::string why;
  FUZZ_CHECK(DecodeHistoryLine(std::string_view(written).substr(0, written.size() - 1), back, why),
             why + ": " + Escaped(written));
  FUZZ_CHECK(back == entry, "read back otherwise: " + Escaped(written));
}

void CheckLine(std::string_view line) {
  HistoryEntry entry;
  std::string why;
  if (!DecodeHistoryLine(line, entry, why)) {
    FUZZ_CHECK(!why.empty(), "no reason for \"" + Escaped(line) + "\"");
    return;
  }
  const std::string written = EncodeHistoryLine(entry);
  FUZZ_CHECK(written.find('\n') == written.size() - 1, "not one line: " + Escaped(written));
  CheckReadsBack(written, entry);
}

// A save from `stored` (any bytes, fewer for the end of the file) to `written`.
void CheckSave(const std::string& stored, const std::string& written,
               const std::string& identifier) {
  const std::array<std::string, 8> captions = {"", "c1", "c2", "c3", "c4", "c5", "c6", "c7"};
  HistoryEntry entry;
  if (!ProfileSaveEntry(stored, written, identifier, 1, captions, entry)) return;
  entry.utc_ms = 1736154000000;
  entry.program = "unitprof";
  // An identifier that code page 437 text holds always reads back; an empty one is no unit.
  if (identifier.empty()) return;
  CheckReadsBack(EncodeHistoryLine(entry), entry);
}

}  // namespace
}  // namespace unitprof::fuzz

// The input: the bytes of a stored record, an identifier and the seven fields written, each
// with its length first; the rest is a line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace unitprof;
  using namespace unitprof::fuzz;
  InputReader input(data, size);
  const std::string stored(input.Sized());
  const std::string identifier(input.Sized());
  ProfileRecord written = BlankProfile(identifier);
  for (std::string& field : written.Fields) field = input.Sized();
  CheckSave(stored.substr(0, kProfileRecordLength), EncodeProfile(written), identifier);
  CheckLine(input.Rest());
  return 0;
}
