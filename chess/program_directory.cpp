// The directory of the running program and the short clock text.
#include "chess/program_directory.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

const char* const TrainingNetFolder = "Training/NN/";

std::string directoryOfPath(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string programDirectory() { return directoryOfPath(platform::executablePath()); }

void formatClockTime(char buffer[8], float seconds) {
    // Converting a float outside the int range is undefined; no clock gets near it.
    constexpr float Limit = 2.0e9f;
    if (std::isnan(seconds)) seconds = 0.0f;
    if (seconds > Limit) seconds = Limit;
    if (seconds < -Limit) seconds = -Limit;
    int h = int(seconds) / 3600;
    float r = seconds - 3600.0f * float(h);
    int m = int(r) / 60;
    float r2 = r - 60.0f * float(m);
    int s = int(r2);
    int t = int((r2 - float(s)) * 10.0f);
    char text[64];
    int n = 0;
    if (h > 0) n = std::snprintf(text, sizeof text, "%.2d:", h);
    std::snprintf(text + n, sizeof text - size_t(n), "%.2d:%.2d.%.1d", m, s, t);
    // The text is cut to what the 8-byte buffer holds.
    size_t length = strnlen(text, 7);
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
}
