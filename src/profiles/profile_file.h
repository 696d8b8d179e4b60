// The profile record file UNITDS.DAT: 261-byte records, one per unit, on channel 4.
#pragma once

#include <cstdint>
#include <string>

#include "frame/program.h"
#include "profiles/profile_merge.h"
#include "profiles/profile_record.h"

namespace unitprof {

// The record file is open on this channel for the whole run.
inline constexpr int kProfileChannel = 4;
inline constexpr char kProfileFileName[] = "UNITDS.DAT";

// Line 842: opens the record file for reading and writing, creating it when missing.
void OpenProfileFile(Program& program);
// Closes the record file; nothing happens when it is not open.
void CloseProfileFile(Program& program);

// Record n is present when n x 261 <= the file's length; a trailing partial record is absent.
bool IsProfilePresent(Program& program, int n);
// The 261 bytes of record n split into its nine parts, each at full width.
ProfileRecord ReadProfile(Program& program, int n);
// Writes record n as one positioned write of its 261 bytes under the record's lock, whatever
// another copy stored there, then closes the file (which puts it on disk) and opens it again. No
// other byte of the file changes; a write past the end leaves the records it skips as zero bytes.
void WriteProfile(Program& program, int n, const ProfileRecord& record);

// Opens the record file again when the file open is no longer the one at its name (a restore
// from a backup put another there, or it was removed), so that what is read and saved is in
// the file that is there.
void RefreshProfileFile(Program& program);

// What F10's save came to, and the merge it made.
struct ProfileSave {
  enum Result {
    kSaved,     // written and on disk; the file closed and opened again
    kConflict,  // nothing written: a field was changed to different values by both
    kGivenUp,   // nothing written: the user gave up the wait for another copy's save
  };
  Result result = kGivenUp;
  ProfileMerge merge;
};

// Who makes a save, for its entry in the history of saves: the program, and for a restore
// the time the fields are put back to.
struct SaveOrigin {
  std::string program = "unitprof";
  int64_t restored_at = -1;
};

// F10's save of record n, which this screen loaded as `loaded` and the user made `edited`:
// under the record's lock, the record is read again and merged field by field with what
// another copy of the program may have saved meanwhile (ProfileMerge), and written and synced
// before the lock is let go when no field was changed to different values by both; the file
// is then closed and opened again, as by WriteProfile. Before the record is written, a save
// that changes a field's text or replaces bytes that were no valid record appends its entry
// to the history of saves (UNITHIST.DAT) and syncs it, under the same lock: when that fails,
// the record is not written either. On a conflict nothing is written, `loaded` becomes the
// record as stored and `edited` the merge with this user's values in the fields both changed,
// so that saving again puts this user's values over the other copy's. A record that is now
// absent or another unit's is written as this user has it. While another copy holds the
// record or the history, `wait` is asked (LockWait); without one the lock is waited for.
ProfileSave SaveProfile(Program& program, int n, ProfileRecord& loaded, ProfileRecord& edited,
                        LockWait* wait = nullptr, const SaveOrigin& origin = {});

}  // namespace unitprof
