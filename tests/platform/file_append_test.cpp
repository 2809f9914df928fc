// Pieces appended whole: a piece that starts a line gets a line end before it
// only when the file ends inside a line, and a piece that fails part-way is
// taken back off the file's end, with the call that failed named.
#include "platform/file_append.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

}  // namespace
