// The two tones the screen routines and the program's messages share.
#pragma once

#include "frame/console.h"

namespace unitprof {

// Three clock ticks: 1100 Hz, silence, 1000 Hz; the sound of a refused key.
inline void SoundErrorTone(Console& console) {
  console.Tone(1100, 1);
  console.Tone(32767, 1);
  console.Tone(1000, 1);
}

// One clock tick of 1000 Hz.
inline void SoundShortTone(Console& console) {
  console.Tone(1000, 1);
}

}  // namespace unitprof
