// The few operating-system services that the engine needs outside the Windows
// interface, with a POSIX and a Win32 side.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// Separator between the directories of the PATH variable, and the suffix of
// a program file.
#ifdef _WIN32
constexpr char PathListSeparator = ';';
constexpr const char* ProgramFileSuffix = ".exe";
#else
constexpr char PathListSeparator = ':';
constexpr const char* ProgramFileSuffix = "";
#endif

// A failed system call: its name as messages show it and its error code.
struct SystemError {
    const char* call = nullptr;
    unsigned long code = 0;
};
// The system's own words for the error's code, as strerror gives them.
std::string systemErrorReason(const SystemError& error);

// Moves a file onto another name in the same directory, replacing the file of
// that name in one step: readers see the old file or the new one, never a part.
bool replaceFile(const std::string& from, const std::string& to, SystemError& error);

// Gives a new file, still open, what the file it is to replace lets its users
// do: the earlier file's permission bits, and its owner and group where the
// system lets this user give them (a group that cannot be given takes no
// group rights). Nothing is done when no file is at earlier. On Windows a new
// file takes its folder's rights, as any file made there does.
bool takePermissionsOf(const std::string& earlier, std::FILE* file, SystemError& error);

// The running program's process id, by which the files of one run are told
// from another's.
unsigned long processId();

enum class NewFile { Created, Exists, Failed };
// Creates a file that is not there yet and opens it for writing, the check
// and the creation in one step (O_EXCL; CREATE_NEW): whatever stands at the
// name (a file, a link, a directory) answers Exists and is left alone. On
// Failed the error names the call that refused.
NewFile createNewFile(const std::string& path, bool binary, std::FILE*& file, SystemError& error);

// A lock that one process at a time holds, through a file of the lock's name
// that the holder makes new and removes again. A file that stood at the name
// before (a user's own, or one that a process left when it ended without
// releasing its lock) is held as it stands and left there: only a file the
// holder made is removed. The system lets go of the lock of a process that
// ended without releasing it.
struct FileLock {
    intptr_t handle = -1;
    std::string path;
    bool made = false;  // the holder made the file, and removes it
};
enum class LockTry { Taken, Busy, Failed };
// Takes the lock when no other holder has it, without waiting. What stands at
// the name and cannot be held (a directory, a link that leads to nothing)
// answers Failed, and stays as it is.
LockTry tryLockFile(const std::string& path, FileLock& lock, SystemError& error);
void releaseFileLock(FileLock& lock);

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

// Whether anything (file, directory, link) exists at the path; only a
// not-found answer of the system counts as missing.
bool pathExists(const std::string& path);
// Whether both paths lead to one file that is there, through whatever other
// names, links or hard links; false when either is not there.
bool sameFile(const std::string& a, const std::string& b);
// Last-write time in the system's finest unit; false when it cannot be read.
bool lastWriteTime(const std::string& path, int64_t& time);
// Copies a file, replacing the target; false when the copy failed.
bool copyFileReplacing(const std::string& from, const std::string& to);

// The command processor's script for a command: "autoCommand.bat" for cmd on
// Windows, "autoCommand.sh" for /bin/sh elsewhere (its text: command_script.h).
const char* commandScriptName();
// What became of a script run: the exit status, or -1 and why it did not run
// or did not end.
struct ScriptRun {
    int status = -1;
    std::string problem;
};
// The problem of a run that a raised stop ended.
constexpr const char* ScriptRunStopped = "the run was stopped as the program ends";
// Runs a script written for the command processor with its error output going
// to errorPath (replaced), and waits for its end. With a stop, the script and
// every process it started run as one group: when the stop is raised the wait
// ends within moments, the whole group is ended and the run answers status -1
// with ScriptRunStopped.
ScriptRun runCommandScript(const std::string& scriptPath, const std::string& errorPath,
                           const std::atomic<bool>* stop = nullptr);

}  // namespace platform
