#include "engine/core/dos_time.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "engine/core/date_time.h"

namespace engine {

uint32_t UnixToDosDateTime(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (1u << 5 | 1u) << 16;
  if (tm.tm_year > 207) tm.tm_year = 207;
  uint32_t date = static_cast<uint32_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  uint32_t time = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return date << 16 | time;
}

namespace {
int64_t DosToUnixUncached(uint32_t dosDateTime) {
  // The clock reading as if it were UTC, taken apart and handed to mktime as local time.
  time_t clock = static_cast<time_t>(DateTimeToUnixLocal(DosToDateTime(dosDateTime)));
  std::tm tm{};
  gmtime_r(&clock, &tm);
  tm.tm_isdst = -1;
  time_t t = std::mktime(&tm);
  return t == static_cast<time_t>(-1) ? static_cast<int64_t>(clock) : static_cast<int64_t>(t);
}
}  // namespace

int64_t DosDateTimeToUnix(uint32_t dosDateTime) {
  // mktime looks the time zone up again on every call. The entries of an archive mostly share
  // their hour, and inside an hour local time runs with the clock, so the start of the last
  // hour converted is kept, with the zone it was converted in.
  const uint32_t minute = (dosDateTime >> 5) & 63, halfSeconds = dosDateTime & 31;
  if (minute > 59 || halfSeconds > 29) return DosToUnixUncached(dosDateTime);  // out of range
  struct Hour {
    uint32_t dos = 0;
    std::string zone;
    int64_t start = 0;
    bool valid = false;
  };
  thread_local Hour last;
  const uint32_t hour = dosDateTime & ~0x7FFu;
  const char* tz = std::getenv("TZ");
  const std::string_view zone = tz ? std::string_view(tz) : std::string_view("\n(unset)");
  if (!last.valid || last.dos != hour || last.zone != zone) {
    last.dos = hour;
    last.zone.assign(zone);
    last.start = DosToUnixUncached(hour);
    // An impossible date or hour converts as a fixed fallback, whatever the minutes say.
    last.valid = DosToUnixUncached(hour | 1) == last.start + 2;
    if (!last.valid) return DosToUnixUncached(dosDateTime);
  }
  return last.start + minute * 60 + halfSeconds * 2;
}

}  // namespace engine
