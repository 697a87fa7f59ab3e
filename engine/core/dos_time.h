#pragma once
#include <cstdint>

namespace engine {

// DOS date-time (date in the high 16 bits, time in the low 16, two-second steps, local time)
// from seconds since 1970; times before 1980 give 1 January 1980 00:00.
uint32_t UnixToDosDateTime(int64_t seconds);
// Seconds since 1970 (UTC) of a DOS date (high half) and time (low half), which hold the
// local time of the machine that wrote them.
int64_t DosDateTimeToUnix(uint32_t dosDateTime);

}  // namespace engine
