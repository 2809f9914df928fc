// Numbers from the developer tool's command lines, read as numbers in files
// are read: all of the token is one decimal number ("5x", "", "0x0.8" and
// " 5" are not), and it lies in its range. A refused value is named on
// standard error with what it was given for and the range it must be in, so
// that the usage line that follows is not the only word about it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "common/decimal_text.h"

// A whole number from low to high (both within 2^53, where every whole
// number is exact); "5.5" or a value past the range is refused, not cut.
inline bool readWholeNumber(const char* text, const char* what, int64_t low, int64_t high, int64_t& out) {
    std::optional<double> value = wholeDecimalNumber(text);
    if (value && *value == std::floor(*value) && *value >= double(low) && *value <= double(high)) {
        out = int64_t(*value);
        return true;
    }
    std::fprintf(stderr, "%s \"%s\" is not a whole number from %lld to %lld\n", what, text, (long long)low,
                 (long long)high);
    return false;
}

inline bool readInt(const char* text, const char* what, int low, int high, int& out) {
    int64_t value = 0;
    if (!readWholeNumber(text, what, low, high, value)) return false;
    out = int(value);
    return true;
}

inline bool readFloat(const char* text, const char* what, float low, float high, float& out) {
    std::optional<double> value = wholeDecimalNumber(text);
    if (value && std::isfinite(*value) && *value >= low && *value <= high) {
        out = float(*value);
        return true;
    }
    std::fprintf(stderr, "%s \"%s\" is not a decimal number from %g to %g\n", what, text, double(low), double(high));
    return false;
}
