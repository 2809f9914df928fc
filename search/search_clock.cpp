// Search clocks on top of the platform's monotonic clock.
#include "search/search_clock.h"

#include "platform/platform.h"

uint64_t nowMs() { return uint64_t(platform::monotonicMs()); }

float secondsSince(uint64_t startMs) { return float(double(nowMs() - startMs) * 0.001); }
