// The profile record file UNITDS.DAT: 261-byte records, one per unit, on channel 4.
#pragma once

#include "frame/program.h"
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
// Writes record n as one positioned write of its 261 bytes, then closes the file (which puts
// it on disk) and opens it again. No other byte of the file changes; a write past the end
// leaves the records it skips as zero bytes.
void WriteProfile(Program& program, int n, const ProfileRecord& record);

}  // namespace unitprof
