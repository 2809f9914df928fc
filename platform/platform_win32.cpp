#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32_text.h"

namespace platform {

// The buffer grows until the whole name fits: the program's folder may lie
// deeper than MAX_PATH allows.
std::string executablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return utf8Text(std::wstring(buffer.data(), n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string currentDirectory() {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return {};
    std::vector<wchar_t> buffer(n + 1);
    n = GetCurrentDirectoryW(DWORD(buffer.size()), buffer.data());
    if (n == 0 || n >= buffer.size()) return {};
    return utf8Text(std::wstring(buffer.data(), n));
}

// Without the "\\?\" prefix: the command processor, which the workbench
// starts in the current directory, cannot work in a prefixed one.
bool changeDirectory(const std::string& path) { return SetCurrentDirectoryW(wideText(path).c_str()) != 0; }

int64_t monotonicMs() { return int64_t(GetTickCount64()); }

namespace {

HANDLE openForReading(const std::string& path) {
    return CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

MapStatus mapFileReadOnly(const std::string& path, MappedFile& out, SystemError& error) {
    HANDLE file = openForReading(path);
    if (file == INVALID_HANDLE_VALUE) return MapStatus::NotFound;
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file, &length)) {
        error = {"GetFileSizeEx()", GetLastError()};
        CloseHandle(file);
        return MapStatus::Failed;
    }
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) {
        error = {"CreateFileMapping()", GetLastError()};
        CloseHandle(file);
        return MapStatus::Failed;
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (!view) {
        error = {"MapViewOfFile()", GetLastError()};
        CloseHandle(mapping);
        CloseHandle(file);
        return MapStatus::Failed;
    }
    CloseHandle(file);
    out.data = static_cast<const uint8_t*>(view);
    out.size = uint64_t(length.QuadPart);
    out.handle = reinterpret_cast<uintptr_t>(mapping);
    return MapStatus::Mapped;
}

// The message table's text without its closing line end and full stop.
std::string systemErrorReason(const SystemError& error) {
    char text[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(error.code), 0,
                             text, DWORD(sizeof text), nullptr);
    std::string reason(text, n);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
    return reason.empty() ? "system error " + std::to_string(error.code) : reason;
}

bool replaceFile(const std::string& from, const std::string& to, SystemError& error) {
    if (MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    error = {"MoveFileEx", GetLastError()};
    return false;
}

bool takePermissionsOf(const std::string&, std::FILE*, SystemError&) { return true; }

unsigned long processId() { return GetCurrentProcessId(); }

namespace {

// A directory of the name, or a file waiting for its deletion, refuses with
// "access denied" rather than "exists".
bool somethingStandsAt(const std::string& path, DWORD code) {
    return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ||
           (code == ERROR_ACCESS_DENIED && GetFileAttributesW(widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES);
}

}  // namespace

NewFile createNewFile(const std::string& path, bool binary, std::FILE*& file, SystemError& error) {
    file = nullptr;
    HANDLE handle = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        if (somethingStandsAt(path, code)) return NewFile::Exists;
        error = {"CreateFile", code};
        return NewFile::Failed;
    }
    int fd = _open_osfhandle(intptr_t(handle), binary ? _O_BINARY : _O_TEXT);
    if (fd < 0) {
        error = {"_open_osfhandle", GetLastError()};
        CloseHandle(handle);
        DeleteFileW(widePath(path).c_str());
        return NewFile::Failed;
    }
    file = _fdopen(fd, binary ? "wb" : "w");
    if (file) return NewFile::Created;
    error = {"_fdopen", (unsigned long)ERROR_NOT_ENOUGH_MEMORY};
    _close(fd);
    DeleteFileW(widePath(path).c_str());
    return NewFile::Failed;
}

namespace {

bool isSymbolicLink(const std::wstring& name) {
    DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

// The lock is the file opened without sharing. A file the holder made is
// deleted when its handle closes, also when the process ends without closing
// it; a file that was there is only opened for reading and stays. A link that
// leads to nothing is no lock: it stands at the name however often it is tried.
LockTry tryLockFile(const std::string& path, FileLock& lock, SystemError& error) {
    std::wstring name = widePath(path);
    while (true) {
        bool made = true;
        HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        DWORD code = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
            made = false;
            handle = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            code = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
            if (code == ERROR_FILE_NOT_FOUND && !isSymbolicLink(name)) continue;  // its holder closed it meanwhile
        }
        if (handle != INVALID_HANDLE_VALUE) {
            lock.handle = intptr_t(handle);
            lock.path = path;
            lock.made = made;
            return LockTry::Taken;
        }
        if (code == ERROR_SHARING_VIOLATION || (code == ERROR_ACCESS_DENIED && somethingStandsAt(path, code)))
            return LockTry::Busy;
        error = {"CreateFile", code};
        return LockTry::Failed;
    }
}

void releaseFileLock(FileLock& lock) {
    if (lock.handle >= 0 && lock.handle != intptr_t(INVALID_HANDLE_VALUE)) CloseHandle(HANDLE(lock.handle));
    lock = {};
}

bool unmapFile(MappedFile& file, SystemError& error) {
    bool ok = true;
    if (file.data && !UnmapViewOfFile(file.data)) {
        error = {"unmap", GetLastError()};
        ok = false;
    }
    if (file.handle && !CloseHandle(reinterpret_cast<HANDLE>(file.handle))) {
        if (ok) error = {"CloseHandle", GetLastError()};
        ok = false;
    }
    file = {};
    return ok;
}

void* allocateZeroedPages(size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void freeZeroedPages(void* memory, size_t) {
    if (memory) VirtualFree(memory, 0, MEM_RELEASE);
}

// Decommitting and committing again could fail half-way and leave the block
// unusable: the pages are cleared in place.
void zeroPages(void* memory, size_t bytes) {
    if (memory) std::memset(memory, 0, bytes);
}

bool pathExists(const std::string& path) {
    if (GetFileAttributesW(widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    DWORD code = GetLastError();
    return code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND && code != ERROR_BAD_NETPATH &&
           code != ERROR_INVALID_NAME;
}

namespace {

// The volume and index that name a file whatever path leads to it.
bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE file = CreateFileW(widePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    return fileIdentity(a, first) && fileIdentity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool lastWriteTime(const std::string& path, int64_t& time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(widePath(path).c_str(), GetFileExInfoStandard, &data)) return false;
    time = (int64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

bool copyFileReplacing(const std::string& from, const std::string& to) {
    return CopyFileW(widePath(from).c_str(), widePath(to).c_str(), FALSE) != 0;
}

const char* commandScriptName() { return "autoCommand.bat"; }

namespace {

// How often a stoppable wait looks at its stop.
constexpr DWORD StopPollMs = 50;

// A job that ends every process in it when its last handle closes; none when
// the system refuses one.
HANDLE makeKillOnCloseJob() {
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// Ends the command processor and, through the job, every process it started.
// Without a job (the system refused one) only the command processor ends.
void endRun(HANDLE process, HANDLE job) {
    if (!job || !TerminateJobObject(job, 1)) TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
}

// True when the process ended, false when the stop was raised first.
bool awaitEndOrStop(HANDLE process, const std::atomic<bool>& stop) {
    while (WaitForSingleObject(process, StopPollMs) == WAIT_TIMEOUT)
        if (stop.load()) return false;
    return true;
}

}  // namespace

ScriptRun runCommandScript(const std::string& scriptPath, const std::string& errorPath,
                           const std::atomic<bool>* stop) {
    if (stop && stop->load()) return {-1, ScriptRunStopped};
    std::fflush(nullptr);
    // On cmd's command line %NAME% is expanded even inside quotes, and nothing
    // there makes a '%' plain.
    for (const std::string* path : {&scriptPath, &errorPath})
        if (path->find('%') != std::string::npos)
            return {-1, "\"" + *path + "\" holds a '%', which the command processor's command line cannot quote"};
    // Started directly, so that only one command processor reads the line (the
    // C runtime's system() would put a second one before it, which reads the
    // quotes differently). /s takes the outermost quotes away and leaves the
    // quoted paths; /v:off keeps '!' plain in the batch file.
    std::string line = "cmd.exe /s /v:off /c \"\"" + scriptPath + "\" 2>\"" + errorPath + "\"\"";
    std::wstring wideLine = wideText(line);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // A stoppable run starts suspended and joins its job before it runs, so
    // that every process it starts (the match tool, its engines, the trainer)
    // is in the job too.
    HANDLE job = stop ? makeKillOnCloseJob() : nullptr;
    DWORD flags = job ? CREATE_SUSPENDED : 0;
    if (!CreateProcessW(nullptr, wideLine.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &process)) {
        DWORD error = GetLastError();
        if (job) CloseHandle(job);
        return {-1, "the command processor could not be started (error " + std::to_string(error) + ")"};
    }
    if (job && !AssignProcessToJobObject(job, process.hProcess)) {
        CloseHandle(job);
        job = nullptr;
    }
    if (flags & CREATE_SUSPENDED) ResumeThread(process.hThread);
    bool ended = true;
    if (!stop)
        WaitForSingleObject(process.hProcess, INFINITE);
    else if (!(ended = awaitEndOrStop(process.hProcess, *stop)))
        endRun(process.hProcess, job);
    DWORD code = 0;
    bool known = GetExitCodeProcess(process.hProcess, &code) != 0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (job) CloseHandle(job);
    if (!ended) return {-1, ScriptRunStopped};
    if (!known) return {-1, "the exit code of the run could not be read"};
    if (code > 0x7FFFFFFF) return {-1, "the run ended with the exception code " + std::to_string(code)};
    return {int(code), {}};
}

}  // namespace platform
#endif
