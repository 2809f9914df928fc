// The few operating-system services that the engine needs outside the Windows
// interface, with a POSIX and a Win32 side.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Full path of the running program file; empty when it cannot be found.
std::string executablePath();
std::string currentDirectory();
bool changeDirectory(const std::string& path);
// Milliseconds of a monotonic clock.
int64_t monotonicMs();

}  // namespace platform
