// A command's platform: the waits sleep, the clock is the system's.
#include "command_platform.h"

#include <chrono>
#include <string>
#include <thread>

#include "frame/keys.h"

namespace unitprof {

std::string CommandPlatform::ReadKey(int timeout_ms) {
  if (timeout_ms < 0) return std::string(1, kEscape);
  std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
  return "";
}

int64_t CommandPlatform::ClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace unitprof
