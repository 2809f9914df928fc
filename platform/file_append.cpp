// Whole pieces of text appended to files that several processes share.
#include "platform/file_append.h"

#include <algorithm>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_text.h"
#else
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <vector>
#endif

namespace platform {

namespace {

// The byte that appending copies lock to take turns: far past any end a file
// reaches, so that no reader or writer of the file ever meets the lock. Wine
// holds a Windows copy's lock on it as a POSIX lock on the file, which the
// Linux copies' lock on the same byte meets: copies of both kinds that share
// a folder take turns with each other.
constexpr uint64_t TurnByteOffset = 0x7FFFFFFFFFFFFFFEull;

}  // namespace

#ifdef _WIN32

namespace {

// Files opened by the C library in text mode ("a") get CR LF line ends; the
// files appended to here keep them.
std::string withSystemLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

OVERLAPPED turnByte() {
    OVERLAPPED at{};
    at.Offset = DWORD(TurnByteOffset);
    at.OffsetHigh = DWORD(TurnByteOffset >> 32);
    return at;
}

bool endsInsideLine(HANDLE file) {
    char last = '\n';
    LARGE_INTEGER size;
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        OVERLAPPED at{};
        uint64_t offset = uint64_t(size.QuadPart) - 1;
        at.Offset = DWORD(offset);
        at.OffsetHigh = DWORD(offset >> 32);
        DWORD read = 0;
        if (!ReadFile(file, &last, 1, &read, &at) || read != 1) last = '\n';
    }
    return last != '\n';
}

AppendResult writeAtEnd(const std::string& path, const std::string& piece, SystemError& error) {
    HANDLE file = CreateFileW(widePath(path).c_str(), FILE_APPEND_DATA, ShareAll, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = {"CreateFile", GetLastError()};
        return AppendResult::NotOpened;
    }
    size_t done = 0;
    while (done < piece.size()) {
        DWORD chunk = DWORD(std::min<size_t>(piece.size() - done, 1u << 30)), written = 0;
        if (!WriteFile(file, piece.data() + done, chunk, &written, nullptr) || written == 0) {
            DWORD code = GetLastError();
            error = {"WriteFile", code ? code : DWORD(ERROR_WRITE_FAULT)};
            CloseHandle(file);
            return AppendResult::Failed;
        }
        done += written;
    }
    if (!CloseHandle(file)) {
        error = {"CloseHandle", GetLastError()};
        return AppendResult::Failed;
    }
    return AppendResult::Appended;
}

}  // namespace

