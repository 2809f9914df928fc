// Outputs as the system has them: files, links, devices and pipes.
#include "platform/output_target.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <vector>

#include "platform/platform.h"
#include "platform/win32_text.h"
#else
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/interrupts.h"
#endif

namespace platform {

namespace {

OutputTarget fileAt(const std::string& path) { return {OutputKind::File, path, nullptr, {}}; }
OutputTarget refused(const std::string& reason) { return {OutputKind::Refused, {}, nullptr, reason}; }
OutputTarget streamOf(std::FILE* stream) { return {OutputKind::Stream, {}, stream, {}}; }

}  // namespace

#ifdef _WIN32

namespace {

// "\\?\C:\..." and "\\?\UNC\server\..." as a user writes them.
std::wstring withoutLongPrefix(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
    if (path.rfind(L"\\\\?\\", 0) == 0 && path.size() > 5 && path[5] == L':') return path.substr(4);
    return path;
}

// The file a symbolic link leads to, by the name the system gives the opened
// file; the path itself when it is no link or the name cannot be had.
std::string linkedFile(const std::string& path, HANDLE opened) {
    DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    std::vector<wchar_t> name(MAX_PATH);
    while (true) {
        DWORD n = GetFinalPathNameByHandleW(opened, name.data(), DWORD(name.size()), FILE_NAME_NORMALIZED);
        if (n == 0) return path;
        if (n < name.size()) return utf8Text(withoutLongPrefix(std::wstring(name.data(), n)));
        name.resize(n + 1);
    }
}

// A read-only file refuses a plain write, and its replacement too.
std::string readOnlyRefusal(const std::string& path) {
    DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !(attributes & FILE_ATTRIBUTE_READONLY))
        return {};
    return systemErrorReason({"CreateFile", ERROR_ACCESS_DENIED});
}

}  // namespace

// A file that is there is opened as it stands (nothing is cut) to ask the
// system what it is; one that cannot be opened is left to the replacing
// write, which names the reason.
OutputTarget openOutputTarget(const std::string& path, bool binary) {
    std::string readOnly = readOnlyRefusal(path);
    if (!readOnly.empty()) return refused(readOnly);
    HANDLE handle = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return fileAt(path);
    DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        int fd = _open_osfhandle(intptr_t(handle), binary ? _O_BINARY : _O_TEXT);
        if (fd < 0) {
            CloseHandle(handle);
            return refused("it cannot be opened as a stream");
        }
        std::FILE* stream = _fdopen(fd, binary ? "wb" : "w");
        if (!stream) {
            _close(fd);
            return refused("it cannot be opened as a stream");
        }
        return streamOf(stream);
    }
    std::string file = type == FILE_TYPE_DISK ? linkedFile(path, handle) : std::string();
    CloseHandle(handle);
    if (type == FILE_TYPE_DISK) return fileAt(file);
    return refused("it is neither a file nor a device nor a pipe");
}

std::string outputRefusal(const std::string& path) {
    DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "it is a directory";
    return readOnlyRefusal(path);
}

// The component limit of the file systems Windows writes (NTFS, FAT, exFAT, ReFS).
size_t fileNameLimit(const std::string&) { return 255; }

size_t fileNameLength(const std::string& name) { return wideText(name).size(); }

#else

