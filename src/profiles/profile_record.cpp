// The byte layout of a profile record and the tests on it.
#include "profiles/profile_record.h"

namespace unitprof {
namespace {

// The parts in record order, for the layout loops.
template <class Record, class Part>
void ForEachPart(Record& record, Part&& part) {
  for (int i = 0; i < kProfileFieldCount; ++i) part(record.Fields[i], kProfilePartWidths[i]);
  part(record.RecordMark, kProfilePartWidths[7]);
  part(record.OwnerKey, kProfilePartWidths[8]);
}

}  // namespace

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string EncodeProfile(const ProfileRecord& record) {
  std::string bytes;
  bytes.reserve(kProfileRecordLength);
  ForEachPart(record, [&](const std::string& text, int width) {
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    bytes += field;
  });
  return bytes;
}

ProfileRecord DecodeProfile(std::string_view bytes) {
  std::string padded(bytes.substr(0, kProfileRecordLength));
  padded.resize(kProfileRecordLength, ' ');
  ProfileRecord record;
  std::size_t offset = 0;
  ForEachPart(record, [&](std::string& text, int width) {
    text = padded.substr(offset, width);
    offset += width;
  });
  return record;
}

ProfileRecord BlankProfile(const std::string& identifier) {
  ProfileRecord record;
  record.RecordMark = kRecordMark;
  record.OwnerKey = identifier;
  return record;
}

bool IsValidProfile(const ProfileRecord& record, const std::string& identifier) {
  return record.RecordMark == kRecordMark && WithoutTrailingBlanks(record.OwnerKey) == identifier;
}

}  // namespace unitprof
