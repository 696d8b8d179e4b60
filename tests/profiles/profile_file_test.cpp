// The profile record file byte for byte: layout, presence, validity, positioned writes.
#include "profiles/profile_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::ReadFile;
using testing::TestProgram;
using testing::WriteFile;

// Four bytes that sit between the seventh field and the key, at offsets 250 to 253 of a record. A
// record without them is not valid, whatever its key.
const std::string kMark = "\xC7\xC4\xC4\xB6";

// A program whose record file is open on channel 4, over `bytes` as the file's content.
struct RecordFileFixture {
  // The bytes must be on disk before the channel is opened over them. path() can be used here
  // because `test` is already built when the constructor body runs.
  explicit RecordFileFixture(const std::string& bytes = "") {
    WriteFile(path(), bytes);
    OpenProfileFile(test.program);
  }
  std::string path() const { return test.data.File("UNITDS.DAT"); }
  TestProgram test;
};

// Record bytes: seven fields of `fill` at full width, then the mark and the key.
std::string RecordBytes(char fill, const std::string& key, const std::string& mark = kMark) {
  std::string bytes;
  // Five fields of 30 and two of 50 make 250 bytes; with 4 for the mark and 7 for the key a record
  // is 261 bytes long, the figure behind the offsets in the tests below.
  for (int width : {30, 30, 30, 30, 30, 50, 50}) bytes += std::string(width, fill);
  // The key always fills 7 places: "A101" gets three blanks, "LONGUNIT9" is cut to "LONGUNI".
  std::string padded_key = key.substr(0, 7);
  padded_key.resize(7, ' ');
  return bytes + mark + padded_key;
}

TEST(ProfileFile, WritingRecord5IntoAnEmptyFileLeavesZerosBeforeIt) {
  RecordFileFixture file;
  ProfileRecord record = BlankProfile("B201");
  record.Field(1) = "Two keys";
  WriteProfile(file.test.program, 5, record);
  const std::string bytes = ReadFile(file.path());
  ASSERT_EQ(bytes.size(), 1305u);
  // Record n starts at (n - 1) * 261, so record 5 starts at 1044 and ends at 1305.
  EXPECT_EQ(bytes.substr(0, 4 * 261), std::string(4 * 261, '\0'));
  // The 8 characters and 22 blanks fill field 1; the 220 blanks are the other six fields, four of
  // 30 and two of 50.
  EXPECT_EQ(bytes.substr(4 * 261),
            "Two keys" + std::string(22, ' ') + std::string(220, ' ') + kMark + "B201   ");
  EXPECT_TRUE(file.test.console.IsOpen(kProfileChannel));  // closed and opened again
  // Presence depends on length alone, validity on content: the zero-filled records are there in
  // full but lack the mark.
  for (int n = 1; n <= 4; ++n) {
    ASSERT_TRUE(IsProfilePresent(file.test.program, n));
    EXPECT_FALSE(IsValidProfile(ReadProfile(file.test.program, n), "")) << n;
  }
  EXPECT_TRUE(IsValidProfile(ReadProfile(file.test.program, 5), "B201"));
  EXPECT_FALSE(IsProfilePresent(file.test.program, 6));
}

TEST(ProfileFile, APartialRecordAtTheEndIsAbsent) {
  // 261 + 261 + 78 bytes: record 3 would need the file to reach 783 bytes, and it stops at 600.
  RecordFileFixture file(RecordBytes('a', "A101") + RecordBytes('b', "A102") +
                         std::string(78, 'c'));
  EXPECT_TRUE(IsProfilePresent(file.test.program, 1));
  EXPECT_TRUE(IsProfilePresent(file.test.program, 2));
  EXPECT_FALSE(IsProfilePresent(file.test.program, 3));
  RecordFileFixture empty;
  EXPECT_FALSE(IsProfilePresent(empty.test.program, 1));
}

