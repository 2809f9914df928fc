// The few operating-system services that the engine needs outside the Windows
// interface, with a POSIX and a Win32 side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Full path of the running program file; empty when it cannot be found.
std::string executablePath();
std::string currentDirectory();
bool changeDirectory(const std::string& path);
// Milliseconds of a monotonic clock.
int64_t monotonicMs();

// Separator between a directory and a file name in paths.
#ifdef _WIN32
constexpr char PathSeparator = '\\';
#else
constexpr char PathSeparator = '/';
#endif

// A failed system call: its name as messages show it and its error code.
struct SystemError {
    const char* call = nullptr;
    unsigned long code = 0;
};

enum class FileCheck { Missing, SizeUnknown, Found };
// Opens an existing regular file for reading (others may read it too), reads
// its size and closes it again.
FileCheck checkFile(const std::string& path, uint64_t& size);

// A whole file mapped read-only; the mapping handle is kept where the system has one.
struct MappedFile {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    uintptr_t handle = 0;
};

enum class MapStatus { Mapped, NotFound, Failed };
// Maps all of an existing file read-only and closes the file itself; on Failed
// the error names the call that refused.
MapStatus mapFileReadOnly(const std::string& path, MappedFile& out, SystemError& error);
// Unmaps the view and closes the mapping. Both steps are tried; the error names
// the first that failed ("unmap" or "CloseHandle").
bool unmapFile(MappedFile& file, SystemError& error);

// Page-aligned memory that reads as zero and takes physical pages only as they
// are written, for large tables that a thread may use little of; null when the
// system refuses. Freed with the same size.
void* allocateZeroedPages(size_t bytes);
void freeZeroedPages(void* memory, size_t bytes);
// Makes the whole block read as zero again, giving its pages back where the
// system allows it.
void zeroPages(void* memory, size_t bytes);

}  // namespace platform
