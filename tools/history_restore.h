// unitprof-history --restore: a unit's fields put back as they were at a time, through the
// record lock and merge of F10, with an entry of its own in the history.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/save_source.h"
#include "frame/suite_context.h"

namespace unitprof {

struct RestoreRequest {
  std::string unit;  // code page 437
  int64_t at = 0;    // the time to go back to
  bool force = false;
  bool dry_run = false;
  SaveSource source;  // who restores, at which terminal
};

// One field whose text at the time differs from its text now.
struct RestoreField {
  int field = 0;
  std::string before;  // its text at the time, which the restore puts back
  std::string now;
  // Changed since the time at another terminal (another user, terminal or host than the
  // restore's): left as it is without --force. `by` and `changed_at` name the latest such
  // change.
  bool refused = false;
  SaveSource by;
  int64_t changed_at = 0;
};

struct RestorePlan {
  std::array<std::string, 8> captions;  // the captions now
  std::vector<RestoreField> fields;
  bool refused() const {
    for (const RestoreField& field : fields) {
      if (field.refused) return true;
    }
    return false;
  }
};

enum class RestoreOutcome {
  kDone,              // the fields not refused are put back (or would be, on a dry run)
  kNothingToDo,       // every field is as it was at the time
  kNoHistory,         // the history holds no save of the unit's record
  kChangedMeanwhile,  // another copy saved a field to restore between the plan and the lock
  kFailed,            // `error` says why
};

RestoreOutcome RestoreUnit(const SuiteContext& context, const RestoreRequest& request,
                           RestorePlan& plan, std::string& error);

}  // namespace unitprof
