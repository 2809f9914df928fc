// Opening data files: only a regular file opens, an empty one with its fault,
// and a FIFO or a device in the file's place is refused at once instead of
// holding the caller.
#include "platform/data_file_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "tests/scratch_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using platform::DataFileCheck;
using platform::DataFileState;

namespace {

class DataFileOpen : public ScratchDirFixture {
protected:
    DataFileOpen() : ScratchDirFixture("data-file-") {}
};

struct Opened {
    bool open = false;
    DataFileCheck check;
};

// The open runs aside, so that one that waits fails the test instead of
// holding it; a writer opened on the FIFO then lets it go.
Opened openAside(const std::string& path) {
    auto opening = std::async(std::launch::async, [path] {
        Opened result;
        std::FILE* file = platform::openDataFile(path, result.check);
        result.open = file != nullptr;
        if (file) std::fclose(file);
        return result;
    });
    if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << path << ": the open waits";
#ifndef _WIN32
        int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
#endif
    }
    return opening.get();
}

TEST_F(DataFileOpen, OnlyRegularFilesOpen) {
    struct Case {
        const char* what;
        std::string path;
        bool open;
        DataFileState state;
        uint64_t size;
        std::string problem;
    };
    const std::string regular = file("regular", "abcdefghij"), empty = file("empty", "");
    const std::string missing = (dir / "missing").string(), directory = (dir / "directory").string();
    fs::create_directory(directory);
    std::vector<Case> cases = {
        {"regular", regular, true, DataFileState::Readable, 10, ""},
        {"empty", empty, true, DataFileState::Unreadable, 0, empty + " is empty"},
        {"missing", missing, false, DataFileState::Missing, 0, ""},
        {"directory", directory, false, DataFileState::NotRegular, 0, directory + " is a directory"},
    };
#ifndef _WIN32
    const std::string fifo = (dir / "fifo").string(), device = (dir / "device").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", device);
    cases.push_back({"FIFO", fifo, false, DataFileState::NotRegular, 0, fifo + " is not a regular file"});
    cases.push_back({"device", device, false, DataFileState::NotRegular, 0, device + " is not a regular file"});
#endif
    for (const Case& c : cases) {
        Opened opened = openAside(c.path);
        EXPECT_EQ(opened.open, c.open) << c.what;
        EXPECT_EQ(opened.check.state, c.state) << c.what;
        EXPECT_EQ(opened.check.size, c.size) << c.what;
        EXPECT_EQ(opened.check.problem, c.problem) << c.what;
        EXPECT_EQ(platform::checkDataFile(c.path).problem, c.problem) << c.what;
    }
}

}  // namespace
