#ifdef _WIN32
#include <windows.h>

#include <vector>

#include "platform/platform.h"

namespace platform {

std::string executablePath() {
    std::vector<char> buffer(MAX_PATH);
    while (true) {
        DWORD n = GetModuleFileNameA(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::string currentDirectory() {
    DWORD n = GetCurrentDirectoryA(0, nullptr);
    if (n == 0) return {};
    std::vector<char> buffer(n + 1);
    GetCurrentDirectoryA(DWORD(buffer.size()), buffer.data());
    return buffer.data();
}

bool changeDirectory(const std::string& path) { return SetCurrentDirectoryA(path.c_str()) != 0; }

int64_t monotonicMs() { return int64_t(GetTickCount64()); }

}  // namespace platform
#endif
