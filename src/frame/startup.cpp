// Placeholder until start-up and the profile menu land.
#include "frame/startup.h"

#include <cstdlib>

namespace unitprof {

void RunProgram(Program&) {
  std::abort();
}

}  // namespace unitprof
