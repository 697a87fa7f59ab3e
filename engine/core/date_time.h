#pragma once
#include <cstdint>
#include <string>

namespace engine {

// Date-time values as the system keeps them: days since 30 December 1899 plus the fraction of a day.
using TDateTime = double;

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second);
// Splits a date-time into calendar fields; false for values outside years 1..9999.
bool DecodeDateTime(TDateTime t, int& year, int& month, int& day, int& hour, int& minute, int& second);
// "YYYY-MM-DD HH:MM:SS"
std::string FormatDateTime(TDateTime t);

// DOS date (high half) and time (low half) to a date-time; a value that does not convert gives
// 1 January 1980 00:00.
TDateTime DosToDateTime(uint32_t dosDateTime);
// Seconds since 1970 (local clock reading, no zone applied) of a date-time.
int64_t DateTimeToUnixLocal(TDateTime t);

// Local time-zone bias in minutes (UTC = local + bias), read once by InitTimeZoneBias.
// While it has not been set, UnixToDateTime uses the C library's local time for each date,
// which also applies the daylight rule in force on that date.
void InitTimeZoneBias();
void SetTimeZoneBias(int32_t minutes);
void ClearTimeZoneBias();
TDateTime UnixToDateTime(int64_t t);

}  // namespace engine
