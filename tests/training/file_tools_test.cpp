#include "training/file_tools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "chess/program_directory.h"
#include "tests/scratch_dir.h"
#ifndef _WIN32
#include "tests/training/batch_script_lock.h"
#endif

namespace fs = std::filesystem;

namespace {

class FileToolsTest : public ScratchDirFixture {
protected:
    FileToolsTest() : ScratchDirFixture("file-tools-") {}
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
    EXPECT_EQ(concatenateFiles({}, out).appended, 0);
    EXPECT_FALSE(fileExists(out)) << "an empty list makes no empty output";

    std::string one = file("1.pgn", "one\n"), two = file("2.pgn", "two\n");
    std::string missing = (dir / "missing.pgn").string();
    EXPECT_EQ(concatenateFiles({one, missing, two}, out).appended, 2);
    EXPECT_EQ(read(out), "one\ntwo\n");
    EXPECT_FALSE(fileExists(one));
    EXPECT_FALSE(fileExists(two));
    EXPECT_EQ(concatenateFiles({one, two}, out).appended, 0) << "a second call appends nothing more";
    EXPECT_EQ(read(out), "one\ntwo\n");

    std::string kept = file("3.pgn", "three\n");
    std::string unopened = (dir / "no-such-dir" / "out").string();
    JoinedFiles joined = concatenateFiles({kept}, unopened);
    EXPECT_EQ(joined.appended, 0);
    EXPECT_TRUE(fileExists(kept)) << "an output that does not open touches no input";
    ASSERT_EQ(joined.problems.size(), 1u);
    EXPECT_EQ(joined.problems[0], "no file is appended to " + unopened + ": cannot write \"" + unopened +
                                      "\": No such file or directory");
}

#ifndef _WIN32
TEST_F(FileToolsTest, ABatchRunRunsInTheDirectoryAndWaits) {
    BatchScriptLock lock;
    fs::path work = dir / "work dir";
    fs::create_directories(work);
    // The command writes where it runs and takes a moment: the call must wait.
    BatchRun run = runBatchCommand("sleep 0.2; pwd > here.txt; exit 3", work.string());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(read((work / "here.txt").string()), fs::canonical(work).string() + "\n");
    std::string script = read(batchFilePath());
    EXPECT_EQ(script, "cd \"" + work.string() + "\" || exit 1\nsleep 0.2; pwd > here.txt; exit 3");

    EXPECT_EQ(runBatchCommand("true", "").status, 0);
    EXPECT_EQ(read(batchFilePath()), "\ntrue") << "no directory: no cd line";

    // A directory that is not there runs nothing rather than running the
    // command wherever the script happens to be.
    run = runBatchCommand("touch ran", (dir / "missing").string());
    EXPECT_NE(run.status, 0);
    EXPECT_FALSE(fileExists((dir / "ran").string()));
    EXPECT_FALSE(fileExists((programDirectory() + "/ran")));
    ASSERT_FALSE(run.errorTail.empty());
    EXPECT_NE(run.errorTail.back().find("missing"), std::string::npos) << "the shell's own complaint";
}

// Quotes, apostrophes and the shell's other characters in a folder's name
// are quoted, not refused; what cannot be quoted is refused with the reason.
TEST_F(FileToolsTest, ABatchRunTakesAFolderOfAnyNameItCanQuote) {
    BatchScriptLock lock;
    fs::path work = dir / "o'brien \";touch pwned;\" $(touch pwned) `touch pwned`";
    fs::create_directories(work);
    EXPECT_EQ(runBatchCommand("pwd > here.txt", work.string()).status, 0);
    EXPECT_EQ(read((work / "here.txt").string()), fs::canonical(work).string() + "\n");
    EXPECT_FALSE(fileExists((dir / "pwned").string()));
    EXPECT_FALSE(fileExists((work / "pwned").string()));

    BatchRun refused = runBatchCommand("touch ran", std::string("a\0b", 3));
    EXPECT_EQ(refused.status, -1);
    EXPECT_NE(refused.problem.find("cannot stand in a command: it holds a NUL character"), std::string::npos)
        << refused.problem;
}

// The log gets the end of a failed command's error output: its last ten
// lines, whether they end in a line feed or a carriage return.
TEST_F(FileToolsTest, ABatchRunKeepsTheLastLinesOfItsErrorOutput) {
    BatchScriptLock lock;
    BatchRun run = runBatchCommand(
        "echo to the terminal; i=1; while [ $i -le 15 ]; do echo \"error $i\" >&2; i=$((i+1)); done;"
        " printf 'progress 1\\rprogress 2\\r\\n  \\n' >&2; exit 2",
        "");
    EXPECT_EQ(run.status, 2);
    std::vector<std::string> expected;
    for (int i = 8; i <= 15; i++) expected.push_back("error " + std::to_string(i));
    expected.push_back("progress 1");
    expected.push_back("progress 2");
    EXPECT_EQ(run.errorTail, expected);

    EXPECT_EQ(runBatchCommand("true", "").errorTail, std::vector<std::string>{}) << "no earlier run's output";
    // Only the end of a long output is read, and its cut first line left out.
    run = runBatchCommand("i=1; while [ $i -le 3000 ]; do echo \"a long line of output $i\" >&2; i=$((i+1)); done",
                          "");
    ASSERT_EQ(run.errorTail.size(), 10u);
    EXPECT_EQ(run.errorTail.back(), "a long line of output 3000");
}
#endif

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// One pass gives every count a list is sized by: lines (a last one without
// its line break, one longer than any line buffer and one with a zero byte in
// it count once each), games as runs of tag lines of any tags, Result tags
// anywhere, and lines that start with a FEN tag.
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
        // Every line end counts, and a byte-order mark hides no tag.
        {"lone CR", "a\rb\rc", {true, 3, 0, 0, 0}},
        {"CR LF", "a\r\nb\r\n\r\n", {true, 3, 0, 0, 0}},
        {"games with lone CR", replaceAll(games, "\n", "\r"), {true, 12, 2, 3, 1}},
        {"games after a mark", "\xEF\xBB\xBF" + games, {true, 12, 2, 3, 1}},
        // A game opens with a tag of any name, indented or not.
        {"games of other tags",
         "[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n[SetUp \"1\"]\n\n1. Kb1 *\n[Variant \"Antichess\"]\n\n1. e3 *\n"
         "  [ WhiteFideId \"1\"]\n\n1. e4 *\n",
         {true, 10, 3, 0, 1}},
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

// The games that lists of training positions are sized by are the games that
// the reader reads: with tags of any names, or without tags.
TEST_F(FileToolsTest, PgnGamesAreCountedAsTheyAreRead) {
    const std::pair<std::string, int64_t> cases[] = {
        {"", 0},
        {"[Event \"a\"]\n\n1. e4 1-0\n\n1. d4 0-1\n", 2},
        {"1. e4 e5 1-0\n\n1. d4 d5 0-1\n\n1. c4 *\n", 3},
        {"[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n1. Kb1 *\n[Variant \"Antichess\"]\n\n1. e3 *\n", 2},
        {"{a comment only}\n", 0},
    };
    for (const auto& [text, games] : cases) EXPECT_EQ(countPgnGames(file("games.pgn", text)), games) << text;
    EXPECT_EQ(countPgnGames((dir / "missing").string()), 0);
}

}  // namespace
