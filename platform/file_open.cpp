// Files opened and removed by their UTF-8 names.
#include "platform/file_open.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_text.h"
#endif

namespace platform {

#ifdef _WIN32

// Both the UTF-8 path and the mode become wide text, as _wfopen takes only wide strings.
std::FILE* openFile(const std::string& path, const char* mode) {
    return _wfopen(widePath(path).c_str(), wideText(mode).c_str());
}

// DeleteFileW answers nonzero on success, which the comparison turns into true.
bool removeFile(const std::string& path) { return DeleteFileW(widePath(path).c_str()) != 0; }

// Built from the wide form, so the path is never read through the system's code page.
std::filesystem::path filePath(const std::string& path) { return std::filesystem::path(widePath(path)); }

#else

std::FILE* openFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

// std::remove answers zero on success.
bool removeFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

std::filesystem::path filePath(const std::string& path) { return std::filesystem::path(path); }

#endif

}  // namespace platform
