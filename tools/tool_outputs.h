// The developer tool's outputs asked before a run's work: a directory at an
// output's name, or a file the user may not write, would only be met when the
// output takes its name, after all the scoring or solving.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/output_target.h"

// False, having named the output and why, when a replacing write of it would
// be refused.
inline bool outputCanBeWritten(const std::string& path) {
    std::string refusal = platform::outputRefusal(path);
    if (refusal.empty()) return true;
    std::fprintf(stderr, "cannot write \"%s\": %s\n", path.c_str(), refusal.c_str());
    return false;
}

inline bool outputsCanBeWritten(const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        if (!outputCanBeWritten(path)) return false;
    return true;
}
