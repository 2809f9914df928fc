// Whole-file writes: a replacing write takes the real name only when
// committed whole, an appending one is cut back when it fails; either way a
// failed write leaves the file as it was.
#include "platform/file_write.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// The ways a write fails in the field, made without a small disk: a missing
// folder, a directory standing at the name, and a full disk (the temporary
// name leads to /dev/full, which takes nothing).
enum class Blocker { MissingFolder, DirectoryAtTheName, DirectoryAtTheTemporaryName, FullDisk };

struct BlockedWrite {
    Blocker blocker;
    const char* reason;
};

const BlockedWrite BlockedWrites[] = {
    {Blocker::MissingFolder, "No such file or directory"},
    {Blocker::DirectoryAtTheName, "Is a directory"},
    {Blocker::DirectoryAtTheTemporaryName, "Is a directory"},
    {Blocker::FullDisk, "No space left on device"},
};

// Sets the blocker up for a write to path; answers the path that the message
// must name.
std::string block(const std::string& path, Blocker blocker) {
    switch (blocker) {
    case Blocker::MissingFolder: return path;
    case Blocker::DirectoryAtTheName: fs::create_directories(path); return path;
    case Blocker::DirectoryAtTheTemporaryName:
        fs::create_directories(platform::temporaryFileName(path));
        return platform::temporaryFileName(path);
    case Blocker::FullDisk: fs::create_symlink("/dev/full", platform::temporaryFileName(path)); return path;
    }
    return path;
}

bool canFillTheDisk() { return fs::exists("/dev/full"); }

TEST_F(FileWriteTest, AFailedWriteNamesTheFileAndTheSystemsReason) {
    for (const BlockedWrite& c : BlockedWrites) {
        if (c.blocker == Blocker::FullDisk && !canFillTheDisk()) continue;
        fs::path folder = dir / ("case" + std::to_string(int(c.blocker)));
        fs::create_directories(folder);
        std::string path = ((c.blocker == Blocker::MissingFolder ? folder / "missing" : folder) / "out.nwt").string();
        std::string named = block(path, c.blocker);
        FileWrite write(path, WriteKind::Replace, WriteContent::Binary);
        std::string bytes(100000, 'x');  // more than a stream's buffer
        write.write(bytes.data(), bytes.size());
        EXPECT_FALSE(write.commit()) << named;
        EXPECT_NE(write.error().find(named), std::string::npos) << write.error();
        EXPECT_NE(write.error().find(c.reason), std::string::npos) << write.error();
    }
    FileWrite good((dir / "good.epd").string(), WriteKind::Replace, WriteContent::Text);
    good.print("x\n");
    EXPECT_TRUE(good.commit());
    EXPECT_EQ(good.error(), "");
}

// Files that belong together take their names together: when any of them
// cannot be written or cannot take its name, every earlier file stays whole
// and nothing is left at the temporary or the backup names.
TEST_F(FileWriteTest, FilesCommittedTogetherAllTakeTheirNamesOrNoneDoes) {
    const std::vector<std::string> earlier{"struct 1\n", "data 1", "labels 1"};
    for (const BlockedWrite& c : BlockedWrites) {
        if (c.blocker == Blocker::FullDisk && !canFillTheDisk()) continue;
        for (size_t failing : {size_t(1), size_t(2)}) {
            fs::path folder = dir / ("case" + std::to_string(int(c.blocker)) + "-" + std::to_string(failing));
            fs::create_directories(folder);
            std::vector<std::string> paths;
            for (size_t i = 0; i < earlier.size(); i++) {
                paths.push_back((folder / ("file" + std::to_string(i))).string());
                if (i != failing || c.blocker != Blocker::DirectoryAtTheName) std::ofstream(paths[i]) << earlier[i];
            }
            if (c.blocker == Blocker::MissingFolder) paths[failing] = (folder / "missing" / "file").string();
            std::string named = block(paths[failing], c.blocker);
            {
                FileWrite a(paths[0], WriteKind::Replace, WriteContent::Text);
                FileWrite b(paths[1], WriteKind::Replace, WriteContent::Binary);
                FileWrite d(paths[2], WriteKind::Replace, WriteContent::Binary);
                for (FileWrite* write : {&a, &b, &d}) write->print("new");
                EXPECT_FALSE(platform::commitTogether({&a, &b, &d})) << named;
                const FileWrite& failed = failing == 1 ? b : d;
                EXPECT_NE(failed.error().find(named), std::string::npos) << failed.error();
                EXPECT_NE(failed.error().find(c.reason), std::string::npos) << failed.error();
            }
            if (c.blocker == Blocker::DirectoryAtTheName || c.blocker == Blocker::DirectoryAtTheTemporaryName) {
                EXPECT_TRUE(fs::is_directory(named)) << "what stood there stays: " << named;
            }
            for (size_t i = 0; i < earlier.size(); i++) {
                if (i != failing) {
                    EXPECT_EQ(read(paths[i]), earlier[i]) << named << " " << i;
                }
                EXPECT_FALSE(fs::exists(paths[i] + ".old")) << paths[i];
            }
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                EXPECT_TRUE(entry.path().extension() != ".old" &&
                            (entry.path().extension() != ".tmp" || c.blocker == Blocker::DirectoryAtTheTemporaryName))
                    << entry.path();
        }
    }

    std::vector<std::string> paths{file("a", "old a"), file("b", "old b"), (dir / "c").string()};
    FileWrite a(paths[0], WriteKind::Replace, WriteContent::Text);
    FileWrite b(paths[1], WriteKind::Replace, WriteContent::Text);
    FileWrite c(paths[2], WriteKind::Replace, WriteContent::Text);
    for (FileWrite* write : {&a, &b, &c}) write->print("new");
    EXPECT_TRUE(platform::commitTogether({&a, &b, &c}));
    for (const std::string& path : paths) {
        EXPECT_EQ(read(path), "new");
        EXPECT_FALSE(fs::exists(path + ".old"));
        EXPECT_FALSE(fs::exists(platform::temporaryFileName(path)));
    }
}

}  // namespace
