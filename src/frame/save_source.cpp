// The user, terminal, host and UTC time of a save, from the system.
#include "frame/save_source.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "frame/cp437.h"

namespace unitprof {
namespace {

// `text` with every byte that is not part of well-formed UTF-8 (and every control byte)
// replaced by "?": the history is UTF-8 text, whatever the system's names hold.
std::string CleanText(std::string_view text) {
  std::string clean;
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    char32_t code = 0;
    // A surrogate, or a code past 10FFFF, is no character though its bytes decode.
    const bool good =
        Utf8Decode(text, i, code) && code <= 0x10FFFF && (code < 0xD800 || code >= 0xE000);
    if (!good || code < 0x20 || code == 0x7F) {
      clean += '?';
      i = start + 1;
      continue;
    }
    clean.append(text.substr(start, i - start));
  }
  return clean;
}

// The name /etc/passwd gives the user number `uid`, or "". The file is read by hand:
// getpwuid in a statically linked program needs the C library's shared parts at run time.
std::string PasswdName(uid_t uid) {
  FILE* file = std::fopen("/etc/passwd", "re");
  if (file == nullptr) return "";
  std::string found;
  char line[1024];
  while (found.empty() && std::fgets(line, sizeof line, file) != nullptr) {
    // name:password:uid:...
    const std::string_view text = line;
    const size_t first = text.find(':');
    const size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    const size_t third = second == std::string_view::npos ? second : text.find(':', second + 1);
    if (third == std::string_view::npos || first == 0) continue;
    if (text.substr(second + 1, third - second - 1) == std::to_string(uid)) {
      found = std::string(text.substr(0, first));
    }
  }
  std::fclose(file);
  return found;
}

// The login name as the login set it (login, sshd, su and sudo -i all do); where nothing set
// it (a service, cron), the name of the user number, else "uid" and the number.
std::string UserName() {
  for (const char* variable : {"LOGNAME", "USER"}) {
    if (const char* name = std::getenv(variable); name != nullptr && *name != '\0') return name;
  }
  if (std::string name = PasswdName(getuid()); !name.empty()) return name;
  return "uid " + std::to_string(getuid());
}

// The client's address: the first word of SSH_CLIENT ("addr port port") or SSH_CONNECTION.
std::string SshClient() {
  for (const char* variable : {"SSH_CLIENT", "SSH_CONNECTION"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr) continue;
    std::string_view text = value;
    text = text.substr(0, text.find(' '));
    if (!text.empty()) return std::string(text);
  }
  return "";
}

std::string TerminalName() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    char name[256];
    if (ttyname_r(fd, name, sizeof name) != 0) continue;
    std::string_view text = name;
    if (text.rfind("/dev/", 0) == 0) text.remove_prefix(5);
    return std::string(text);
  }
  return "";
}

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace

SaveSource ThisSessionSource() {
  SaveSource source;
  source.user = CleanText(UserName());
  const std::string client = SshClient();
  source.terminal = CleanText(client.empty() ? TerminalName() : client);
  source.host = CleanText(HostName());
  return source;
}

int64_t UtcNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string IsoUtcTime(int64_t utc_ms) {
  const int64_t seconds = utc_ms >= 0 ? utc_ms / 1000 : (utc_ms - 999) / 1000;
  const int64_t millis = utc_ms - seconds * 1000;
  const time_t t = static_cast<time_t>(seconds);
  tm parts{};
  gmtime_r(&t, &parts);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(millis));
  return text;
}

std::string LocalTimeText(int64_t utc_ms, bool seconds) {
  const time_t t = static_cast<time_t>(utc_ms >= 0 ? utc_ms / 1000 : (utc_ms - 999) / 1000);
  tm parts{};
  localtime_r(&t, &parts);
  char text[64];
  std::strftime(text, sizeof text, seconds ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d %H:%M", &parts);
  return text;
}

bool ParseIsoUtcTime(const std::string& text, int64_t& utc_ms) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                  &second, &used) != 6 ||
      used != 19) {
    return false;
  }
  std::string_view rest = std::string_view(text).substr(19);
  if (rest.size() == 5 && rest[0] == '.') {
    for (int k = 1; k <= 3; ++k) {
      if (rest[k] < '0' || rest[k] > '9') return false;
      millis = millis * 10 + (rest[k] - '0');
    }
    rest.remove_prefix(4);
  }
  if (rest != "Z" || !CalendarTime(year, month, day, hour, minute, second, true, utc_ms)) {
    return false;
  }
  utc_ms += millis;
  return true;
}

bool CalendarTime(int year, int month, int day, int hour, int minute, int second, bool utc,
                  int64_t& utc_ms) {
  tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  const tm asked = parts;
  const time_t t = utc ? timegm(&parts) : mktime(&parts);
  // Both move a 31st of April on to May: then there is no such day.
  if (t == static_cast<time_t>(-1) || parts.tm_year != asked.tm_year ||
      parts.tm_mon != asked.tm_mon || parts.tm_mday != asked.tm_mday ||
      parts.tm_hour != asked.tm_hour || parts.tm_min != asked.tm_min ||
      parts.tm_sec != asked.tm_sec) {
    return false;
  }
  utc_ms = static_cast<int64_t>(t) * 1000;
  return true;
}

}  // namespace unitprof
