// The profile record file UNITDS.DAT: 261-byte records, one per unit, on channel 4.
#pragma once

#include "frame/program.h"

namespace unitprof {

// The record file is open on this channel for the whole run.
inline constexpr int kProfileChannel = 4;
inline constexpr char kProfileFileName[] = "UNITDS.DAT";
inline constexpr int kProfileRecordLength = 261;

// Line 842: opens the record file for reading and writing, creating it when missing.
void OpenProfileFile(Program& program);
// Closes the record file; nothing happens when it is not open.
void CloseProfileFile(Program& program);

}  // namespace unitprof
