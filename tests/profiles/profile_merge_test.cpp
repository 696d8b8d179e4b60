// The field-by-field merge of a save with what another copy stored since the loading.
#include "profiles/profile_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace unitprof {
namespace {

// Checks MergeProfile, which gets a record as loaded, as edited here and as now stored, and gives
// back the merged record, the fields in conflict and a count of changes made elsewhere. With
// changes one field of a copy, so the cases of the first test differ from the loaded record in
// field 1 alone. The second test mixes the outcomes over several fields of one record.
ProfileRecord With(const ProfileRecord& base, int field, const std::string& text) {
  ProfileRecord record = base;
  record.Field(field) = text;
  return record;
}

TEST(ProfileMerge, EachFieldTakesTheOneChangeMadeToItAndBothChangesAreAConflict) {
  ProfileRecord loaded = BlankProfile("A101");
  for (int i = 1; i <= 7; ++i) loaded.Field(i) = "field " + std::to_string(i);
  struct Case {
    const char* what;
    ProfileRecord edited, stored;
    std::string field1;  // of the merge
    std::vector<int> conflicts;
    // Counts the fields whose stored text differs from the loaded one, conflict or not: both users
    // typing "same" gives no conflict but still 1 here.
    int changed_elsewhere;
  };
  const std::vector<Case> cases = {
      {"nobody changed it", loaded, loaded, "field 1", {}, 0},
      {"only this user", With(loaded, 1, "mine"), loaded, "mine", {}, 0},
      {"only the other copy", loaded, With(loaded, 1, "theirs"), "theirs", {}, 1},
      {"both, to the same text", With(loaded, 1, "same"), With(loaded, 1, "same"), "same", {}, 1},
      {"both, to different texts",
       With(loaded, 1, "mine"),
       With(loaded, 1, "theirs"),
       "mine",
       {1},
       1},
      // Compared as stored: trailing blanks and what lies past the width do not count.
      {"the loaded text with its blanks cut",
       With(loaded, 1, "field 1"),
       With(loaded, 1, "field 1" + std::string(23, ' ')),
       "field 1",
       {},
       0},
      {"a text longer than the field",
       With(loaded, 1, std::string(30, 'x') + "cut"),
       With(loaded, 1, std::string(30, 'x')),
       std::string(30, 'x') + "cut",
       {},
       1},
      {"this user emptied it", With(loaded, 1, ""), loaded, "", {}, 0},
  };
  for (const Case& c : cases) {
    const ProfileMerge merge = MergeProfile(loaded, c.edited, c.stored);
    // An exact comparison: the overlong case must come back with its "cut" still on, since the
    // width limits the comparing and not the merged text.
    EXPECT_EQ(merge.merged.Field(1), c.field1) << c.what;
    EXPECT_EQ(merge.conflicts, c.conflicts) << c.what;
    EXPECT_EQ(merge.changed_elsewhere, c.changed_elsewhere) << c.what;
    for (int i = 2; i <= 7; ++i) EXPECT_EQ(merge.merged.Field(i), loaded.Field(i)) << c.what;
  }
}

TEST(ProfileMerge, SeveralFieldsAtOnceAndTheMarkAndKeyAsLoaded) {
  const ProfileRecord loaded = BlankProfile("A101");
  ProfileRecord edited = loaded;
  edited.Field(1) = "mine 1";
  edited.Field(3) = "mine 3";
  edited.Field(7) = "mine 7";
  ProfileRecord stored = loaded;
  stored.Field(2) = "theirs 2";
  stored.Field(3) = "theirs 3";
  stored.Field(7) = "theirs 7";
  // The blanks after the key must neither reach the merged record nor add to the count, which
  // stays at 3 for fields 2, 3 and 7.
  stored.OwnerKey = "A101   ";
  const ProfileMerge merge = MergeProfile(loaded, edited, stored);
  EXPECT_EQ(merge.conflicts, (std::vector<int>{3, 7}));
  EXPECT_EQ(merge.merged.Field(1), "mine 1");
  EXPECT_EQ(merge.merged.Field(2), "theirs 2");
  EXPECT_EQ(merge.merged.Field(3), "mine 3");
  EXPECT_EQ(merge.merged.Field(7), "mine 7");
  EXPECT_EQ(merge.merged.RecordMark, loaded.RecordMark);
  EXPECT_EQ(merge.merged.OwnerKey, "A101");
  EXPECT_EQ(merge.changed_elsewhere, 3);
}

}  // namespace
}  // namespace unitprof
