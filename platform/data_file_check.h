// Whether a data file that the program loads at start-up is there and can be
// read as a file, the opening of such a file, and the sentences that name a
// file that cannot be read whole. A missing file is no fault here: each loader
// keeps its own rule for it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace platform {

// NotRegular: something other than a regular file stands at the path (a
// directory, a FIFO, a device); it is never opened as a data file.
enum class DataFileState { Missing, Readable, Unreadable, NotRegular };

struct DataFileCheck {
    DataFileState state = DataFileState::Missing;
    uint64_t size = 0;
    // Unreadable or NotRegular: the path and why ("... is a directory",
    // "... is not a regular file", "... is empty", "... cannot be read: Permission denied").
    std::string problem;
    bool directory = false;  // NotRegular: the thing at the path is a directory
    int errorCode = 0;       // Unreadable: the system's error code, when it gave one
};

DataFileCheck checkDataFile(const std::string& path);

// Opens a data file for reading without waiting on it: a FIFO in the file's
// place would otherwise hold the caller until a writer comes, and a device
// would never end. Only a regular file opens (an empty one too, with its
// problem set); otherwise the answer is null and check says why. The file is
// read with the C runtime's calls and closed with fclose; text mode matters on
// Windows only.
std::FILE* openDataFile(const std::string& path, DataFileCheck& check, bool textMode = false);

struct DataFileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
// An opened data file that closes itself.
using DataFile = std::unique_ptr<std::FILE, DataFileCloser>;

// "PATH is damaged: DETAIL".
std::string damagedFileText(const std::string& path, const std::string& detail);
// "PATH cannot be read: REASON", the reason being the system's text for the error code.
std::string unreadableFileText(const std::string& path, int errorCode);

}  // namespace platform
