// Whole-file writes: a replacing write takes the real name only when
// committed whole, an appending one is cut back when it fails; either way a
// failed write leaves the file as it was. Writes of one file at once each
// have a temporary file of their own, and groups committed at once take turns.
#include "platform/file_write.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/file_size_limit.h"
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

    FileWrite blocked((dir / "missing" / "set.epd").string(), WriteKind::Replace, WriteContent::Text);
    EXPECT_FALSE(blocked.isOpen());
    EXPECT_FALSE(blocked.print("x"));
    EXPECT_FALSE(blocked.commit());
}

// Two writes of one file at once (two runs of a command) never share a
// temporary file: each commit puts one write's whole text in place.
TEST_F(FileWriteTest, WritesOfOneFileAtOnceEachCommitTheirWholeText) {
    std::string path = file("openings.epd", "old\n");
    FileWrite first(path, WriteKind::Replace, WriteContent::Text);
    FileWrite second(path, WriteKind::Replace, WriteContent::Text);
    ASSERT_TRUE(first.isOpen() && second.isOpen());
    std::string firstText(20000, 'a'), secondText(30, 'b');
    first.print("%s\n", firstText.c_str());
    second.print("%s\n", secondText.c_str());
    EXPECT_TRUE(first.commit());
    EXPECT_EQ(read(path), firstText + "\n");
    EXPECT_TRUE(second.commit()) << second.error();
    EXPECT_EQ(read(path), secondText + "\n");
}

// What stands at a temporary name, a dead run's file, a directory or a link
// that would lead the write into another file, is passed over and left alone.
TEST_F(FileWriteTest, WhatStandsAtATemporaryNameIsLeftAlone) {
    std::string path = file("book.obk", "old");
    std::string victim = file("victim", "not to be written");
    std::string stale = platform::temporaryFileName(path);
    fs::create_directories(stale);
    fs::path link = fs::path(stale).replace_extension().string() + "-2.tmp";
    fs::create_symlink(victim, link);
    {
        FileWrite write(path, WriteKind::Replace, WriteContent::Binary);
        write.print("new");
        EXPECT_TRUE(write.commit()) << write.error();
    }
    EXPECT_EQ(read(path), "new");
    EXPECT_EQ(read(victim), "not to be written");
    EXPECT_TRUE(fs::is_directory(stale));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4) << "no other file is left";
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
// folder, a directory standing at the name, and a full disk (a file size
// limit of 1000 bytes).
enum class Blocker { MissingFolder, DirectoryAtTheName, FullDisk };

struct BlockedWrite {
    Blocker blocker;
    const char* reason;
};

const BlockedWrite BlockedWrites[] = {
    {Blocker::MissingFolder, "No such file or directory"},
    {Blocker::DirectoryAtTheName, "Is a directory"},
    {Blocker::FullDisk, "File too large"},
};

// Sets the blocker up for a write to path; answers the path that the message
// must name, in its quotes: the output's own, also for a full disk, where the
// temporary file that filled it is gone by the time the message is read.
std::string block(const std::string& path, Blocker blocker) {
    if (blocker == Blocker::DirectoryAtTheName) fs::create_directories(path);
    return "\"" + path + "\"";
}

void fillTheDiskFor(Blocker blocker, std::optional<FileSizeLimit>& limit) {
    if (blocker == Blocker::FullDisk) limit.emplace(1000);
}

