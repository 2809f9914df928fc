// Numbers from the developer tool's command lines, checked whole and in range.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>

inline bool readInt(const char* text, long low, long high, int& out) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno || end == text || *end || value < low || value > high) return false;
    out = int(value);
    return true;
}

inline bool readFloat(const char* text, float low, float high, float& out) {
    char* end = nullptr;
    float value = std::strtof(text, &end);
    if (end == text || *end || !std::isfinite(value) || value < low || value > high) return false;
    out = value;
    return true;
}
