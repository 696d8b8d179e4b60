// The seven field captions: their file UPROF.DAT, its default content, the set-up screen.
#pragma once

#include <array>
#include <string>

#include "frame/program.h"

namespace unitprof {

// The captions file is open on this channel only while it is read or written.
inline constexpr int kLabelsChannel = 3;
inline constexpr char kLabelsFileName[] = "UPROF.DAT";
inline constexpr int kLabelCount = 7;

// Line 830: reads captions 1 to 7 from the captions file; a line the file does not have
// leaves its caption as it was.
void LoadFieldLabels(Program& program);
// Line 2455: writes the seven captions, one line each, replacing the file, under the
// captions' lock: another copy's caption save waits for this one, and this one for it, asking
// `wait` meanwhile (LockWait; without one the lock is waited for). A save that changes a
// caption first appends its entry to the history of saves (UNITHIST.DAT), under the same
// lock: the captions the file holds and the new ones. False when a wait was given up: nothing
// is written.
bool SaveFieldLabels(Program& program, LockWait* wait = nullptr);
// Writes the default captions file: "Field number 1" to "Field number 7". The error trap
// calls it when the file is missing at loading time.
void CreateDefaultLabels(Program& program);

// Caption i (1..7) of the default captions file.
std::string DefaultFieldLabel(int i);

// The captions in the file at `path` as loading gives them (line i is caption i; a line the
// file does not have leaves its caption empty), read through the file layer outside the
// channels; `lines`, when given, gets the number of lines, the eighth and after too. 0, or
// the run-time error number (53: no such file).
int ReadLabelsFile(FileSystem& files, const std::string& path,
                   std::array<std::string, kLabelCount + 1>& labels, long* lines = nullptr);

// Choice 3 of the profile menu: renaming the captions.
void FieldLabelsScreen(Program& program);

}  // namespace unitprof
