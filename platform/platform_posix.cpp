#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/platform.h"

namespace platform {

std::string executablePath() {
    std::vector<char> buffer(PATH_MAX);
    while (true) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (size_t(n) < buffer.size()) return std::string(buffer.data(), size_t(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool changeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

int64_t monotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

namespace {

// A directory opens for reading on POSIX systems; only regular files count.
// The open does not wait: a FIFO in a table's place would wait for a writer.
int openRegularFile(const std::string& path, struct stat& info, bool& statFailed) {
    statFailed = false;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &info) != 0) {
        statFailed = true;
        return fd;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

MapStatus mapFileReadOnly(const std::string& path, MappedFile& out, SystemError& error) {
    struct stat info;
    bool statFailed;
    int fd = openRegularFile(path, info, statFailed);
    if (fd < 0) return MapStatus::NotFound;
    if (statFailed) {
        error = {"fstat()", (unsigned long)errno};
        close(fd);
        return MapStatus::Failed;
    }
    // An empty file cannot be mapped: mmap refuses a length of 0.
    void* view = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
    int mapErrno = errno;
    close(fd);
    if (view == MAP_FAILED) {
        error = {"mmap()", (unsigned long)mapErrno};
        return MapStatus::Failed;
    }
    out.data = static_cast<const uint8_t*>(view);
    out.size = uint64_t(info.st_size);
    out.handle = 0;
    return MapStatus::Mapped;
}

std::string systemErrorReason(const SystemError& error) { return std::strerror(int(error.code)); }

bool replaceFile(const std::string& from, const std::string& to, SystemError& error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    error = {"rename", static_cast<unsigned long>(errno)};
    return false;
}

// Only the permission bits are taken: set-user and set-group bits were given
// to the earlier content, not to this one.
bool takePermissionsOf(const std::string& earlier, std::FILE* file, SystemError& error) {
    struct stat before, now;
    if (stat(earlier.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return true;
    int fd = fileno(file);
    if (fstat(fd, &now) != 0) {
        error = {"fstat", (unsigned long)errno};
        return false;
    }
    mode_t bits = before.st_mode & 0777;
    if ((now.st_uid != before.st_uid || now.st_gid != before.st_gid) &&
        fchown(fd, before.st_uid, before.st_gid) != 0 && fchown(fd, uid_t(-1), before.st_gid) != 0)
        bits &= ~mode_t(S_IRWXG);
    if ((now.st_mode & 07777) != bits && fchmod(fd, bits) != 0) {
        error = {"fchmod", (unsigned long)errno};
        return false;
    }
    return true;
}

unsigned long processId() { return (unsigned long)getpid(); }

NewFile createNewFile(const std::string& path, bool binary, std::FILE*& file, SystemError& error) {
    file = nullptr;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return NewFile::Exists;
        error = {"open", (unsigned long)errno};
        return NewFile::Failed;
    }
    file = fdopen(fd, binary ? "wb" : "w");
    if (file) return NewFile::Created;
    error = {"fdopen", (unsigned long)errno};
    close(fd);
    unlink(path.c_str());
    return NewFile::Failed;
}

namespace {

bool isSymbolicLink(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

// The lock is flock's on the file. A holder removes a file it made before it
// lets go, so a process that opened the file before that holds a lock on a
// file without a name: it sees that the name leads elsewhere now and starts
// again. A file that was there is only opened for reading, never changed; a
// directory there is no lock, and neither is a link that leads to nothing,
// which stands at the name however often it is tried.
LockTry tryLockFile(const std::string& path, FileLock& lock, SystemError& error) {
    while (true) {
        bool made = true;
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            made = false;
            fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
        if (fd < 0) {
            int code = errno;
            if (!made && code == ENOENT && !isSymbolicLink(path)) continue;  // its holder removed it meanwhile
            error = {"open", (unsigned long)code};
            return LockTry::Failed;
        }
        struct stat held, named;
        if (fstat(fd, &held) == 0 && S_ISDIR(held.st_mode)) {
            close(fd);
            error = {"open", (unsigned long)EISDIR};
            return LockTry::Failed;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int code = errno;
            close(fd);
            if (code == EWOULDBLOCK) return LockTry::Busy;
            error = {"flock", (unsigned long)code};
            return LockTry::Failed;
        }
        if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            lock.handle = fd;
            lock.path = path;
            lock.made = made;
            return LockTry::Taken;
        }
        close(fd);
    }
}

void releaseFileLock(FileLock& lock) {
    if (lock.handle < 0) return;
    if (lock.made) unlink(lock.path.c_str());
    close(int(lock.handle));
    lock = {};
}

bool unmapFile(MappedFile& file, SystemError& error) {
    bool ok = true;
    if (file.data && munmap(const_cast<uint8_t*>(file.data), size_t(file.size)) != 0) {
        error = {"unmap", (unsigned long)errno};
        ok = false;
    }
    file = {};
    return ok;
}

void* allocateZeroedPages(size_t bytes) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void freeZeroedPages(void* memory, size_t bytes) {
    if (memory) munmap(memory, bytes);
}

void zeroPages(void* memory, size_t bytes) {
    if (!memory) return;
    // Fresh anonymous pages in place of the old ones; where that is refused the
    // block is cleared by hand.
    void* fresh = mmap(memory, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (fresh == MAP_FAILED) std::memset(memory, 0, bytes);
}

bool pathExists(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool lastWriteTime(const std::string& path, int64_t& time) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    time = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

bool copyFileReplacing(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // Streaming an empty file's buffer copies nothing and marks the copy as
    // failed, though the empty copy is whole.
    if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
    out.flush();
    return bool(out);
}

const char* commandScriptName() { return "autoCommand.sh"; }

namespace {

// How often a stoppable wait looks at its stop, and how long a stopped group
// has to end on SIGTERM before SIGKILL ends it.
constexpr int StopPollMs = 50;
constexpr int StopGraceMs = 1000;

void sleepMs(int ms) {
    timespec pause{ms / 1000, long(ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

// False (errno set) when the end cannot be awaited.
bool awaitEnd(pid_t child, int& status) {
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return true;
}

enum class Wait { Ended, Stopped, Failed };

Wait awaitEndOrStop(pid_t child, int& status, const std::atomic<bool>& stop) {
    while (true) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return Wait::Ended;
        if (done < 0 && errno != EINTR) return Wait::Failed;
        if (stop.load()) return Wait::Stopped;
        sleepMs(StopPollMs);
    }
}

// The script's group: asked to end, given a moment to, then made to, so
// that a program of it that ignores SIGTERM ends too. The leader is reaped;
// the system's reaper takes what it started. A group whose leader was reaped
// keeps its id from reuse until its last member has gone.
void endGroup(pid_t leader) {
    kill(-leader, SIGTERM);
    int status = 0;
    bool reaped = false;
    for (int waited = 0; waited < StopGraceMs; waited += StopPollMs) {
        if (!reaped) reaped = waitpid(leader, &status, WNOHANG) == leader;
        if (reaped && kill(-leader, 0) != 0) return;
        sleepMs(StopPollMs);
    }
    kill(-leader, SIGKILL);
    if (!reaped) awaitEnd(leader, status);
}

ScriptRun statusOfRun(int status) {
    if (WIFEXITED(status)) return {WEXITSTATUS(status), {}};
    return {-1, "the run was ended by signal " + std::to_string(WTERMSIG(status))};
}

}  // namespace

ScriptRun runCommandScript(const std::string& scriptPath, const std::string& errorPath,
                           const std::atomic<bool>* stop) {
    if (stop && stop->load()) return {-1, ScriptRunStopped};
    std::fflush(nullptr);
    int errorOutput = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (errorOutput < 0)
        return {-1, "the error output file \"" + errorPath + "\" cannot be written: " + std::strerror(errno)};
    pid_t child = fork();
    if (child < 0) {
        int forkErrno = errno;
        close(errorOutput);
        return {-1, std::string("no process could be started: ") + std::strerror(forkErrno)};
    }
    if (child == 0) {
        // A group of its own, which the stop can end whole.
        if (stop) setpgid(0, 0);
        dup2(errorOutput, STDERR_FILENO);
        execl("/bin/sh", "sh", scriptPath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errorOutput);
    int status = 0;
    if (!stop) {
        if (!awaitEnd(child, status))
            return {-1, std::string("the end of the run could not be awaited: ") + std::strerror(errno)};
        return statusOfRun(status);
    }
    // Also here, so that the group exists before a stop can be sent to it;
    // the child may have made it already (or exec'd, and then refuses).
    setpgid(child, child);
    Wait wait = awaitEndOrStop(child, status, *stop);
    if (wait == Wait::Failed)
        return {-1, std::string("the end of the run could not be awaited: ") + std::strerror(errno)};
    if (wait == Wait::Stopped) {
        endGroup(child);
        return {-1, ScriptRunStopped};
    }
    return statusOfRun(status);
}

}  // namespace platform
#endif