namespace {

// The limit of the system's own path lookup.
constexpr int MaxLinkHops = 40;

bool readLink(const std::string& path, std::string& target) {
    std::vector<char> buffer(256);
    while (true) {
        ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (size_t(n) < buffer.size()) {
            target.assign(buffer.data(), size_t(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The descriptor of this process that a name stands for ("/dev/fd/N",
// "/proc/self/fd/N", "/proc/PID/fd/N"; "/dev/stdout" leads to one); -1 for
// any other name.
int ownDescriptor(const std::string& name) {
    std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (const std::string& folder : {std::string("/dev/fd/"), std::string("/proc/self/fd/"), own}) {
        if (name.size() <= folder.size() || name.compare(0, folder.size(), folder) != 0) continue;
        std::string number = name.substr(folder.size());
        if (number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::stoi(number);
    }
    return -1;
}

// The end of the chain of links at path: the first name that is no link,
// whether anything stands there or not. A relative link is read from its own
// folder. A name on the way that stands for a descriptor of this process
// ends the walk with that descriptor.
bool followLinks(const std::string& path, std::string& end, int& descriptor) {
    end = path;
    for (int hops = 0; hops <= MaxLinkHops; hops++) {
        descriptor = ownDescriptor(end);
        if (descriptor >= 0) return true;
        struct stat info;
        std::string target;
        if (lstat(end.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) || !readLink(end, target)) return true;
        size_t folderEnd = end.rfind('/');
        end = target[0] == '/' || folderEnd == std::string::npos ? target : end.substr(0, folderEnd + 1) + target;
    }
    return false;
}

OutputTarget streamOn(int fd, bool binary) {
    if (fd < 0) return refused(std::strerror(errno));
    std::FILE* stream = fdopen(fd, binary ? "wb" : "w");
    if (stream) return streamOf(stream);
    int code = errno;
    close(fd);
    return refused(std::strerror(code));
}

// Opened without creating or cutting anything; what is opened is checked
// again, so that a file that took the name meanwhile is replaced as files are.
// The wait for a FIFO's reader ends with an interrupt.
OutputTarget openInPlace(const std::string& path, const std::string& end, bool binary) {
    int fd = openWaitingForReader(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    struct stat info;
    if (fd >= 0 && (fstat(fd, &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)))) {
        close(fd);
        return fileAt(end);
    }
    return streamOn(fd, binary);
}

// Why what stands at path refuses to be written or replaced; empty when
// nothing does. A file is asked as a plain write would ask (root may write a
// file of mode 444).
std::string refusalOfWhatStands(const std::string& path, const struct stat& info) {
    if (S_ISSOCK(info.st_mode)) return "it is a socket";
    if (S_ISBLK(info.st_mode)) return "it is a block device";
    if (S_ISREG(info.st_mode) && access(path.c_str(), W_OK) != 0 && errno != ENOENT) return std::strerror(errno);
    return {};
}

// A replacing write makes its file in the folder of the end of the links and
// renames it there, which the file's own permissions do not decide: a folder
// this user may not write refuses it, and so does a sticky folder (/tmp) where
// the earlier file is another user's, though a plain write of it would go
// ahead. A folder that is not there yet is the run's to make, and to name
// when it cannot.
std::string refusalOfFolder(const std::string& end, const struct stat* earlierFile) {
    size_t folderEnd = end.rfind('/');
    std::string folder = folderEnd == std::string::npos ? "." : end.substr(0, folderEnd + 1);
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return errno == EACCES || errno == EROFS ? std::strerror(errno) : std::string();
    struct stat info;
    if (!earlierFile || stat(folder.c_str(), &info) != 0 || !(info.st_mode & S_ISVTX)) return {};
    uid_t user = geteuid();
    if (user == 0 || earlierFile->st_uid == user || info.st_uid == user) return {};
    return std::strerror(EPERM);
}

}  // namespace

// A descriptor of this process is written through a copy of it, as a shell
// writes "> /dev/stdout": opened anew, a file behind it would be written from
// its start, over what the process wrote there.
OutputTarget openOutputTarget(const std::string& path, bool binary) {
    std::string end;
    int descriptor = -1;
    if (!followLinks(path, end, descriptor)) return refused(std::strerror(ELOOP));
    if (descriptor >= 0) return streamOn(fcntl(descriptor, F_DUPFD_CLOEXEC, 0), binary);
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) return openInPlace(path, end, binary);
        std::string refusal = refusalOfWhatStands(path, info);
        if (!refusal.empty()) return refused(refusal);
    }
    return fileAt(end);
}

std::string outputRefusal(const std::string& path) {
    std::string end;
    int descriptor = -1;
    if (!followLinks(path, end, descriptor)) return std::strerror(ELOOP);
    if (descriptor >= 0) return {};
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return refusalOfFolder(end, nullptr);
    if (S_ISDIR(info.st_mode)) return "it is a directory";
    std::string refusal = refusalOfWhatStands(path, info);
    if (!refusal.empty() || !S_ISREG(info.st_mode)) return refusal;
    return refusalOfFolder(end, &info);
}

size_t fileNameLimit(const std::string& path) {
    size_t folderEnd = path.rfind('/');
    std::string folder = folderEnd == std::string::npos ? "." : path.substr(0, folderEnd + 1);
    long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? size_t(limit) : size_t(NAME_MAX);
}

size_t fileNameLength(const std::string& name) { return name.size(); }

#endif

}  // namespace platform
