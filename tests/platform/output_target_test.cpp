// Replacing writes of outputs that are not plain files: a symbolic link has
// the file it leads to replaced and stays a link, a device or a FIFO is
// written in place and stays what it is, a socket or a block device is
// refused, and the names a write adds beside a long output name fit wherever
// that name fits.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_write.h"
#include "platform/platform.h"
#include "tests/scratch_dir.h"

namespace fs = std::filesystem;
using platform::FileWrite;
using platform::WriteContent;
using platform::WriteKind;

namespace {

class OutputTargetTest : public ScratchDirFixture {
protected:
    OutputTargetTest() : ScratchDirFixture("output-target-") {}

    // The .tmp, .old and .lock files left anywhere under the scratch folder.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
            std::string extension = entry.path().extension().string();
            if (extension == ".tmp" || extension == ".old" || extension == ".lock") found.push_back(entry.path());
        }
        return found;
    }

    // A character device made in the scratch folder where the test may make
    // one (as root), so that a write that replaced it would replace nothing of
    // the system's; the system's own device otherwise.
    std::string characterDevice(const char* name, unsigned minor) {
        std::string path = (dir / name).string();
        if (geteuid() == 0 && mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return path;
        return std::string("/dev/") + name;
    }
};

bool writeWhole(const std::string& path, const std::string& text) {
    FileWrite write(path, WriteKind::Replace, WriteContent::Text);
    write.print("%s", text.c_str());
    return write.commit();
}

