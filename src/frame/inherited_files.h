// Descriptors a program of the suite was handed by the one before it.
#pragma once

namespace unitprof {

// The lowest other descriptor that stays open across a hand-off (not close-on-exec), can be
// read from, and refers to the same file as `fd` (same device and inode); -1 when none does.
// The suite's shared files arrive this way: taking the one handed over instead of a fresh
// descriptor keeps every round through the suite from leaving one more open.
int InheritedTwinOf(int fd);

}  // namespace unitprof
