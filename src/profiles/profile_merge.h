// The merge of a profile saved while another copy of the program may have saved it too.
#pragma once

#include <vector>

#include "profiles/profile_record.h"

namespace unitprof {

struct ProfileMerge {
  // Field by field: the stored value where this user left the field as loaded, this user's
  // where only this user changed it, and this user's in the fields both changed; the mark
  // and the key as this user loaded them.
  ProfileRecord merged;
  std::vector<int> conflicts;  // fields both changed, to different values
  int changed_elsewhere = 0;   // fields stored otherwise than this user loaded them
};

// Fields compare as they are stored: cut or padded to their width.
ProfileMerge MergeProfile(const ProfileRecord& loaded, const ProfileRecord& edited,
                          const ProfileRecord& stored);

}  // namespace unitprof