TEST(ProfileFile, ReadsTheNinePartsAtFullWidth) {
  // Each record has its own fill letter, so a read from the wrong offset would show up as an 'a'.
  RecordFileFixture file(RecordBytes('a', "A101") + RecordBytes('b', "A102"));
  const ProfileRecord record = ReadProfile(file.test.program, 2);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(record.Field(i), std::string(i <= 5 ? 30 : 50, 'b')) << i;
  EXPECT_EQ(record.RecordMark, kMark);
  EXPECT_EQ(record.OwnerKey, "A102   ");
}

TEST(ProfileFile, ValidityNeedsTheMarkAndTheOwnKey) {
  struct Case {
    std::string stored_key, mark, identifier;
    bool valid;
  };
  // Trimming applies to one side: a stored "A101 " becomes "A101", which differs from the
  // identifier "A101 " with its blank.
  const std::vector<Case> cases = {
      {"A101", kMark, "A101", true},
      {"A102", kMark, "A101", false},            // another unit's record
      {"a101", kMark, "A101", false},            // case counts
      {" A101", kMark, " A101", true},           // leading blanks count, and are kept
      {"A101", "\xC7\xC4\xC4 ", "A101", false},  // a damaged mark
      {"LONGUNIT9", kMark, "LONGUNIT9", false},  // cut to 7, never valid again
      {"A101 ", kMark, "A101 ", false},          // only the stored key is trimmed
  };
  for (const Case& c : cases) {
    RecordFileFixture file(RecordBytes('x', c.stored_key, c.mark));
    EXPECT_EQ(IsValidProfile(ReadProfile(file.test.program, 1), c.identifier), c.valid)
        << '"' << c.stored_key << "\" for \"" << c.identifier << '"';
  }
}

TEST(ProfileFile, PadsAndCutsEveryPartToItsWidth) {
  RecordFileFixture file;
  ProfileRecord record = BlankProfile("LONGUNIT9");
  // One character over the width, as with field 6 below; an uncut field would shift all that
  // follows it and break the 261-byte total.
  record.Field(1) = std::string(31, '1');
  record.Field(2) = "abc";
  record.Field(6) = std::string(51, '6');
  record.Field(7) = "xyz";
  WriteProfile(file.test.program, 1, record);
  const ProfileRecord back = ReadProfile(file.test.program, 1);
  EXPECT_EQ(back.Field(1), std::string(30, '1'));
  EXPECT_EQ(back.Field(2), "abc" + std::string(27, ' '));
  EXPECT_EQ(back.Field(3), std::string(30, ' '));
  EXPECT_EQ(back.Field(6), std::string(50, '6'));
  EXPECT_EQ(back.Field(7), "xyz" + std::string(47, ' '));
  EXPECT_EQ(back.OwnerKey, "LONGUNI");
  EXPECT_EQ(ReadFile(file.path()).size(), 261u);
}

TEST(ProfileFile, AWriteChangesItsOwnRecordOnly) {
  std::string before;
  // The pattern repeats every 256 bytes, not every 261, so bytes at the same place in neighbouring
  // records differ and a misplaced write is noticed.
  for (int i = 0; i < 3 * 261 + 40; ++i) before += static_cast<char>(i * 7 + 3);
  RecordFileFixture file(before);
  ProfileRecord record = BlankProfile("A102");
  record.Field(4) = "Bay 12";
  WriteProfile(file.test.program, 2, record);
  const std::string after = ReadFile(file.path());
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 261), before.substr(0, 261));
  EXPECT_EQ(after.substr(261, 261), EncodeProfile(record));
  // From 522 on come record 3 and the 40 bytes of an unfinished fourth, which the write must
  // neither alter nor cut off.
  EXPECT_EQ(after.substr(522), before.substr(522));
}

TEST(ProfileFile, ABlankProfileHasEmptyFieldsTheMarkAndTheKey) {
  const ProfileRecord blank = BlankProfile("B201");
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(blank.Field(i), "");
  EXPECT_EQ(blank.RecordMark, kMark);
  EXPECT_EQ(blank.OwnerKey, "B201");
  // Padding happens in encoding, not in BlankProfile: the key has 4 characters in memory and comes
  // back with 7.
  EXPECT_EQ(DecodeProfile(EncodeProfile(blank)).OwnerKey, "B201   ");
}

}  // namespace
}  // namespace unitprof
