// Checks and opens a data file before it is loaded, through the C runtime where
// it can, so that both builds name the same faults with the system's own reason.
#include "platform/data_file_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_open.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "platform/win32_text.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

DataFileCheck fault(DataFileState state, std::string problem) {
    DataFileCheck check;
    check.state = state;
    check.problem = std::move(problem);
    return check;
}

DataFileCheck systemFault(const std::string& path, int errorCode) {
    DataFileCheck check = fault(DataFileState::Unreadable, unreadableFileText(path, errorCode));
    check.errorCode = errorCode;
    return check;
}

DataFileCheck notRegular(const std::string& path, bool directory) {
    DataFileCheck check =
        fault(DataFileState::NotRegular, path + (directory ? " is a directory" : " is not a regular file"));
    check.directory = directory;
    return check;
}

#ifdef _WIN32

// The C runtime's number for the system's error, for the reasons the loaders give.
int runtimeErrorOf(DWORD code) {
    switch (code) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EACCES;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY: return EINVAL;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        default: return EIO;
    }
}

// What the system says about the path, before anything is opened: a directory
// is refused here, anything else that is not a file on a disk once it is open.
// The C runtime's stat would take the name in the system's code page, where a
// name of other letters is lost.
bool statRegularFile(const std::string& path, DataFileCheck& check) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(widePath(path).c_str(), GetFileExInfoStandard, &info)) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) check = DataFileCheck{};
        else check = systemFault(path, runtimeErrorOf(code));
        return false;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        check = notRegular(path, true);
        return false;
    }
    return true;
}

#else

// What stat says about the path, before anything is opened: a FIFO or a device
// is refused without an open that could wait or have effects.
bool statRegularFile(const std::string& path, DataFileCheck& check) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) check = DataFileCheck{};
        else check = systemFault(path, errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        check = notRegular(path, S_ISDIR(info.st_mode));
        return false;
    }
    return true;
}

#endif

#ifdef _WIN32

// The open file must still be a file on a disk: the path may have changed since it was looked at.
std::FILE* openRegularFile(const std::string& path, DataFileCheck& check, uint64_t& size, bool textMode) {
    std::FILE* file = openFile(path, textMode ? "r" : "rb");
    if (!file) {
        check = systemFault(path, errno);
        return nullptr;
    }
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    LARGE_INTEGER length;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &length)) {
        std::fclose(file);
        check = notRegular(path, false);
        return nullptr;
    }
    size = uint64_t(length.QuadPart);
    return file;
}

#else

// Opened without waiting, and looked at again through the open descriptor:
// the path may have changed since it was looked at.
std::FILE* openRegularFile(const std::string& path, DataFileCheck& check, uint64_t& size, bool textMode) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        check = systemFault(path, errno);
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        check = systemFault(path, errno);
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        check = notRegular(path, S_ISDIR(info.st_mode));
        return nullptr;
    }
    // The flag changes nothing for a regular file: its reads never wait.
    std::FILE* file = fdopen(fd, textMode ? "r" : "rb");
    if (!file) {
        check = systemFault(path, errno);
        close(fd);
        return nullptr;
    }
    size = uint64_t(info.st_size);
    return file;
}

#endif

}  // namespace

std::FILE* openDataFile(const std::string& path, DataFileCheck& check, bool textMode) {
    check = DataFileCheck{};
    if (!statRegularFile(path, check)) return nullptr;
    uint64_t size = 0;
    std::FILE* file = openRegularFile(path, check, size, textMode);
    if (!file) return nullptr;
    check.size = size;
    if (size == 0) {
        check.state = DataFileState::Unreadable;
        check.problem = path + " is empty";
    } else {
        check.state = DataFileState::Readable;
    }
    return file;
}

DataFileCheck checkDataFile(const std::string& path) {
    DataFileCheck check;
    std::FILE* file = openDataFile(path, check);
    if (file) std::fclose(file);
    return check;
}

std::string damagedFileText(const std::string& path, const std::string& detail) {
    return path + " is damaged: " + detail;
}

std::string unreadableFileText(const std::string& path, int errorCode) {
    return path + " cannot be read: " + std::strerror(errorCode);
}

}  // namespace platform
