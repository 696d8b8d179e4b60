// Test support: local time is UTC while one lives, so that the times a test shows are known;
// the zone before it is put back when it goes.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <string>

namespace unitprof::testing {

class UtcZone {
 public:
  UtcZone() {
    const char* zone = getenv("TZ");
    had_ = zone != nullptr;
    if (had_) old_ = zone;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  UtcZone(const UtcZone&) = delete;
  UtcZone& operator=(const UtcZone&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace unitprof::testing
