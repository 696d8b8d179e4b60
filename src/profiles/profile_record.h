// One 261-byte record of UNITDS.DAT: seven text fields, the record mark and the owner key.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace unitprof {

inline constexpr int kProfileFieldCount = 7;
// The widths of Field1 to Field7, RecordMark and OwnerKey, in record order.
inline constexpr std::array<int, 9> kProfilePartWidths = {30, 30, 30, 30, 30, 50, 50, 4, 7};
inline constexpr int kProfileRecordLength = 261;
// The mark of a record written by this program: "╟──╢" in code page 437.
inline constexpr char kRecordMark[] = "\xC7\xC4\xC4\xB6";

// In memory the nine parts are strings of any length; read from the file, each is the whole
// fixed-width field with its trailing blanks.
struct ProfileRecord {
  std::array<std::string, kProfileFieldCount> Fields;  // Field1 .. Field7
  std::string RecordMark;
  std::string OwnerKey;

  // Field i, 1-based, as the screens count them.
  std::string& Field(int i) { return Fields[i - 1]; }
  const std::string& Field(int i) const { return Fields[i - 1]; }
};

// The width of field i (1..7): 30 for fields 1 to 5, 50 for fields 6 and 7.
inline int ProfileFieldWidth(int i) {
  return kProfilePartWidths[i - 1];
}

// The 261 bytes of a record: every part left-justified, padded with blanks or cut to width.
std::string EncodeProfile(const ProfileRecord& record);
// Splits 261 bytes into the nine parts, each at full width.
ProfileRecord DecodeProfile(std::string_view bytes);

// Fields 1 to 7 empty, the record mark set, OwnerKey = `identifier`.
ProfileRecord BlankProfile(const std::string& identifier);
// A fixed-width part as the user typed it: without the blanks that pad it.
std::string WithoutTrailingBlanks(std::string text);
// Valid: the mark is exactly the record mark and OwnerKey without its trailing blanks equals
// `identifier` byte for byte.
bool IsValidProfile(const ProfileRecord& record, const std::string& identifier);

}  // namespace unitprof
