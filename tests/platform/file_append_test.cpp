// Pieces appended whole: a piece that starts a line gets a line end before it
// only when the file ends inside a line, and a piece that fails part-way is
// taken back off the file's end, with the call that failed named. A FIFO at
// the name never holds the caller: without a reader, or full, it is passed
// over; its reader gets the pieces one after another, as lines. A piece waits
// for the turn that a copy of the Windows program under Wine holds.
#include "platform/file_append.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

#include "tests/file_size_limit.h"
#include "tests/scratch_dir.h"

using platform::AppendPlace;
using platform::AppendResult;

namespace {

class FileAppendTest : public ScratchDirFixture {
protected:
    FileAppendTest() : ScratchDirFixture("file-append-") {}
};

TEST_F(FileAppendTest, APieceThatStartsALineFollowsAHalfLineOnALineOfItsOwn) {
    struct Case {
        const char* name;
        std::optional<std::string> before;  // no file when absent
        AppendPlace place;
        std::string after;
    };
    const Case cases[] = {
        {"no file", std::nullopt, AppendPlace::LineStart, "[Event \"x\"]\n"},
        {"empty file", "", AppendPlace::LineStart, "[Event \"x\"]\n"},
        {"file ends a line", "*\n\n", AppendPlace::LineStart, "*\n\n[Event \"x\"]\n"},
        {"half a game", "1. Ng1-f3  N", AppendPlace::LineStart, "1. Ng1-f3  N\n[Event \"x\"]\n"},
        {"half a line, appended as it is", "Recei", AppendPlace::AtEnd, "Recei[Event \"x\"]\n"},
    };
    for (const Case& c : cases) {
        std::string path = (dir / "games.pgn").string();
        std::filesystem::remove(path);
        if (c.before) file("games.pgn", *c.before);
        platform::SystemError error;
        EXPECT_EQ(platform::appendText(path, "[Event \"x\"]\n", c.place, error), AppendResult::Appended) << c.name;
        EXPECT_EQ(read(path), c.after) << c.name;
    }
}

TEST_F(FileAppendTest, AFailedAppendIsTakenBackAndNamesTheCall) {
    platform::SystemError error;
    EXPECT_EQ(platform::appendText((dir / "missing" / "testlog.txt").string(), "x\n", AppendPlace::AtEnd, error),
              AppendResult::NotOpened);
    EXPECT_STREQ(error.call, "open");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    // Room for a part of the piece only, as on a full disk.
    std::string path = file("testlog.txt", "Received : new\n");
    {
        FileSizeLimit limit(read(path).size() + 4);
        error = {};
        EXPECT_EQ(platform::appendText(path, "Received : force\n", AppendPlace::AtEnd, error), AppendResult::Failed);
    }
    EXPECT_STREQ(error.call, "write");
    EXPECT_EQ(read(path), "Received : new\n");
}

#ifndef _WIN32

// The test's end of the FIFO: it opens without waiting for a writer and
// reads what is there now.
class FifoReader {
public:
    explicit FifoReader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~FifoReader() { stop(); }
    bool opened() const { return fd_ >= 0; }
    void stop() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // What the pipe holds now; ended says whether the pipe reported its end
    // (no writer left) rather than only being empty.
    std::string take(bool* ended = nullptr) {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
        if (ended) *ended = n == 0;
        return text;
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

TEST_F(FileAppendTest, AFifoWithoutAReaderIsPassedOverAndOneWithAReaderGetsEveryPiece) {
    std::string path = (dir / "testlog.txt").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    platform::SystemError error;
    EXPECT_EQ(platform::appendText(path, "Received : xboard\n", AppendPlace::LineStart, error),
              AppendResult::NotOpened);
    EXPECT_STREQ(error.call, "open");
    EXPECT_EQ(error.code, (unsigned long)ENXIO);

    // A reader reads until the last writer has gone: the pipe stays open from
    // one piece to the next, so it sees them all and no end between them.
    FifoReader reader(path);
    ASSERT_TRUE(reader.opened());
    std::string seen;
    bool ended = false;
    for (const char* line : {"Received : xboard\n", "Received : protover 2\n", "Received : ping 1\n"}) {
        EXPECT_EQ(platform::appendText(path, line, AppendPlace::LineStart, error), AppendResult::Appended) << line;
        seen += reader.take(&ended);
        EXPECT_FALSE(ended) << "the pipe was closed after " << line;
    }
    EXPECT_EQ(seen, "Received : xboard\nReceived : protover 2\nReceived : ping 1\n");

    // The reader goes (the write meets a broken pipe, which must not end the
    // program), and another comes: it gets the next piece.
    reader.stop();
    EXPECT_EQ(platform::appendText(path, "Received : ping 2\n", AppendPlace::LineStart, error),
              AppendResult::NotOpened);
    EXPECT_EQ(error.code, (unsigned long)ENXIO);
    FifoReader next(path);
    ASSERT_TRUE(next.opened());
    EXPECT_EQ(platform::appendText(path, "Received : ping 3\n", AppendPlace::LineStart, error),
              AppendResult::Appended);
    EXPECT_EQ(next.take(), "Received : ping 3\n");
}

TEST_F(FileAppendTest, AFullFifoIsPassedOverAndTheNextPieceStartsItsOwnLine) {
    std::string path = (dir / "WinboardGames.pgn").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    FifoReader reader(path);
    ASSERT_TRUE(reader.opened());
    int room = fcntl(reader.fd(), F_GETPIPE_SZ);
    ASSERT_GT(room, 0);

    // More than the pipe holds: what it takes goes in, the rest is passed over.
    std::string game = "[Event \"x\"]\n" + std::string(size_t(room), 'x') + "\n";
    platform::SystemError error;
    EXPECT_EQ(platform::appendText(path, game, AppendPlace::LineStart, error), AppendResult::Failed);
    EXPECT_STREQ(error.call, "write");
    EXPECT_EQ(error.code, (unsigned long)EAGAIN);
    EXPECT_EQ(platform::appendText(path, "[Event \"y\"]\n", AppendPlace::LineStart, error), AppendResult::Failed);
    EXPECT_EQ(reader.take(), game.substr(0, size_t(room)));

    // Read, the pipe takes the next piece, which the half line does not swallow.
    EXPECT_EQ(platform::appendText(path, "[Event \"z\"]\n", AppendPlace::LineStart, error), AppendResult::Appended);
    EXPECT_EQ(reader.take(), "\n[Event \"z\"]\n");
}

// Wine's server holds a Windows copy's turn as its own POSIX lock on the byte
// that the Windows program locks, through the reading descriptor of the
// copy's handle (so a shared lock). The child stands in for the server: it
// writes its line a moment after it took the turn, and the piece comes after it.
TEST_F(FileAppendTest, APieceWaitsForTheTurnThatAWindowsCopyUnderWineHolds) {
    std::string path = file("testlog.txt", "");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open(path.c_str(), O_RDONLY);
        struct flock turn = {};
        turn.l_type = F_RDLCK;
        turn.l_whence = SEEK_SET;
        turn.l_start = off_t(0x7FFFFFFFFFFFFFFEll);
        turn.l_len = 1;
        if (fd < 0 || fcntl(fd, F_SETLK, &turn) != 0) _exit(1);
        if (write(ready[1], "+", 1) != 1) _exit(2);
        struct timespec pause = {0, 50 * 1000 * 1000};
        nanosleep(&pause, nullptr);
        int out = open(path.c_str(), O_WRONLY | O_APPEND);
        const char line[] = "Received : wine\n";
        _exit(out >= 0 && write(out, line, sizeof line - 1) == ssize_t(sizeof line - 1) ? 0 : 3);
    }
    close(ready[1]);
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1) << "the child did not take the turn";
    close(ready[0]);
    platform::SystemError error;
    EXPECT_EQ(platform::appendText(path, "Received : linux\n", AppendPlace::LineStart, error), AppendResult::Appended);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read(path), "Received : wine\nReceived : linux\n");
}

#endif

}  // namespace
