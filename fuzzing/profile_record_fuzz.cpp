// Fuzzes the 261-byte profile record: decoding any bytes and encoding again gives them back,
// encoding any parts and decoding gives each part cut or padded to its width, and
// IsValidProfile says what the record mark and the owner key say.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "profiles/profile_record.h"

namespace unitprof::fuzz {
namespace {

std::string FixedWidth(std::string_view text, size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

std::string WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string PartOf(const ProfileRecord& record, int part) {
  return part < kProfileFieldCount    ? record.Fields[part]
         : part == kProfileFieldCount ? record.RecordMark
                                      : record.OwnerKey;
}

// Any bytes as a record: 261 bytes back from the encoding, each part at its place.
void CheckDecoded(std::string_view bytes, const std::string& identifier) {
  const std::string detail =
      "bytes \"" + Escaped(bytes) + "\" identifier \"" + Escaped(identifier) + "\"";
  const std::string padded = FixedWidth(bytes, kProfileRecordLength);
  const ProfileRecord record = DecodeProfile(bytes);
  size_t offset = 0;
  for (int part = 0; part < 9; ++part) {
    const auto width = static_cast<size_t>(kProfilePartWidths[part]);
    FUZZ_CHECK(PartOf(record, part) == padded.substr(offset, width),
               "part " + std::to_string(part) + ", " + detail);
    offset += width;
  }
  FUZZ_CHECK(offset == kProfileRecordLength, detail);
  FUZZ_CHECK(EncodeProfile(record) == padded, detail);
  for (int i = 1; i <= kProfileFieldCount; ++i) {
    FUZZ_CHECK(static_cast<int>(record.Field(i).size()) == ProfileFieldWidth(i), detail);
  }

  // The mark follows the seven fields (250 bytes), the owner key the mark.
  const bool marked = padded.substr(250, 4) == kRecordMark;
  const std::string owner = WithoutTrailingBlanks(std::string_view(padded).substr(254, 7));
  FUZZ_CHECK(IsValidProfile(record, identifier) == (marked && owner == identifier), detail);
  FUZZ_CHECK(IsValidProfile(record, owner) == marked, detail);
}

// Parts of any length: encoded to 261 bytes, decoded to each part at its width.
void CheckEncoded(const ProfileRecord& record) {
  const std::string bytes = EncodeProfile(record);
  FUZZ_CHECK(bytes.size() == kProfileRecordLength, "encoded \"" + Escaped(bytes) + "\"");
  const ProfileRecord decoded = DecodeProfile(bytes);
  for (int part = 0; part < 9; ++part) {
    FUZZ_CHECK(PartOf(decoded, part) ==
                   FixedWidth(PartOf(record, part), static_cast<size_t>(kProfilePartWidths[part])),
               "part " + std::to_string(part) + " of \"" + Escaped(bytes) + "\"");
  }
}

}  // namespace
}  // namespace unitprof::fuzz

// The input: the record's bytes (up to 261, fewer for a short read), an identifier and nine
// parts, each with its length first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace unitprof;
  using namespace unitprof::fuzz;
  InputReader input(data, size);
  const std::string_view bytes =
      input.Take(input.Between(0, 1) == 0 ? kProfileRecordLength : input.Byte());
  const std::string identifier(input.Sized());
  CheckDecoded(bytes, identifier);

  ProfileRecord parts;
  for (std::string& field : parts.Fields) field = input.Sized();
  parts.RecordMark = input.Sized();
  parts.OwnerKey = input.Sized();
  CheckEncoded(parts);

  // A blank record of an identifier that fits its 7 places, without blanks at its end, is
  // valid for it once written and read back.
  const ProfileRecord blank = DecodeProfile(EncodeProfile(BlankProfile(identifier)));
  const bool fits = identifier.size() <= 7 && WithoutTrailingBlanks(identifier) == identifier;
  FUZZ_CHECK(IsValidProfile(blank, identifier) == fits,
             "identifier \"" + Escaped(identifier) + "\"");
  for (int i = 1; i <= kProfileFieldCount; ++i) {
    FUZZ_CHECK(blank.Field(i) == std::string(static_cast<size_t>(ProfileFieldWidth(i)), ' '),
               "blank field " + std::to_string(i));
  }
  return 0;
}
