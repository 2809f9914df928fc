// Checks a data file before it is loaded, through the C runtime, so that both
// builds name the same faults with the system's own reason.
#include "platform/data_file_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace platform {

namespace {

DataFileCheck unreadable(std::string problem) {
    DataFileCheck check;
    check.state = DataFileState::Unreadable;
    check.problem = std::move(problem);
    return check;
}

}  // namespace

DataFileCheck checkDataFile(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return DataFileCheck{};
        return unreadable(unreadableFileText(path, errno));
    }
    if (S_ISDIR(info.st_mode)) return unreadable(path + " is a directory");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return unreadable(unreadableFileText(path, errno));
    std::fclose(file);
    if (info.st_size <= 0) return unreadable(path + " is empty");
    DataFileCheck check;
    check.state = DataFileState::Readable;
    check.size = uint64_t(info.st_size);
    return check;
}

std::string damagedFileText(const std::string& path, const std::string& detail) {
    return path + " is damaged: " + detail;
}

std::string unreadableFileText(const std::string& path, int errorCode) {
    return path + " cannot be read: " + std::strerror(errorCode);
}

}  // namespace platform
