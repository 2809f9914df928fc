// The two clock readings that time every search: milliseconds of the monotonic
// clock and the seconds elapsed since such a reading.
#pragma once

#include <cstdint>

uint64_t nowMs();
float secondsSince(uint64_t startMs);
