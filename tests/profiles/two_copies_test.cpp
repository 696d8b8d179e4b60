// Two copies of the program saving profiles into one record file at the same time, each a
// process of its own: different units, and one unit with the two copies changing different
// fields; no save of either is lost, and each has its line in the history of saves, whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "frame/files.h"
#include "profiles/profile_history.h"
#include "profiles/profile_record.h"
#include "profiles/save_loop_run.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::ReadFile;
using testing::SaveLoop;
using testing::TempDir;
using testing::WriteFile;

constexpr int kSaves = 300;

struct Counts {
  int saved = -1, merged = -1, conflicts = -1, lost = -1;
};

Counts CountsOf(const std::string& output) {
  Counts counts;
  const auto at = output.find("saved ");
  if (at != std::string::npos) {
    std::sscanf(output.c_str() + at, "saved %d merged %d conflicts %d lost %d", &counts.saved,
                &counts.merged, &counts.conflicts, &counts.lost);
  }
  return counts;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Field `field` of unit `unit` in the record file of `folder`, trailing blanks removed.
std::string FieldIn(const TempDir& folder, int unit, int field) {
  const std::string bytes = ReadFile(folder.File("UNITDS.DAT"));
  const size_t offset = static_cast<size_t>(unit - 1) * 261;
  if (bytes.size() < offset + 261) return "";
  const ProfileRecord record = DecodeProfile(bytes.substr(offset, 261));
  if (!IsValidProfile(record, "U" + std::to_string(unit))) return "";
  return Trimmed(record.Field(field));
}

// The history of saves in `folder` after copies tagged `tags` made `saves` saves each: every
// line a well-formed entry, each copy's saves all there in order ("<tag> 1" to "<tag> N" in
// its field), each one traced as reaching the record file.
void ExpectEverySaveInTheHistory(const TempDir& folder, const std::vector<std::string>& tags,
                                 int saves) {
  FileSystem files;
  std::vector<TracedEntry> entries;
  HistoryFindings findings;
  const std::string records = ReadFile(folder.File("UNITDS.DAT"));
  ASSERT_EQ(
      ReadHistory(
          files, folder.File("UNITHIST.DAT"), nullptr, [](const HistoryEntry&) { return true; },
          [&](int n) {
            const size_t at = static_cast<size_t>(n - 1) * 261;
            return at < records.size() ? records.substr(at, 261) : std::string();
          },
          entries, &findings),
      0);
  EXPECT_TRUE(findings.not_well_formed.empty())
      << "line " << findings.not_well_formed[0].first << ": " << findings.not_well_formed[0].second;
  EXPECT_FALSE(findings.torn_last_line);
  std::map<std::string, int> next;  // each copy's next save
  for (const TracedEntry& traced : entries) {
    const HistoryEntry& entry = traced.entry;
    const std::string tag = entry.source.user.substr(std::string("copy ").size());
    ASSERT_EQ(entry.changes.size(), 1u) << "line " << traced.line;
    EXPECT_EQ(entry.changes[0].after, tag + " " + std::to_string(++next[tag]))
        << "line " << traced.line;
    EXPECT_TRUE(traced.landed) << "line " << traced.line;
  }
  for (const std::string& tag : tags) EXPECT_EQ(next[tag], saves) << tag;
  EXPECT_EQ(entries.size(), tags.size() * saves);
}

TEST(TwoCopies, SavingTheirOwnUnitsLoseNoSave) {
  struct Case {
    const char* what;
    int records;  // in the file before
    int unit_a, unit_b;
  };
  const std::vector<Case> cases = {
      {"units 1 and 2 of 4", 4, 1, 2},
      {"units 7 and 11 of an empty file, which both make longer", 0, 7, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir data;
    std::string records;
    for (int n = 1; n <= c.records; ++n)
      records += EncodeProfile(BlankProfile("U" + std::to_string(n)));
    WriteFile(data.File("UNITDS.DAT"), records);
    const std::string folder = data.path().string();
    SaveLoop a({"record", folder, std::to_string(c.unit_a), "1", std::to_string(kSaves), "A"});
    SaveLoop b({"record", folder, std::to_string(c.unit_b), "1", std::to_string(kSaves), "B"});
    ASSERT_EQ(a.Wait(), 0) << a.output();
    ASSERT_EQ(b.Wait(), 0) << b.output();
    const Counts ca = CountsOf(a.output()), cb = CountsOf(b.output());
    EXPECT_EQ(ca.saved, kSaves);
    EXPECT_EQ(cb.saved, kSaves);
    EXPECT_EQ(ca.lost, 0);
    EXPECT_EQ(cb.lost, 0);
    EXPECT_EQ(FieldIn(data, c.unit_a, 1), "A " + std::to_string(kSaves));
    EXPECT_EQ(FieldIn(data, c.unit_b, 1), "B " + std::to_string(kSaves));
    ExpectEverySaveInTheHistory(data, {"A", "B"}, kSaves);
    std::printf("%s: %d + %d saves, none lost\n", c.what, ca.saved, cb.saved);
  }
}

TEST(TwoCopies, ChangingDifferentFieldsOfOneUnitMergeAndLoseNoSave) {
  TempDir data;
  WriteFile(data.File("UNITDS.DAT"), EncodeProfile(BlankProfile("U1")));
  const std::string folder = data.path().string();
  // Each waits up to half a millisecond between its loading and its save, as a user typing,
  // so that the other's saves land in between.
  SaveLoop a({"record", folder, "1", "1", std::to_string(kSaves), "A", "500"});
  SaveLoop b({"record", folder, "1", "2", std::to_string(kSaves), "B", "500"});
  ASSERT_EQ(a.Wait(), 0) << a.output();
  ASSERT_EQ(b.Wait(), 0) << b.output();
  const Counts ca = CountsOf(a.output()), cb = CountsOf(b.output());
  EXPECT_EQ(ca.saved, kSaves);
  EXPECT_EQ(cb.saved, kSaves);
  EXPECT_EQ(ca.lost, 0);
  EXPECT_EQ(cb.lost, 0);
  EXPECT_EQ(ca.conflicts, 0);
  EXPECT_EQ(cb.conflicts, 0);
  EXPECT_GT(ca.merged + cb.merged, 0) << "the saves never overlapped";
  EXPECT_EQ(FieldIn(data, 1, 1), "A " + std::to_string(kSaves));
  EXPECT_EQ(FieldIn(data, 1, 2), "B " + std::to_string(kSaves));
  ExpectEverySaveInTheHistory(data, {"A", "B"}, kSaves);
  std::printf("one unit: %d + %d saves, %d + %d merged with the other's, none lost\n", ca.saved,
              cb.saved, ca.merged, cb.merged);
}

}  // namespace
}  // namespace unitprof
