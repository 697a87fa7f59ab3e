#pragma once
#include <cstdint>

namespace engine {

// DOS date-time (date in the high 16 bits, time in the low 16, two-second steps, local time)
// from seconds since 1970; times before 1980 give 1 January 1980 00:00.
uint32_t UnixToDosDateTime(int64_t seconds);
// The other direction is DosDateTimeToUnix (zip entry attributes), shared by the extractors.

}  // namespace engine
