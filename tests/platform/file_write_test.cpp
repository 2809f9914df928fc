// Whole-file writes: a replacing write takes the real name only when
// committed whole, an appending one is cut back when it fails; either way a
// failed write leaves the file as it was.
#include "platform/file_write.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/scratch_dir.h"

namespace fs = std::filesystem;
using platform::FileWrite;
using platform::WriteContent;
using platform::WriteKind;

namespace {

class FileWriteTest : public ScratchDirFixture {
protected:
    FileWriteTest() : ScratchDirFixture("file-write-") {}
};

TEST_F(FileWriteTest, AReplacingWriteTakesTheNameOnlyWhenCommittedWhole) {
    std::string path = file("set.epd", "old\n");
    {
        FileWrite write(path, WriteKind::Replace, WriteContent::Text);
        ASSERT_TRUE(write.isOpen());
        write.print("%s;\n", "new");
        EXPECT_EQ(read(path), "old\n") << "the old file stands until the commit";
        EXPECT_TRUE(write.commit());
    }
    EXPECT_EQ(read(path), "new;\n");
    EXPECT_FALSE(fs::exists(platform::temporaryFileName(path)));

    for (bool failed : {false, true}) {
        FileWrite write(path, WriteKind::Replace, WriteContent::Binary);
        write.write("part", 4);
        if (!failed) continue;  // never committed: undone when it goes
        write.fail();
        EXPECT_FALSE(write.commit());
    }
    EXPECT_EQ(read(path), "new;\n");
    EXPECT_FALSE(fs::exists(platform::temporaryFileName(path)));

    fs::create_directories(platform::temporaryFileName(path));  // nothing can be written there
    FileWrite blocked(path, WriteKind::Replace, WriteContent::Text);
    EXPECT_FALSE(blocked.isOpen());
    EXPECT_FALSE(blocked.print("x"));
    EXPECT_FALSE(blocked.commit());
    EXPECT_EQ(read(path), "new;\n");
}

TEST_F(FileWriteTest, AFailedAppendLeavesTheFileAsItWas) {
    std::string path = file("games.pgn", "game 1\n");
    {
        FileWrite write(path, WriteKind::Append, WriteContent::Text);
        write.print("game 2\n");
        EXPECT_TRUE(write.commit());
    }
    EXPECT_EQ(read(path), "game 1\ngame 2\n");
    {
        FileWrite write(path, WriteKind::Append, WriteContent::Text);
        write.print("half a game");
        write.fail();
        EXPECT_FALSE(write.commit());
    }
    EXPECT_EQ(read(path), "game 1\ngame 2\n");

    std::string fresh = (dir / "new.pgn").string();
    {
        FileWrite write(fresh, WriteKind::Append, WriteContent::Text);
        write.print("half a game");
    }
    EXPECT_FALSE(fs::exists(fresh)) << "a file the write made goes with it";
}

}  // namespace
