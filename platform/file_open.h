// Opening and removing files by name. Paths are UTF-8 text on every system;
// on Windows they reach the system through its wide-character calls, so that
// names outside the system's code page and paths longer than 260 characters
// can be used.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace platform {

// std::fopen with its modes; null with errno set when the file cannot be opened.
std::FILE* openFile(const std::string& path, const char* mode);
// False when the file could not be removed.
bool removeFile(const std::string& path);
// The path as the standard library's file system calls and file streams take it.
std::filesystem::path filePath(const std::string& path);

}  // namespace platform
