// Whether a data file that the program loads at start-up is there and can be
// read as a file, and the sentences that name a file that cannot be read
// whole. A missing file is no fault here: each loader keeps its own rule for it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class DataFileState { Missing, Readable, Unreadable };

struct DataFileCheck {
    DataFileState state = DataFileState::Missing;
    uint64_t size = 0;
    // Unreadable: the path and why ("... is a directory", "... is empty",
    // "... cannot be read: Permission denied").
    std::string problem;
};

DataFileCheck checkDataFile(const std::string& path);

// "PATH is damaged: DETAIL".
std::string damagedFileText(const std::string& path, const std::string& detail);
// "PATH cannot be read: REASON", the reason being the system's text for the error code.
std::string unreadableFileText(const std::string& path, int errorCode);

}  // namespace platform
