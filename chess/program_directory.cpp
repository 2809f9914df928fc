#include "chess/program_directory.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

const char* const TrainingNetFolder = "Training/NN/";

std::string programDirectory() {
    std::string path = platform::executablePath();
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

void formatClockTime(char buffer[8], float seconds) {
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
    std::snprintf(buffer, 8, "%s", text);
}
