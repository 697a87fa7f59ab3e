#include "engine/core/dos_time.h"

#include <ctime>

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

int64_t DosDateTimeToUnix(uint32_t dosDateTime) {
  // The clock reading as if it were UTC, taken apart and handed to mktime as local time.
  time_t clock = static_cast<time_t>(DateTimeToUnixLocal(DosToDateTime(dosDateTime)));
  std::tm tm{};
  gmtime_r(&clock, &tm);
  tm.tm_isdst = -1;
  time_t t = std::mktime(&tm);
  return t == static_cast<time_t>(-1) ? static_cast<int64_t>(clock) : static_cast<int64_t>(t);
}

}  // namespace engine
