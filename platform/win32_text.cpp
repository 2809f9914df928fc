// UTF-8 and UTF-16 text for the Windows calls.
#ifdef _WIN32
#include "platform/win32_text.h"

#include <windows.h>

namespace platform {

namespace {

// Directories are the shortest limit: CreateDirectory leaves room for an 8.3 name.
constexpr size_t LongPathLength = MAX_PATH - 12;

std::wstring converted(UINT codePage, DWORD flags, const std::string& text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool startsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// The full path, with "." and ".." resolved and '/' made '\', which the
// prefixed form takes literally.
std::wstring fullPath(const std::wstring& path) {
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(size_t(n), L'\0');
    n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (n == 0 || n >= full.size()) return path;
    full.resize(n);
    return full;
}

}  // namespace

std::wstring wideText(const std::string& text) {
    std::wstring wide = converted(CP_UTF8, MB_ERR_INVALID_CHARS, text);
    if (wide.empty() && !text.empty()) wide = converted(CP_ACP, 0, text);
    return wide;
}

std::string utf8Text(const std::wstring& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string utf8(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::wstring widePath(const std::string& path) {
    std::wstring wide = wideText(path);
    if (startsWith(wide, L"\\\\?\\") || startsWith(wide, L"\\\\.\\")) {
        // The prefixed form is not normalised: a file name joined on with '/'
        // (as every data file's is) needs the system's separator.
        for (wchar_t& c : wide)
            if (c == L'/') c = L'\\';
        return wide;
    }
    if (wide.size() < LongPathLength) return wide;
    bool network = wide.size() > 2 && isSeparator(wide[0]) && isSeparator(wide[1]);
    bool drive = wide.size() > 2 && wide[1] == L':' && isSeparator(wide[2]);
    // A relative path stays as it is: its folder is the current one's business.
    if (!network && !drive) return wide;
    std::wstring full = fullPath(wide);
    if (network) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace platform
#endif
