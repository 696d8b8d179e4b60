// The benchmarks' mark beside a figure that misses its goal.
#pragma once

namespace unitprof {

// "goal not met" when `figure` is above `most`, the most its goal allows; "" when it is not.
inline const char* GoalMark(double figure, double most) {
  return figure > most ? "goal not met" : "";
}

}  // namespace unitprof
