#include "training/file_tools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chess/program_directory.h"
#ifndef _WIN32
#include "tests/training/batch_script_lock.h"
#endif

namespace fs = std::filesystem;

namespace {

class FileToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("TEST_TMPDIR");
        dir = fs::path(base ? base : "/tmp") / ("file-tools-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string file(const std::string& name, const std::string& text) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};

TEST_F(FileToolsTest, ExistenceAndFreshness) {
    std::string a = file("a.txt", "a"), b = file("b.txt", "b");
    std::string missing = (dir / "missing").string();
    EXPECT_TRUE(fileExists(a));
    EXPECT_TRUE(fileExists(dir.string()));
    EXPECT_FALSE(fileExists(missing));
    EXPECT_FALSE(fileExists((dir / "missing" / "below").string()));

    auto now = fs::file_time_type::clock::now();
    fs::last_write_time(a, now);
    fs::last_write_time(b, now);
    EXPECT_FALSE(isFileNewer(a, b)) << "equal times";
    fs::last_write_time(a, now + std::chrono::seconds(1));
    EXPECT_TRUE(isFileNewer(a, b));
    EXPECT_FALSE(isFileNewer(b, a));
    EXPECT_TRUE(isFileNewer(a, missing));
    EXPECT_FALSE(isFileNewer(missing, a));
    EXPECT_FALSE(isFileNewer(missing, missing));
}

TEST_F(FileToolsTest, CopyReplacesOnlyWhenTheSourceExists) {
    std::string from = file("from", "new"), to = file("to", "old");
    copyFileIfExists((dir / "missing").string(), to);
    EXPECT_EQ(read(to), "old");
    copyFileIfExists(from, to);
    EXPECT_EQ(read(to), "new");
}

TEST_F(FileToolsTest, JoiningConsumesOnlyThePartsItAppended) {
    std::string out = (dir / "all.pgn").string();
    EXPECT_EQ(concatenateFiles({}, out), 0);
    EXPECT_TRUE(fileExists(out)) << "an empty list still creates the output";
    EXPECT_EQ(read(out), "");

    std::string one = file("1.pgn", "one\n"), two = file("2.pgn", "two\n");
    std::string missing = (dir / "missing.pgn").string();
    EXPECT_EQ(concatenateFiles({one, missing, two}, out), 2);
    EXPECT_EQ(read(out), "one\ntwo\n");
    EXPECT_FALSE(fileExists(one));
    EXPECT_FALSE(fileExists(two));
    EXPECT_EQ(concatenateFiles({one, two}, out), 0) << "a second call appends nothing more";
    EXPECT_EQ(read(out), "one\ntwo\n");

    std::string kept = file("3.pgn", "three\n");
    EXPECT_EQ(concatenateFiles({kept}, (dir / "no-such-dir" / "out").string()), 0);
    EXPECT_TRUE(fileExists(kept)) << "an output that does not open touches no input";
}

TEST_F(FileToolsTest, CommandTextThatWouldChangeTheCommandIsRefused) {
    for (const char* bad : {"a\"b", "a'b", "a\nb", "a\rb", "a&b", "a|b", "a;b", "a>b", "a<b", "a`b", "a$b", "a%b", "a^b"})
        EXPECT_FALSE(isSafeCommandText(bad)) << bad;
    for (const char* good : {"", "Training/General", "C:\\Velkin Chess\\Training", "Hert500.pgn", "0/0:15+0.15"})
        EXPECT_TRUE(isSafeCommandText(good)) << good;
    EXPECT_EQ(quotedArgument("a b"), "\"a b\"");
}

#ifndef _WIN32
TEST_F(FileToolsTest, ABatchRunRunsInTheDirectoryAndWaits) {
    BatchScriptLock lock;
    fs::path work = dir / "work dir";
    fs::create_directories(work);
    // The command writes where it runs and takes a moment: the call must wait.
    int status = runBatchCommand("sleep 0.2; pwd > here.txt; exit 3", work.string());
    EXPECT_EQ(status, 3);
    EXPECT_EQ(read((work / "here.txt").string()), fs::canonical(work).string() + "\n");
    std::string script = read(batchFilePath());
    EXPECT_EQ(script, "cd \"" + work.string() + "\" || exit 1\nsleep 0.2; pwd > here.txt; exit 3");

    EXPECT_EQ(runBatchCommand("true", ""), 0);
    EXPECT_EQ(read(batchFilePath()), "\ntrue") << "no directory: no cd line";

    // A directory that is not there runs nothing rather than running the
    // command wherever the script happens to be.
    EXPECT_NE(runBatchCommand("touch ran", (dir / "missing").string()), 0);
    EXPECT_FALSE(fileExists((dir / "ran").string()));
    EXPECT_FALSE(fileExists((programDirectory() + "/ran")));

    EXPECT_EQ(runBatchCommand("touch ran", (dir / "x\";touch pwned;\"").string()), -1);
    EXPECT_FALSE(fileExists((dir / "pwned").string()));
}
#endif

// One pass gives every count a list is sized by: lines (a last one without
// its line break, one longer than any line buffer and one with a zero byte in
// it count once each), games as runs of tag lines, Result tags anywhere, and
// lines that start with a FEN tag.
TEST_F(FileToolsTest, OneCountOfLinesGamesResultsAndFenTags) {
    const std::string games = "[Event \"a\"]\n[Result \"1-0\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n1. e4 1-0\n\n"
                              "[Event \"b\"]\n[Round \"2\"]\n[Result \"*\"]\n\n*\n"
                              "{ [Result in a comment } [FEN \"not at a line start\"]";
    const struct {
        const char* name;
        std::string text;
        TextFileCounts expected;
    } cases[] = {
        {"empty", "", {true, 0, 0, 0, 0}},
        {"lines", "a\nb\nc", {true, 3, 0, 0, 0}},
        {"long and zero", std::string(10000, 'x') + "\n" + std::string("a\0b\n", 4) + "c\n", {true, 3, 0, 0, 0}},
        {"games", games, {true, 12, 2, 3, 1}},
    };
    for (const auto& c : cases) {
        TextFileCounts counts = countTextFile(file("counted", c.text));
        EXPECT_TRUE(counts.opened) << c.name;
        EXPECT_EQ(counts.lines, c.expected.lines) << c.name;
        EXPECT_EQ(counts.tagSections, c.expected.tagSections) << c.name;
        EXPECT_EQ(counts.resultTags, c.expected.resultTags) << c.name;
        EXPECT_EQ(counts.fenTags, c.expected.fenTags) << c.name;
    }
    EXPECT_FALSE(countTextFile((dir / "missing").string()).opened);
    EXPECT_EQ(countTextFile((dir / "missing").string()).lines, 0);
}

}  // namespace