TEST_F(OutputTargetTest, AnOutputThatIsALinkHasTheFileItLeadsToReplaced) {
    fs::create_directories(dir / "other");
    struct Case {
        const char* what;
        std::string link;
        std::string file;  // where the chain ends
    };
    std::string real = file("real.epd", "old\n");
    fs::create_symlink("real.epd", dir / "link.epd");
    std::string chained = file("chained.epd", "old\n");
    fs::create_symlink(chained, dir / "middle.epd");
    fs::create_symlink("middle.epd", dir / "chain.epd");
    // A relative link is read from its own folder, not from the current one.
    std::string back = file("back.epd", "old\n");
    fs::create_symlink("../back.epd", dir / "other" / "up.epd");
    fs::create_symlink("other/up.epd", dir / "into.epd");
    const Case cases[] = {
        {"a link", (dir / "link.epd").string(), real},
        {"a chain of links", (dir / "chain.epd").string(), chained},
        {"links between folders", (dir / "into.epd").string(), back},
        {"a link to a file not there yet", (dir / "dangling.epd").string(), (dir / "other" / "new.epd").string()},
    };
    fs::create_symlink("other/new.epd", dir / "dangling.epd");
    for (const Case& c : cases) {
        EXPECT_TRUE(writeWhole(c.link, "new\n")) << c.what;
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.what << ": the link stays a link";
        EXPECT_EQ(read(c.file), "new\n") << c.what;
        {
            // Never committed, as on an interrupt: the file the link leads to stays.
            FileWrite undone(c.link, WriteKind::Replace, WriteContent::Text);
            undone.print("half");
        }
        EXPECT_EQ(read(c.file), "new\n") << c.what;
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.what;
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    std::string loop = (dir / "loop1").string();
    FileWrite looped(loop, WriteKind::Replace, WriteContent::Text);
    EXPECT_FALSE(looped.isOpen());
    EXPECT_EQ(looped.error(), "cannot write \"" + loop + "\": Too many levels of symbolic links");
    EXPECT_TRUE(fs::is_symlink(loop));
}

// Written as a redirection writes them: no temporary file, nothing renamed,
// and nothing removed when the write fails or is never committed.
TEST_F(OutputTargetTest, DevicesAndPipesAreWrittenInPlace) {
    std::string null = characterDevice("null", 3);
    EXPECT_TRUE(writeWhole(null, "positions\n"));
    {
        FileWrite undone(null, WriteKind::Replace, WriteContent::Text);
        undone.print("half");
    }
    EXPECT_TRUE(fs::is_character_file(null));

    std::string full = characterDevice("full", 7);
    {
        FileWrite write(full, WriteKind::Replace, WriteContent::Binary);
        std::string bytes(100000, 'x');  // more than a stream's buffer
        write.write(bytes.data(), bytes.size());
        EXPECT_FALSE(write.commit());
        EXPECT_EQ(write.error(), "cannot write \"" + full + "\": No space left on device");
    }
    EXPECT_TRUE(fs::is_character_file(full));

    std::string fifo = (dir / "pipe.epd").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    // The reader is there before the write opens the pipe, which would
    // otherwise wait for one; the text fits in the pipe's buffer.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(writeWhole(fifo, "through the pipe\n"));
    {
        FileWrite undone(fifo, WriteKind::Replace, WriteContent::Text);
        undone.print("half\n");
    }
    char buffer[256];
    ssize_t got = ::read(reader, buffer, sizeof buffer);
    close(reader);
    EXPECT_EQ(std::string(buffer, got > 0 ? size_t(got) : 0).rfind("through the pipe\n", 0), 0u);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(OutputTargetTest, OtherKindsOfFileAreRefusedByName) {
    std::string socketPath = (dir / "socket.epd").string();
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    struct Case {
        std::string path;
        const char* reason;
    };
    std::vector<Case> cases{{socketPath, "it is a socket"}};
    std::string block = (dir / "block.epd").string();
    if (geteuid() == 0 && mknod(block.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0)
        cases.push_back({block, "it is a block device"});
    for (const Case& c : cases) {
        FileWrite write(c.path, WriteKind::Replace, WriteContent::Text);
        EXPECT_FALSE(write.isOpen()) << c.path;
        EXPECT_FALSE(write.commit()) << c.path;
        EXPECT_EQ(write.error(), "cannot write \"" + c.path + "\": " + c.reason);
        EXPECT_FALSE(fs::is_regular_file(c.path)) << c.path;
        EXPECT_TRUE(fs::exists(fs::symlink_status(c.path))) << c.path;
    }
    close(listener);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Names up to the folder's limit, of one-byte and of two-byte characters:
// the temporary name gives up the end of the output's name, by whole
// characters, rather than grow past the limit that the output's name keeps. Two such outputs of one run
// whose names differ only at the end still have temporary files of their own.
TEST_F(OutputTargetTest, TemporaryNamesFitWhereverTheOutputsNameFits) {
    size_t limit = size_t(pathconf(dir.c_str(), _PC_NAME_MAX));
    ASSERT_GT(limit, 40u);
    std::string twoByte;
    while (twoByte.size() + 2 + 5 <= limit) twoByte += "\xc3\xa9";  // é
    // Names one byte apart: one of them would be cut inside a character.
    std::vector<std::string> names{std::string(limit - 4, 'a') + ".epd", std::string(250 - 4, 'b') + ".epd",
                                   twoByte + ".epd", "x" + twoByte + ".epd"};
    for (const std::string& name : names) {
        std::string path = (dir / name).string();
        std::string temporary = fs::path(platform::temporaryFileName(path)).filename().string();
        EXPECT_LE(temporary.size(), limit) << temporary;
        std::string kept = temporary.substr(0, temporary.find('.'));
        EXPECT_EQ(name.compare(0, kept.size(), kept), 0) << temporary;
        EXPECT_EQ(std::count(kept.begin(), kept.end(), '\xc3'), std::count(kept.begin(), kept.end(), '\xa9'))
            << "cut between the bytes of a character: " << temporary;
        EXPECT_TRUE(writeWhole(path, name)) << name.size();
        EXPECT_EQ(read(path), name);
    }

    std::string first = (dir / (std::string(limit - 5, 'c') + "1.epd")).string();
    std::string second = (dir / (std::string(limit - 5, 'c') + "2.epd")).string();
    FileWrite a(first, WriteKind::Replace, WriteContent::Text);
    FileWrite b(second, WriteKind::Replace, WriteContent::Text);
    a.print("first");
    b.print("second");
    EXPECT_TRUE(a.commit()) << a.error();
    EXPECT_TRUE(b.commit()) << b.error();
    EXPECT_EQ(read(first), "first");
    EXPECT_EQ(read(second), "second");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A group follows the same rules for each of its files. The lock that makes
// two runs take turns is named after the file the first output's link leads
// to, so that runs naming it by the link and by the file take turns too.
TEST_F(OutputTargetTest, AGroupFollowsTheLinksOfItsFiles) {
    std::string real = file("Struct.txt", "old struct");
    std::string link = (dir / "link.txt").string();
    fs::create_symlink("Struct.txt", link);
    std::string data = file("Data.dat", "old data");
    platform::FileLock otherRun;
    platform::SystemError error;
    ASSERT_EQ(platform::tryLockFile(real + ".lock", otherRun, error), platform::LockTry::Taken);
    FileWrite a(link, WriteKind::Replace, WriteContent::Text);
    FileWrite b(data, WriteKind::Replace, WriteContent::Binary);
    a.print("new struct");
    b.print("new data");
    bool committed = false;
    std::thread commit([&] { committed = platform::commitTogether({&a, &b}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(read(real), "old struct") << "no file takes its name while the other run commits";
    EXPECT_EQ(read(data), "old data");
    platform::releaseFileLock(otherRun);
    commit.join();
    EXPECT_TRUE(committed) << a.error();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(real), "new struct");
    EXPECT_EQ(read(data), "new data");

    std::string null = characterDevice("null", 3);
    FileWrite device(null, WriteKind::Replace, WriteContent::Binary);
    FileWrite plain(data, WriteKind::Replace, WriteContent::Binary);
    device.print("to the device");
    plain.print("newer data");
    EXPECT_TRUE(platform::commitTogether({&device, &plain})) << device.error() << plain.error();
    EXPECT_TRUE(fs::is_character_file(null));
    EXPECT_EQ(read(data), "newer data");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Long names that begin alike wait beside each other while their group takes
// its names; when a later file cannot take its name, each gets its own
// earlier file back.
TEST_F(OutputTargetTest, AFailedGroupOfLongNamesGetsEachEarlierFileBack) {
    size_t limit = size_t(pathconf(dir.c_str(), _PC_NAME_MAX));
    std::string first = file(std::string(limit - 1, 'd') + "1", "earlier 1");
    std::string second = file(std::string(limit - 1, 'd') + "2", "earlier 2");
    std::string blocked = (dir / "blocked.dat").string();
    fs::create_directories(blocked);
    {
        FileWrite a(first, WriteKind::Replace, WriteContent::Binary);
        FileWrite b(second, WriteKind::Replace, WriteContent::Binary);
        FileWrite c(blocked, WriteKind::Replace, WriteContent::Binary);
        for (FileWrite* write : {&a, &b, &c}) write->print("new");
        EXPECT_FALSE(platform::commitTogether({&a, &b, &c}));
        EXPECT_NE(c.error().find("Is a directory"), std::string::npos) << c.error();
    }
    EXPECT_EQ(read(first), "earlier 1");
    EXPECT_EQ(read(second), "earlier 2");
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Members of a group that are one file, through a link, a link to a file not
// there yet, a hard link or two links to one file elsewhere, would each take
// the other's earlier file for its own: the group is refused before any file
// takes its name, the later member naming both, and every file stays as it was.
TEST_F(OutputTargetTest, AGroupWhoseFilesAreOneFileIsRefused) {
    enum class Join { Link, LinkToAFileNotThereYet, HardLink, BothLinksElsewhere };
    const struct {
        Join join;
        const char* what;
    } cases[] = {{Join::Link, "a link to another member"},
                 {Join::LinkToAFileNotThereYet, "a link to another member not there yet"},
                 {Join::HardLink, "a hard link of another member"},
                 {Join::BothLinksElsewhere, "two links to one file elsewhere, a folder at the third name"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path folder = dir / ("case" + std::to_string(int(c.join)));
        fs::create_directories(folder);
        std::string structFile = (folder / "Struct.txt").string(), data = (folder / "Data.dat").string(),
                    labels = (folder / "Labels.dat").string(), outside = (dir / "outside.txt").string();
        std::ofstream(structFile) << "old struct";
        if (c.join != Join::LinkToAFileNotThereYet) std::ofstream(data) << "old data";
        std::string later = labels, earlier = data;
        switch (c.join) {
        case Join::Link:
        case Join::LinkToAFileNotThereYet: fs::create_symlink("Data.dat", labels); break;
        case Join::HardLink: fs::create_hard_link(data, labels); break;
        case Join::BothLinksElsewhere:
            std::ofstream(outside) << "outside";
            fs::remove(structFile);
            fs::remove(data);
            fs::create_symlink(outside, structFile);
            fs::create_symlink(outside, data);
            fs::create_directories(labels);
            later = data;
            earlier = structFile;
            break;
        }
        {
            FileWrite a(structFile, WriteKind::Replace, WriteContent::Text);
            FileWrite b(data, WriteKind::Replace, WriteContent::Binary);
            FileWrite d(labels, WriteKind::Replace, WriteContent::Binary);
            a.print("new struct");
            b.print("new data");
            d.print("new labels");
            EXPECT_FALSE(platform::commitTogether({&a, &b, &d}));
            const FileWrite& refused = later == labels ? d : b;
            EXPECT_EQ(refused.error(),
                      "cannot write \"" + later + "\": it is the same file as the output \"" + earlier + "\"");
        }
        switch (c.join) {
        case Join::Link:
        case Join::HardLink:
            EXPECT_EQ(read(structFile), "old struct");
            EXPECT_EQ(read(data), "old data");
            EXPECT_TRUE(c.join == Join::HardLink ? fs::equivalent(data, labels) : fs::is_symlink(labels));
            break;
        case Join::LinkToAFileNotThereYet:
            EXPECT_EQ(read(structFile), "old struct");
            EXPECT_FALSE(fs::exists(data));
            EXPECT_TRUE(fs::is_symlink(labels));
            break;
        case Join::BothLinksElsewhere:
            EXPECT_EQ(read(outside), "outside");
            EXPECT_TRUE(fs::is_symlink(structFile) && fs::is_symlink(data));
            EXPECT_TRUE(fs::is_directory(labels));
            fs::remove(outside);
            break;
        }
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

// An output name longer than the folder takes is named as the user gave it,
// not by the temporary name made from it.
TEST_F(OutputTargetTest, ANameTooLongForItsFolderIsNamedAsGiven) {
    size_t limit = size_t(pathconf(dir.c_str(), _PC_NAME_MAX));
    std::string path = (dir / std::string(limit + 1, 'n')).string();
    FileWrite write(path, WriteKind::Replace, WriteContent::Text);
    write.print("x");
    EXPECT_FALSE(write.commit());
    EXPECT_EQ(write.error(), "cannot write \"" + path + "\": File name too long");
}

}  // namespace
