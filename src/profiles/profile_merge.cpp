// The field-by-field merge of a profile against what another copy stored meanwhile.
#include "profiles/profile_merge.h"

#include <string>

namespace unitprof {
namespace {

std::string Stored(const std::string& text, int width) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  return field;
}

}  // namespace

ProfileMerge MergeProfile(const ProfileRecord& loaded, const ProfileRecord& edited,
                          const ProfileRecord& stored) {
  ProfileMerge merge;
  merge.merged = edited;
  merge.merged.RecordMark = loaded.RecordMark;
  merge.merged.OwnerKey = loaded.OwnerKey;
  for (int i = 1; i <= kProfileFieldCount; ++i) {
    const int width = ProfileFieldWidth(i);
    const std::string base = Stored(loaded.Field(i), width);
    const std::string theirs = Stored(stored.Field(i), width);
    if (theirs == base) continue;  // nobody else changed it: this user's value
    ++merge.changed_elsewhere;
    const std::string mine = Stored(edited.Field(i), width);
    if (mine == base) {
      merge.merged.Field(i) = stored.Field(i);
    } else if (mine != theirs) {
      merge.conflicts.push_back(i);
    }
  }
  return merge;
}

}  // namespace unitprof
