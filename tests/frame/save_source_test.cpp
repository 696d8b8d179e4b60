// Who a save is noted as, and the history's times: the login name's sources in order, and UTC
// times written and read back.
#include "frame/save_source.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace unitprof {
namespace {

// Sets or unsets an environment variable for one test, and puts it back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SaveSource, TheUserIsLognameThenUserThenThePasswdName) {
  {
    ScopedVariable logname("LOGNAME", "maria");
    ScopedVariable user("USER", "jo");
    EXPECT_EQ(ThisSessionSource().user, "maria");
  }
  {
    ScopedVariable logname("LOGNAME", nullptr);
    ScopedVariable user("USER", "jo");
    EXPECT_EQ(ThisSessionSource().user, "jo");
  }
  {
    // Nothing set it (a service, cron): the name of the user number, as the system knows it.
    ScopedVariable logname("LOGNAME", nullptr);
    ScopedVariable user("USER", nullptr);
    const passwd* entry = getpwuid(getuid());
    const std::string expected =
        entry != nullptr ? entry->pw_name : "uid " + std::to_string(getuid());
    EXPECT_EQ(ThisSessionSource().user, expected);
  }
}

TEST(SaveSource, UtcTimesAreWrittenAndReadBack) {
  int64_t ms = 0;
  ASSERT_TRUE(CalendarTime(2025, 1, 6, 9, 0, 0, true, ms));
  EXPECT_EQ(IsoUtcTime(ms + 42), "2025-01-06T09:00:00.042Z");
  int64_t back = 0;
  ASSERT_TRUE(ParseIsoUtcTime("2025-01-06T09:00:00.042Z", back));
  EXPECT_EQ(back, ms + 42);
  ASSERT_TRUE(ParseIsoUtcTime("2025-01-06T09:00:00Z", back));
  EXPECT_EQ(back, ms);
  for (const char* bad : {"2025-04-31T09:00:00Z", "2025-01-06T24:00:00Z", "2025-01-06 09:00:00Z",
                          "2025-01-06T09:00:00", "2025-01-06T09:00:00.4Z"}) {
    EXPECT_FALSE(ParseIsoUtcTime(bad, back)) << bad;
  }
}

}  // namespace
}  // namespace unitprof
