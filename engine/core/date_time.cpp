/*
 * Converts between calendar fields, Unix seconds and TDateTime, a day count from 1899-12-30 whose
 * fraction is the time of day. Calendar maths runs on day numbers counted from 1970-01-01 through
 * DaysFromCivil and CivilFromDays, shifted by kEpochOffsetDays. Unix conversions use g_bias when
 * it is set, and otherwise the C library's local offset for each instant.
 */
#include "engine/core/date_time.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

namespace engine {

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March so the leap day comes last; for 1970-01-01 the year becomes 1969,
  // giving era 4, yoe 369, doy 306 and doe 135080, which returns 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

constexpr int64_t kEpochOffsetDays = 25569;  // 1899-12-30 to 1970-01-01

std::optional<int32_t> g_bias;

// February gets 29 days only in a leap year, so 1900-02-29 fails and 2000-02-29 passes.
bool ValidDate(int year, int month, int day) {
  static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= len[month - 1] + (month == 2 && leap);
}

TDateTime FromUnixLocal(int64_t s) {
  // Floor division: s = -1 gives days -1 and rem 86399, the last second of 1969-12-31.
  int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
  int64_t rem = s - days * 86400;
  return static_cast<double>(days + kEpochOffsetDays) + static_cast<double>(rem) / 86400.0;
}

}  // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
  int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return static_cast<double>(days + kEpochOffsetDays) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

bool DecodeDateTime(TDateTime t, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  // NaN, infinities and values outside a fixed day range are rejected before any integer cast.
  if (!std::isfinite(t) || t < -693593 || t > 2958466) return false;
  // Round to the nearest second first so 23:59:59.9999 does not print as the wrong day.
  double secs = std::floor(t * 86400.0 + 0.5);
  int64_t total = static_cast<int64_t>(secs);
  int64_t days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  int64_t rem = total - days * 86400;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days - kEpochOffsetDays, y, m, d);
  year = static_cast<int>(y);
  month = static_cast<int>(m);
  day = static_cast<int>(d);
  hour = static_cast<int>(rem / 3600);
  minute = static_cast<int>(rem / 60 % 60);
  second = static_cast<int>(rem % 60);
  return true;
}

std::string FormatDateTime(TDateTime t) {
  int y, mo, d, h, mi, s;
  if (!DecodeDateTime(t, y, mo, d, h, mi, s)) return "0000-00-00 00:00:00";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return buf;
}

TDateTime DosToDateTime(uint32_t v) {
  // Bits 25-31 hold the years since 1980, bits 21-24 the month, 16-20 the day, 11-15 the hour,
  // 5-10 the minute and 0-4 the seconds halved.
  int year = 1980 + static_cast<int>(v >> 25);
  int month = static_cast<int>((v >> 21) & 15);
  int day = static_cast<int>((v >> 16) & 31);
  int hour = static_cast<int>((v >> 11) & 31);
  int minute = static_cast<int>((v >> 5) & 63);
  int second = static_cast<int>(v & 31) * 2;
  // A zero month or day, an hour of 24 or more, or a seconds field of 30 or 31 all give the
  // fallback.
  if (!ValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59)
    return EncodeDateTime(1980, 1, 1, 0, 0, 0);
  return EncodeDateTime(year, month, day, hour, minute, second);
}

int64_t DateTimeToUnixLocal(TDateTime t) {
  // Rounds to the nearest whole second, which undoes the fraction that FromUnixLocal adds.
  return static_cast<int64_t>(std::floor((t - kEpochOffsetDays) * 86400.0 + 0.5));
}

void InitTimeZoneBias() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC, so UTC+2 stores -120; the offset is the one in force now.
  g_bias = static_cast<int32_t>(-local.tm_gmtoff / 60);
}

void SetTimeZoneBias(int32_t minutes) { g_bias = minutes; }
void ClearTimeZoneBias() { g_bias.reset(); }

TDateTime UnixToDateTime(int64_t t) {
  if (g_bias) {
    // A small bias is a number of hours, a larger one minutes.
    int64_t unit = (*g_bias >= -12 && *g_bias <= 12) ? 3600 : 60;
    return FromUnixLocal(t - int64_t{*g_bias} * unit);
  }
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm local{};
  // When localtime_r fails, the seconds are taken as the clock reading, with no offset.
  if (!localtime_r(&tt, &local)) return FromUnixLocal(t);
  return FromUnixLocal(t + local.tm_gmtoff);
}

}  // namespace engine