// With append access alone (no FILE_WRITE_DATA) Windows puts every write at
// the file's end as one piece, but Wine writes at the end it found a moment
// before, where another copy's piece may land too. So the copies take turns
// through a lock on a reading handle, which also makes the look at the last
// byte and the write one step; the system lets go of a lock whose process
// ended. The appending handle cannot cut the file, so a failed write is not
// taken back; Windows refuses a write to a full disk before any of it is
// written. A pipe at the name (a FIFO under Wine) is passed over: a write to
// it waits while the pipe is full, and nothing tells beforehand how much it
// takes at once, so it could hold the program without end.
AppendResult appendText(const std::string& path, const std::string& text, AppendPlace place, SystemError& error) {
    HANDLE turn = CreateFileW(widePath(path).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (turn == INVALID_HANDLE_VALUE) {
        error = {"CreateFile", GetLastError()};
        return AppendResult::NotOpened;
    }
    if (GetFileType(turn) == FILE_TYPE_PIPE) {
        CloseHandle(turn);
        error = {"CreateFile", DWORD(ERROR_NOT_SUPPORTED)};
        return AppendResult::NotOpened;
    }
    OVERLAPPED lockAt = turnByte();
    bool locked = LockFileEx(turn, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lockAt) != 0;
    std::string piece = place == AppendPlace::LineStart && endsInsideLine(turn) ? "\r\n" : "";
    piece += withSystemLineEnds(text);
    AppendResult result = writeAtEnd(path, piece, error);
    if (locked) {
        OVERLAPPED unlockAt = turnByte();
        UnlockFileEx(turn, 0, 1, 0, &unlockAt);
    }
    CloseHandle(turn);
    return result;
}

#else

namespace {

// A device or a FIFO at the name is not read: only a regular file has a last byte.
bool endsInsideLine(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char last = '\n';
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        pread(fd, &last, 1, info.st_size - 1) != 1)
        last = '\n';
    close(fd);
    return last != '\n';
}

// The copies take turns, as on Windows: another copy's line that is on its
// way would otherwise look like the half line of a copy that stopped, and be
// ended with a line break of its own; and a Windows copy under Wine writes at
// the end it found a moment before, over whatever came after. The lock is an
// open file description's own (so that other threads of the program, each
// with a descriptor of its own, take turns too, and closing another descriptor
// of the file does not let it go) on the byte that the Windows program locks.
// A copy that holds the turn too long (stopped while it wrote) is not waited for.
void takeTurn(int fd) {
    struct flock turn = {};
    turn.l_type = F_WRLCK;
    turn.l_whence = SEEK_SET;
    turn.l_start = off_t(TurnByteOffset);
    turn.l_len = 1;
    for (int tries = 0; tries < 200; tries++) {
        if (fcntl(fd, F_OFD_SETLK, &turn) == 0 || (errno != EAGAIN && errno != EACCES)) return;
        struct timespec pause = {0, 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

// Cuts off the bytes this write put at the end of the file (from start on),
// but only while they are still its end: once another process has appended
// after them, cutting would take its text too.
void takeBack(int fd, off_t start) {
    off_t end = lseek(fd, 0, SEEK_CUR);
    struct stat info;
    if (start < 0 || end <= start || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != end) return;
    if (ftruncate(fd, start) != 0) return;  // the part stays; the next piece that starts a line still does
}

// A regular file takes a write whole unless it fails part-way (a full disk,
// the file size limit); only then does the rest follow in another write. The
// file is opened without waiting, so that whatever else stands at the name
// (a device) cannot hold the program either.
AppendResult appendToFile(const std::string& path, const std::string& text, AppendPlace place, SystemError& error) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = {"open", (unsigned long)errno};
        return AppendResult::NotOpened;
    }
    // The lock goes with the descriptor, so closing it lets the next copy go.
    takeTurn(fd);
    std::string piece = place == AppendPlace::LineStart && endsInsideLine(path) ? "\n" : "";
    piece += text;
    size_t done = 0;
    off_t start = -1;  // where the piece began, while it is one run of bytes
    while (done < piece.size()) {
        ssize_t n = write(fd, piece.data() + done, piece.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = {"write", (unsigned long)(n < 0 ? errno : EIO)};
            takeBack(fd, start);
            close(fd);
            return AppendResult::Failed;
        }
        off_t end = lseek(fd, 0, SEEK_CUR);
        if (done == 0) start = end < 0 ? -1 : end - n;
        else if (start >= 0 && end - off_t(done + n) != start) start = -1;  // another process wrote in between
        done += size_t(n);
    }
    if (close(fd) != 0) {
        error = {"close", (unsigned long)errno};
        return AppendResult::Failed;
    }
    return AppendResult::Appended;
}

// A FIFO at the name is written while its reader is there and keeps up, and
// passed over otherwise: the program never waits on a log. It stays open from
// one piece to the next, as its reader (`cat` at the name) reads until the
// last writer has closed it: opened anew for every piece it would end the
// reader's stream after the first.
struct KeptPipe {
    std::string path;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    bool insideLine = false;  // the last piece ended part-way through its line
};

std::mutex keptPipesMutex;
std::vector<KeptPipe> keptPipes;  // guarded by keptPipesMutex

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the
// program: while this lives, the thread holds the signal back, and the one
// that such a write raised is taken off again.
class HeldBrokenPipeSignal {
public:
    HeldBrokenPipeSignal() {
        sigemptyset(&brokenPipe_);
        sigaddset(&brokenPipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &brokenPipe_, &earlierMask_);
        sigset_t pending;
        wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
    ~HeldBrokenPipeSignal() { pthread_sigmask(SIG_SETMASK, &earlierMask_, nullptr); }
    HeldBrokenPipeSignal(const HeldBrokenPipeSignal&) = delete;
    HeldBrokenPipeSignal& operator=(const HeldBrokenPipeSignal&) = delete;

    void takeRaisedSignal() {
        if (wasPending_) return;
        struct timespec now = {0, 0};
        while (sigtimedwait(&brokenPipe_, nullptr, &now) < 0 && errno == EINTR) {
        }
    }

private:
    sigset_t brokenPipe_;
    sigset_t earlierMask_;
    bool wasPending_ = false;
};

KeptPipe* keptPipeAt(const std::string& path, const struct stat& named) {
    for (auto it = keptPipes.begin(); it != keptPipes.end(); ++it) {
        if (it->path != path) continue;
        if (it->device == named.st_dev && it->inode == named.st_ino) return &*it;
        close(it->fd);  // another FIFO now has the name
        keptPipes.erase(it);
        return nullptr;
    }
    return nullptr;
}

// Without a reader the open fails (ENXIO) at once.
KeptPipe* openPipe(const std::string& path, const struct stat& named, SystemError& error) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = {"open", (unsigned long)errno};
        return nullptr;
    }
    keptPipes.push_back({path, fd, named.st_dev, named.st_ino, false});
    return &keptPipes.back();
}

void dropPipe(KeptPipe* pipe) {
    close(pipe->fd);
    keptPipes.erase(keptPipes.begin() + (pipe - keptPipes.data()));
}

// As much of the piece as the pipe takes now; a full pipe (EAGAIN) takes the
// rest of it never. Answers errno of the failed write, 0 when all went in.
int writeWhatThePipeTakes(KeptPipe& pipe, const std::string& piece) {
    size_t done = 0;
    int failure = 0;
    while (done < piece.size()) {
        ssize_t n = write(pipe.fd, piece.data() + done, piece.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? errno : EIO;
            break;
        }
        done += size_t(n);
    }
    if (done > 0) pipe.insideLine = piece[done - 1] != '\n';
    return failure;
}

AppendResult appendToPipe(const std::string& path, const struct stat& named, const std::string& text,
                          AppendPlace place, SystemError& error) {
    std::lock_guard<std::mutex> lock(keptPipesMutex);
    HeldBrokenPipeSignal held;
    KeptPipe* pipe = keptPipeAt(path, named);
    // A reader gone since the last piece (EPIPE) may have been followed by
    // another, which a pipe opened anew then reaches.
    for (int attempt = 0; attempt < 2; attempt++) {
        if (!pipe && !(pipe = openPipe(path, named, error))) return AppendResult::NotOpened;
        std::string piece = place == AppendPlace::LineStart && pipe->insideLine ? "\n" : "";
        piece += text;
        int failure = writeWhatThePipeTakes(*pipe, piece);
        if (failure == 0) return AppendResult::Appended;
        error = {"write", (unsigned long)failure};
        if (failure != EPIPE) return AppendResult::Failed;
        held.takeRaisedSignal();
        dropPipe(pipe);
        pipe = nullptr;
    }
    return AppendResult::Failed;
}

}  // namespace

AppendResult appendText(const std::string& path, const std::string& text, AppendPlace place, SystemError& error) {
    struct stat named;
    if (stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode))
        return appendToPipe(path, named, text, place, error);
    return appendToFile(path, text, place, error);
}

#endif

}  // namespace platform