TEST_F(FileWriteTest, AFailedWriteNamesTheFileAndTheSystemsReason) {
    for (const BlockedWrite& c : BlockedWrites) {
        fs::path folder = dir / ("case" + std::to_string(int(c.blocker)));
        fs::create_directories(folder);
        std::string path = ((c.blocker == Blocker::MissingFolder ? folder / "missing" : folder) / "out.nwt").string();
        std::string named = block(path, c.blocker);
        FileWrite write(path, WriteKind::Replace, WriteContent::Binary);
        std::string bytes(100000, 'x');  // more than a stream's buffer
        std::optional<FileSizeLimit> disk;
        fillTheDiskFor(c.blocker, disk);
        write.write(bytes.data(), bytes.size());
        EXPECT_FALSE(write.commit()) << named;
        disk.reset();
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
#ifndef _WIN32
// The replacement may be read and written by whom the earlier file let, alone
// or committed with a group; a file that a plain write would refuse this user
// (mode 444, unless root) is refused before anything is written.
TEST_F(FileWriteTest, AReplacedFileKeepsItsPermissionBits) {
    bool root = geteuid() == 0;
    for (unsigned mode : {0600u, 0640u, 0444u}) {
        std::string name = std::to_string(mode);
        std::string alone = file(name + "-alone", "old"), grouped = file(name + "-grouped", "old");
        for (const std::string& path : {alone, grouped}) fs::permissions(path, fs::perms(mode));
        FileWrite a(alone, WriteKind::Replace, WriteContent::Text);
        FileWrite g(grouped, WriteKind::Replace, WriteContent::Text);
        if (mode == 0444u && !root) {
            EXPECT_FALSE(a.isOpen());
            EXPECT_EQ(a.error(), "cannot write \"" + alone + "\": Permission denied");
            EXPECT_EQ(read(alone), "old");
            continue;
        }
        a.print("new");
        g.print("new");
        EXPECT_TRUE(a.commit()) << a.error();
        EXPECT_TRUE(platform::commitTogether({&g})) << g.error();
        for (const std::string& path : {alone, grouped}) {
            EXPECT_EQ(read(path), "new") << path;
            EXPECT_EQ(unsigned(fs::status(path).permissions()), mode) << path;
        }
    }
}
#endif

TEST_F(FileWriteTest, FilesCommittedTogetherAllTakeTheirNamesOrNoneDoes) {
    const std::vector<std::string> earlier{"struct 1\n", "data 1", "labels 1"};
    for (const BlockedWrite& c : BlockedWrites) {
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
                // Only the failing file grows past what the full disk takes.
                std::string more(5000, 'x');
                (failing == 1 ? b : d).write(more.data(), more.size());
                std::optional<FileSizeLimit> disk;
        fillTheDiskFor(c.blocker, disk);
                EXPECT_FALSE(platform::commitTogether({&a, &b, &d})) << named;
                disk.reset();
                const FileWrite& failed = failing == 1 ? b : d;
                EXPECT_NE(failed.error().find(named), std::string::npos) << failed.error();
                EXPECT_NE(failed.error().find(c.reason), std::string::npos) << failed.error();
            }
            if (c.blocker == Blocker::DirectoryAtTheName) {
                EXPECT_TRUE(fs::is_directory(paths[failing])) << "what stood there stays: " << named;
            }
            for (size_t i = 0; i < earlier.size(); i++) {
                if (i != failing) {
                    EXPECT_EQ(read(paths[i]), earlier[i]) << named << " " << i;
                }
                EXPECT_FALSE(fs::exists(paths[i] + ".old")) << paths[i];
            }
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                EXPECT_TRUE(entry.path().extension() != ".old" && entry.path().extension() != ".tmp" &&
                            entry.path().extension() != ".lock")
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

// Two runs that commit the same group at once take turns: while one holds the
// group's lock the other waits, and then commits all of its files, so the
// group is never part one run's and part the other's.
// Two files written anew, "new struct" and "new data", whose group's lock
// another run holds while it commits the same files.
struct GroupAwaitingItsTurn {
    explicit GroupAwaitingItsTurn(const std::vector<std::string>& paths)
        : a(paths[0], WriteKind::Replace, WriteContent::Text), b(paths[1], WriteKind::Replace, WriteContent::Binary) {
        platform::SystemError error;
        EXPECT_EQ(platform::tryLockFile(paths[0] + ".lock", otherRun, error), platform::LockTry::Taken);
        a.print("new struct");
        b.print("new data");
    }
    platform::FileLock otherRun;
    FileWrite a, b;
};

TEST_F(FileWriteTest, CommitsOfOneGroupTakeTurns) {
    std::vector<std::string> paths{file("Struct.txt", "old struct"), file("Data.dat", "old data")};
    GroupAwaitingItsTurn group(paths);
    bool committed = false;
    std::thread commit([&] { committed = platform::commitTogether({&group.a, &group.b}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(read(paths[0]), "old struct") << "no file takes its name while the other run commits";
    EXPECT_EQ(read(paths[1]), "old data");
    platform::releaseFileLock(group.otherRun);
    commit.join();
    EXPECT_TRUE(committed) << group.a.error();
    EXPECT_EQ(read(paths[0]), "new struct");
    EXPECT_EQ(read(paths[1]), "new data");
    EXPECT_FALSE(fs::exists(paths[0] + ".lock"));
}

// A stop raised while another run holds the group's turn ends the wait at
// once: nothing takes its name, nothing of the write is left, and the other
// run's lock stays its own.
TEST_F(FileWriteTest, AStopEndsTheWaitForAnotherRunsTurn) {
    std::vector<std::string> paths{file("Struct.txt", "old struct"), file("Data.dat", "old data")};
    GroupAwaitingItsTurn group(paths);
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    bool committed = true;
    std::thread commit([&] {
        committed = platform::commitTogether({&group.a, &group.b}, &stop);
        ended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(ended) << "the commit waits for its turn";
    stop = true;
    auto raised = std::chrono::steady_clock::now();
    while (!ended && std::chrono::steady_clock::now() - raised < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(ended) << "the stop ends the wait long before another run's turn would";
    platform::releaseFileLock(group.otherRun);  // a commit that still waits gets its turn, and the test goes on
    commit.join();
    EXPECT_FALSE(committed);
    EXPECT_EQ(group.a.error(), "cannot write \"" + paths[0] + "\": stopped while another run held \"" + paths[0] + ".lock\"");
    EXPECT_EQ(read(paths[0]), "old struct");
    EXPECT_EQ(read(paths[1]), "old data");
    for (const std::string& path : paths) EXPECT_FALSE(fs::exists(platform::temporaryFileName(path))) << path;
}

// A file of the group that is one of the names the group works under (the
// lock, another file's temporary name, the name another file's earlier file
// waits at) would be renamed over or removed by that work, and lost while the
// commit answers that all went well: refused before any file takes its name,
// and every file stays as it was.
TEST_F(FileWriteTest, AGroupFileAtAWorkingNameOfTheGroupIsRefused) {
    const std::string own = std::string(".").append(std::to_string(platform::processId()));
    const struct {
        const char* what;
        std::string workingName;  // beside the first file
    } cases[] = {{"the lock", ".lock"}, {"the first file's temporary name", own + ".tmp"},
                 {"the name the first file's earlier file waits at", own + ".old"}};
    for (const auto& c : cases) {
        fs::path folder = dir / c.what;
        fs::create_directories(folder);
        std::vector<std::string> paths{(folder / "Struct.txt").string(), (folder / "Data.dat").string(),
                                       (folder / "Labels.dat").string()};
        std::ofstream(paths[0]) << "old struct";
        std::ofstream(paths[1]) << "old data";
        const std::string working = paths[0] + c.workingName;
        fs::create_symlink(fs::path(working).filename(), paths[2]);
        {
            FileWrite a(paths[0], WriteKind::Replace, WriteContent::Text);
            FileWrite b(paths[1], WriteKind::Replace, WriteContent::Binary);
            FileWrite d(paths[2], WriteKind::Replace, WriteContent::Binary);
            for (FileWrite* write : {&a, &b, &d}) write->print("new");
            EXPECT_FALSE(platform::commitTogether({&a, &b, &d})) << c.what;
            EXPECT_EQ(d.error(), "cannot write \"" + paths[2] + "\": it is the same file as \"" + working +
                                     "\", a working file of the output \"" + paths[0] + "\"")
                << c.what;
        }
        EXPECT_EQ(read(paths[0]), "old struct") << c.what;
        EXPECT_EQ(read(paths[1]), "old data") << c.what;
        EXPECT_TRUE(fs::is_symlink(paths[2])) << c.what;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"Data.dat", "Labels.dat", "Struct.txt"})) << c.what;
    }
}

// A lock that cannot be made is a commit that cannot be had: no file takes its
// name and the first one's error says why.
TEST_F(FileWriteTest, AGroupWhoseLockCannotBeMadeCommitsNothing) {
    std::vector<std::string> paths{file("Struct.txt", "old struct"), file("Data.dat", "old data")};
    fs::create_directories(paths[0] + ".lock");
    FileWrite a(paths[0], WriteKind::Replace, WriteContent::Text);
    FileWrite b(paths[1], WriteKind::Replace, WriteContent::Binary);
    a.print("new struct");
    b.print("new data");
    EXPECT_FALSE(platform::commitTogether({&a, &b}));
    EXPECT_NE(a.error().find("cannot make the lock \"" + paths[0] + ".lock\": Is a directory"), std::string::npos)
        << a.error();
    EXPECT_EQ(read(paths[0]), "old struct");
    EXPECT_EQ(read(paths[1]), "old data");
    EXPECT_FALSE(fs::exists(platform::temporaryFileName(paths[0])));
    EXPECT_FALSE(fs::exists(platform::temporaryFileName(paths[1])));
}

// A user's own files beside a group's outputs, at the names a commit adds to
// them (PATH.old, the first name of this run's backup, FIRST.lock), are no
// backups or locks of the commit: they stay, whole, whether the group takes
// its names or fails to.
TEST_F(FileWriteTest, AUsersFilesBesideAGroupStayAsTheyAre) {
    for (bool fails : {false, true}) {
        fs::path folder = dir / (fails ? "failing" : "committing");
        fs::create_directories(folder);
        std::vector<std::string> paths{(folder / "Struct.txt").string(), (folder / "Data.dat").string(),
                                       (folder / "Labels.dat").string()};
        for (const std::string& path : paths) std::ofstream(path) << "old " << path;
        if (fails) fs::create_directories(paths[2] + ".new");
        std::vector<std::string> mine;
        for (const std::string& path : paths) {
            std::string ownTemporary = platform::temporaryFileName(path);
            mine.push_back(path + ".old");
            mine.push_back(ownTemporary.substr(0, ownTemporary.size() - 4) + ".old");
        }
        mine.push_back(paths[0] + ".lock");
        for (const std::string& path : mine) std::ofstream(path) << "mine";
        {
            FileWrite a(paths[0], WriteKind::Replace, WriteContent::Text);
            FileWrite b(paths[1], WriteKind::Replace, WriteContent::Binary);
            FileWrite d(fails ? paths[2] + ".new" : paths[2], WriteKind::Replace, WriteContent::Binary);
            for (FileWrite* write : {&a, &b, &d}) write->print("new");
            EXPECT_EQ(platform::commitTogether({&a, &b, &d}), !fails) << a.error() << b.error() << d.error();
        }
        for (size_t i = 0; i + 1 < paths.size(); i++) EXPECT_EQ(read(paths[i]), fails ? "old " + paths[i] : "new");
        for (const std::string& path : mine) EXPECT_EQ(read(path), "mine") << path;
        size_t files = 0;
        for (auto entry = fs::directory_iterator(folder); entry != fs::directory_iterator(); ++entry) files++;
        EXPECT_EQ(files, paths.size() + mine.size() + (fails ? 1 : 0)) << "nothing else is left";
    }
}

}  // namespace
