// Who saves and when: the login name, the terminal and the host a save is made from, and the
// time of day in UTC, as the history of saves notes them.
#pragma once

#include <cstdint>
#include <string>

namespace unitprof {

// Each is UTF-8 text, as the system gives it (a byte that is no UTF-8 becomes "?").
struct SaveSource {
  std::string user;      // the login name
  std::string terminal;  // the ssh client's address over ssh, else the tty ("pts/3"); "" if none
  std::string host;
  bool operator==(const SaveSource&) const = default;
};

// This process's: $LOGNAME (else $USER, else the user's name in /etc/passwd, else "uid" and
// the user number), the first word of SSH_CLIENT or SSH_CONNECTION, else the terminal of
// standard input, output or error, and the host's name.
SaveSource ThisSessionSource();

// Milliseconds since 1970-01-01 00:00 UTC, by the system's clock.
int64_t UtcNowMs();

// ISO 8601 in UTC with milliseconds: "2025-01-06T09:00:00.000Z".
std::string IsoUtcTime(int64_t utc_ms);
// The local time of day, "2025-01-06 10:00", with ":SS" after it when `seconds`.
std::string LocalTimeText(int64_t utc_ms, bool seconds);
// A date and time of day in local time, or in UTC when `utc`, as milliseconds since 1970 UTC;
// false for one the calendar does not have (a 31st of April, an hour 24).
bool CalendarTime(int year, int month, int day, int hour, int minute, int second, bool utc,
                  int64_t& utc_ms);
// The reverse of IsoUtcTime, also without the milliseconds; false for anything else.
bool ParseIsoUtcTime(const std::string& text, int64_t& utc_ms);

}  // namespace unitprof
