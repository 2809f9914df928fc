#include "training/scoring_jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/zobrist.h"
#include "engine/settings.h"
#include "platform/file_write.h"
#include "search/search_fixture.h"
#include "tablebase/tablebase_registry.h"
#include "training/training_log.h"
#include "scoring_test_support.h"

namespace fs = std::filesystem;
using namespace trainingtest;

namespace {

struct ScoredLine {
    std::string fen;
    float label;
};

ScoredLine parseScoredLine(const std::string& line) {
    size_t quote = line.find(" \"");
    EXPECT_NE(quote, std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 2), "\";") << line;
    return {line.substr(0, quote), std::stof(line.substr(quote + 2))};
}

// Positions of random games from the start, each with a game result; with
// several per game they follow one another, so that what one search leaves
// behind would help the next.
std::string randomGamePositions(int count, unsigned seed, int perGame = 1) {
    std::mt19937 random(seed);
    const char* results[] = {"1-0", "0-1", "1/2-1/2"};
    std::string text;
    for (int n = 0; n < count;) {
        Position pos = searchPosition(StartFen);
        int plies = 8 + int(random() % 40);
        for (int ply = 0; ply < plies + perGame && n < count; ply++) {
            MoveList moves;
            generateLegalMoves(pos, moves);
            if (moves.count == 0) break;
            makeMove(pos, moves.moves[random() % unsigned(moves.count)]);
            if (ply >= plies) text += fenOf(pos) + " c9 \"" + results[n++ % 3] + "\";\n";
        }
    }
    return text;
}

class ScoringJobs : public ::testing::Test {
protected:
    void SetUp() override {
        initSearchOnce();
        dir = scratchDirectory("scoring");
        set.inputDir = dir.string() + "/";
        set.outputDir = dir.string() + "/";
        set.inputFiles = {"in.epd"};
        set.outputName = "out.epd";
        set.force = 1;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<ScoredLine> score(const std::string& input, int threads) {
        writeText(dir / "in.epd", input);
        fs::remove(dir / "out.epd");
        scorePositionSet(set, threads);
        std::vector<ScoredLine> lines;
        for (const std::string& line : readLines(dir / "out.epd")) lines.push_back(parseScoredLine(line));
        return lines;
    }

    fs::path dir;
    PositionSetSettings set;
    ShownTexts shown;
};

TEST_F(ScoringJobs, ConcurrentJobsGiveTheLabelsOfOne) {
    set.depth = 6;
    set.resultWeight = 0.3f;
    std::string input = randomGamePositions(40, 7, 8);
    score(input, 1);
    std::string one = readText(dir / "out.epd");
    std::vector<ScoredLine> lines = score(input, 8);
    EXPECT_EQ(one, readText(dir / "out.epd"));
    ASSERT_EQ(lines.size(), 40u);
    for (const ScoredLine& line : lines) {
        EXPECT_GE(line.label, 0.0f) << line.fen;
        EXPECT_LE(line.label, 1.0f) << line.fen;
    }
}

// The records of a loaded file share the castling record that the last line
// read leaves behind. Here it names a rook on the king's own file, so that a
// position searched with it would castle with its king and lose it: the label
// of a position must not depend on which line comes last.
TEST_F(ScoringJobs, LabelDoesNotDependOnTheLineReadLast) {
    set.depth = 4;
    const std::string castlingPositions =
        "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1 c9 \"1/2-1/2\";\n"
        "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R b KQkq - 0 1 c9 \"1/2-1/2\";\n";
    std::vector<ScoredLine> alone = score(castlingPositions, 1);
    ASSERT_EQ(alone.size(), 2u);
    const char* lastLines[] = {
        "3kr3/8/8/8/8/8/8/3KR3 w - - 0 1 c9 \"1/2-1/2\";\n",  // king-side rooks on the e-file
        "4rk2/8/8/8/8/8/8/4RK2 w - - 0 1 c9 \"1/2-1/2\";\n",  // queen-side rooks on the e-file
    };
    for (const char* last : lastLines) {
        std::vector<ScoredLine> lines = score(castlingPositions + last, 1);
        ASSERT_EQ(lines.size(), 3u) << last;
        for (size_t i = 0; i < alone.size(); i++) {
            EXPECT_EQ(lines[i].fen, alone[i].fen) << last;
            EXPECT_EQ(lines[i].label, alone[i].label) << alone[i].fen << " before " << last;
        }
    }
}

// Labels of the simplest endings come from the test tables' results.
TEST_F(ScoringJobs, TablebaseLabelsEqualTheTablesResult) {
    initTablebases(std::string(VELKIN_TESTDATA) + "/syzygy");
    set.depth = 2;
    set.resultWeight = 0;
    // Wins and losses score by the tables' distance; draws are searched, and
    // the search's draw scores of -1 to 2 leave them within 0.005 of 0.5.
    struct Case {
        const char* fen;
        float label;
    } cases[] = {
        {"8/8/8/8/8/4k3/8/KQ6 w - - 0 1", 1},       // KQvK won
        {"8/8/8/8/8/4k3/8/KQ6 b - - 0 1", 1},       // KQvK lost by Black
        {"8/8/8/4k3/8/8/r7/4K3 w - - 0 1", 0},      // KvKR lost by White
        {"7k/8/8/8/8/8/8/KBN5 b - - 0 1", 1},       // KBNvK, 59 plies to zeroing
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", 1},       // KRvK
        {"8/8/8/4k3/8/8/8/KB6 w - - 0 1", 0.5f},    // KBvK drawn
        {"8/8/2n5/4k3/8/8/8/KN6 b - - 0 1", 0.5f},  // KNvKN drawn
    };
    std::string input;
    for (const Case& c : cases) input += std::string(c.fen) + ";\n";
    std::vector<ScoredLine> lines = score(input, 2);
    initTablebases("");
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); i++) {
        EXPECT_EQ(lines[i].fen, cases[i].fen);
        EXPECT_NEAR(lines[i].label, cases[i].label, cases[i].label == 0.5f ? 0.005f : 0.0f) << cases[i].fen;
    }
}

TEST_F(ScoringJobs, LabelBlendsResultAndWinProbability) {
    set.depth = 0;
    set.resultWeight = 0.2f;
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    auto thread = std::make_unique<SearchThread>();
    TranspositionTable table;
    double p = winProbability(0, searchPosition(fen), *thread, table);
    ASSERT_GT(p, 0.0);
    ASSERT_LT(p, 1.0);

    struct Case {
        const char* result;
        float loaded;
    } cases[] = {{"1/2-1/2", 0.5f}, {"1-0", 1.0f}, {"0-1", 0.0f}};
    for (const Case& c : cases) {
        std::vector<ScoredLine> lines = score(std::string(fen) + " c9 \"" + c.result + "\";\n", 1);
        ASSERT_EQ(lines.size(), 1u);
        char expected[16];
        std::snprintf(expected, sizeof expected, "%.3f", double(0.2f * c.loaded + 0.8f * float(p)));
        EXPECT_FLOAT_EQ(lines[0].label, std::stof(expected)) << c.result;
    }
}

TEST_F(ScoringJobs, MatedSideScoresAsLost) {
    set.resultWeight = 0;
    for (int depth : {0, 3}) {
        set.depth = depth;
        std::vector<ScoredLine> lines = score(
            "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3;\n"       // White mated
            "rnbqkbnr/ppppp2p/5p2/6pQ/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 3;\n",      // Black mated
            2);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].label, 0.0f) << "depth " << depth;
        EXPECT_EQ(lines[1].label, 1.0f) << "depth " << depth;
    }
}

TEST_F(ScoringJobs, RandomMovesKeepPositionsLegal) {
    set.randomMovePercent = 100;
    set.qsearchOnly = 1;
    std::string input = randomGamePositions(60, 11) +
                        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3 c9 \"0-1\";\n" +  // mated
                        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1 c9 \"1/2-1/2\";\n";                        // stalemate
    std::vector<ScoredLine> lines = score(input, 4);
    std::vector<std::string> inputs = readLines(dir / "in.epd");
    ASSERT_EQ(lines.size(), inputs.size());
    int moved = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        Position pos;
        std::string reason;
        EXPECT_TRUE(parseFen(pos, lines[i].fen, currentCastling, &reason)) << lines[i].fen << ": " << reason;
        Position before = searchPosition(inputs[i].substr(0, inputs[i].find(" c9")));
        moved += std::memcmp(before.board, pos.board, sizeof pos.board) != 0;
        float loaded = inputs[i].find("\"1-0\"") != std::string::npos   ? 1.0f
                       : inputs[i].find("\"0-1\"") != std::string::npos ? 0.0f
                                                                         : 0.5f;
        EXPECT_EQ(lines[i].label, loaded) << "labels stay as loaded without scoring";
    }
    EXPECT_GE(moved, 55) << "nearly every position gets a random move";
    // Mated and stalemated: no move to play (the full-move number is written anew).
    EXPECT_EQ(lines[60].fen.substr(0, lines[60].fen.rfind(' ')),
              "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1");
    EXPECT_EQ(lines[61].fen.substr(0, lines[61].fen.rfind(' ')), "7k/5Q2/6K1/8/8/8/8/8 b - - 0");
}

// Random moves draw from the program's one generator only when asked for, and
// then about as often as the percentage says.
TEST_F(ScoringJobs, RandomMoveShare) {
    set.qsearchOnly = 1;
    std::string input = randomGamePositions(300, 5);
    auto generatorState = [] {
        std::lock_guard<std::mutex> lock(mainRandomMutex);
        return std::vector<uint64_t>{mainRandom.a, mainRandom.b, mainRandom.c, mainRandom.d};
    };
    std::vector<uint64_t> before = generatorState();
    score(input, 2);
    EXPECT_EQ(generatorState(), before) << "no draw at 0 percent";

    set.randomMovePercent = 10;
    std::vector<ScoredLine> lines = score(input, 2);
    std::vector<std::string> inputs = readLines(dir / "in.epd");
    ASSERT_EQ(lines.size(), inputs.size());
    int moved = 0;
    for (size_t i = 0; i < lines.size(); i++)
        moved += inputs[i].substr(0, inputs[i].find(' ')) != lines[i].fen.substr(0, lines[i].fen.find(' '));
    EXPECT_GE(moved, 10);
    EXPECT_LE(moved, 60);
}

// After random moves the label is the win probability alone.
TEST_F(ScoringJobs, RandomMovesDropTheResultsShare) {
    set.randomMovePercent = 100;
    set.resultWeight = 1;
    std::string input;
    for (int i = 0; i < 10; i++) input += std::string(StartFen) + " c9 \"1-0\";\n";
    int notLoaded = 0;
    for (const ScoredLine& line : score(input, 2)) notLoaded += line.label != 1.0f;
    EXPECT_GE(notLoaded, 9);
}

TEST_F(ScoringJobs, ProgressInBatchesOfAThousand) {
    set.qsearchOnly = 1;
    std::string input;
    for (int i = 0; i < 2500; i++) input += "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1;\n";
    EXPECT_EQ(score(input, 8).size(), 2500u);
    EXPECT_TRUE(shown.anyContains("Qsearch positions 0 / 2500 (0%)..."));
    EXPECT_TRUE(shown.anyContains("Qsearch positions 1000 / 2500 (40%)..."));
    EXPECT_TRUE(shown.anyContains("Qsearch positions 2000 / 2500 (80%)..."));
    EXPECT_FALSE(shown.anyContains("Qsearch positions 2500"));

    set.qsearchOnly = 0;
    set.depth = 6;
    score("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1;\n", 1);
    EXPECT_TRUE(shown.anyContains("Score positions 0 / 1 (0%) at depth 6 ..."));
}

TEST(ScoringBatches, JobCountAndRanges) {
    struct {
        unsigned reported;
        int jobs;
    } counts[] = {{0, 1}, {1, 1}, {8, 8}, {128, 128}, {300, 128}};
    for (auto c : counts) EXPECT_EQ(scoringJobCount(c.reported), c.jobs) << c.reported;

    struct {
        int32_t begin, end;
        int count, k;
        int32_t start, stop;
    } ranges[] = {
        {0, 1000, 128, 0, 0, 8},        {0, 1000, 128, 124, 992, 1000}, {0, 1000, 128, 125, 1000, 1000},
        {0, 1000, 128, 127, 1000, 1000}, {2000, 2500, 8, 0, 2000, 2063}, {2000, 2500, 8, 7, 2441, 2500},
        {0, 3, 8, 2, 2, 3},              {0, 3, 8, 3, 3, 3},
    };
    for (auto r : ranges) {
        RecordRange got = jobRange(r.begin, r.end, r.count, r.k);
        EXPECT_EQ(got.start, r.start) << r.begin << ".." << r.end << " job " << r.k;
        EXPECT_EQ(got.end, r.stop) << r.begin << ".." << r.end << " job " << r.k;
    }
}

TEST_F(ScoringJobs, ListIsSizedToWhatTheInputsCanGive) {
    writeText(dir / "in.epd", "a\nb\nc");
    writeText(dir / "games.pgn", "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n[Result \"*\"]\n\n*\n");
    set.inputFiles = {"in.epd", "games.pgn", "gone.epd", "notes.txt"};
    set.pgnParam = 4;
    EXPECT_EQ(positionsNeeded(set), 3 + 2 * 4);
    set.pgnParam = 0;
    EXPECT_EQ(positionsNeeded(set), 3 + 2);
}

// The log says where the lines that are not positions are, numbered from 1.
TEST_F(ScoringJobs, LinesThatAreNotPositionsAreDroppedAndLocated) {
    set.qsearchOnly = 1;
    std::vector<ScoredLine> lines = score("# comment\n4k3/8/8/8/8/8/4P3/4K3 w - - 0 1;\n\nnot a position\n", 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].fen, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    EXPECT_NE(trainingLogText().find("Lines that are not positions skipped: 3 (" + set.inputDir +
                                     "in.epd: lines 1, 3, 4)\r\n"),
              std::string::npos)
        << trainingLogText();
}

// A position still to be scored needs no label, but one that is there must be
// a score from 0 to 1: a made-up label would be blended into the new one.
TEST_F(ScoringJobs, BadLabelsAreDroppedAndLocatedWhereNoneIsNeeded) {
    set.qsearchOnly = 1;
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    std::vector<ScoredLine> lines =
        score(fen + ";\n" + fen + " c9 \"abc\";\n" + fen + " \"1.7\";\n" + fen + " c9 \"1-0\";\n", 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[0].label, 0.5f);
    EXPECT_FLOAT_EQ(lines[1].label, 1.0f);
    const std::string& log = trainingLogText();
    EXPECT_NE(log.find("Lines whose label is not a number skipped: 1 (" + set.inputDir + "in.epd: line 2)\r\n"
                       "Lines whose label is outside 0 to 1 skipped: 1 (" + set.inputDir + "in.epd: line 3)\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("without a label"), std::string::npos) << log;
}

// The output is tried before anything is loaded or scored, which could take
// hours only to find that nothing can be saved.
TEST_F(ScoringJobs, UnwritableOutputIsReportedBeforeAnyScoring) {
    set.qsearchOnly = 1;
    // No folder can be made below a file.
    writeText(dir / "file", "");
    set.outputDir = (dir / "file" / "missing").string() + "/";
    writeText(dir / "in.epd", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1;\n");
    std::string shown;
    logClear();
    setTrainingLogDisplay([&](const std::string& text) { shown += text; });
    scorePositionSet(set, 1);
    setTrainingLogDisplay({});
    // The system's reason follows, whatever keeps the folder from being there.
    EXPECT_EQ(trainingLogText().rfind("Cannot write " + set.outputDir + "out.epd; out.epd is not scored\r\n"
                                      "    cannot write \"" + set.outputDir + "out.epd\": ",
                                      0),
              0u)
        << trainingLogText();
    EXPECT_EQ(shown.find("Loading"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("positions"), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(dir / "file" / "missing"));
}

// Each input that cannot be read is named with its path and the reason, at
// once (a FIFO is never opened in a way that waits for a writer), and the last
// line names the kind of file the set wanted.
TEST_F(ScoringJobs, NothingLoadedWritesNothingAndNamesTheMissingInputs) {
    struct Case {
        std::vector<std::string> inputs;
        std::vector<std::string> lines;
    };
    std::vector<Case> cases = {
        {{"gone.pgn", "gone.epd"},
         {"Cannot read %gone.pgn: No such file or directory", "Cannot read %gone.epd: No such file or directory",
          "Failed to load pgn - gone.pgn"}},
        {{"gone.epd"}, {"Cannot read %gone.epd: No such file or directory", "Failed to load epd - gone.epd"}},
    };
    fs::create_directories(dir / "folder.pgn");
    cases.push_back({{"folder.pgn"}, {"Cannot read %folder.pgn: it is a directory", "Failed to load pgn - folder.pgn"}});
#ifndef _WIN32
    ASSERT_EQ(mkfifo((dir / "fifo.pgn").c_str(), 0600), 0);
    cases.push_back({{"fifo.pgn", "fifo.epd"},
                     {"Cannot read %fifo.pgn: it is not a regular file", "Cannot read %fifo.epd: No such file or directory",
                      "Failed to load pgn - fifo.pgn"}});
#endif
    for (const auto& c : cases) {
        logClear();
        set.inputFiles = c.inputs;
        guiSettings.DisplayInfo = 1;
        scorePositionSet(set, 1);
        EXPECT_EQ(guiSettings.DisplayInfo, 1) << "restored";
        guiSettings.DisplayInfo = 0;
        std::string expected;
        for (std::string line : c.lines) {
            if (line.find('%') != std::string::npos) line.replace(line.find('%'), 1, set.inputDir);
            expected += line + "\r\n";
        }
        EXPECT_EQ(trainingLogText(), expected);
        EXPECT_FALSE(fs::exists(dir / "out.epd"));
        EXPECT_FALSE(fs::exists(platform::temporaryFileName((dir / "out.epd").string())));
    }
}

// A job's work: records of the start position whose result no label can
// have, so that a scored one shows, to be scored at the depth.
void prepareUnlabelledStarts(PositionList& list, int records, int32_t depth) {
    initSearchOnce();
    allocatePositionList(list, records);
    for (int i = 0; i < records; i++) appendPositionText(list, StartFen, 0);
    for (int i = 0; i < records; i++) {
        parseFen(list.records[i].position, StartFen, currentCastling);
        list.records[i].result = 2.0f;
    }
    setScoringSettings(PositionSetSettings{});
    scoringSettings.depth = depth;
}

// A raised stop (the program ends) gives the set up wherever it finds it:
// nothing is written, an earlier set stays whole, and the log says so. Not
// raised, the same stop changes nothing.
TEST_F(ScoringJobs, ARaisedStopWritesNothingAndKeepsTheEarlierSet) {
    set.depth = 4;
    writeText(dir / "in.epd", randomGamePositions(20, 3));
    writeText(dir / "out.epd", "earlier\n");
    std::atomic<bool> stop{true};
    logClear();
    EXPECT_FALSE(scorePositionSet(set, 2, &stop));
    EXPECT_EQ(readText(dir / "out.epd"), "earlier\n");
    EXPECT_FALSE(fs::exists(platform::temporaryFileName((dir / "out.epd").string())));
    EXPECT_NE(trainingLogText().find("Scoring stopped; out.epd is not written\r\n"), std::string::npos)
        << trainingLogText();

    stop = false;
    EXPECT_TRUE(scorePositionSet(set, 2, &stop));
    EXPECT_EQ(readLines(dir / "out.epd").size(), 20u);
}

// The stop reaches a running job between its positions and its search at
// the next node, however deep the search was asked to go.
TEST(ScoringJobStop, AJobSeesTheStopBetweenPositionsAndItsSearchAtOnce) {
    constexpr int Records = 50;
    PositionList list{};
    prepareUnlabelledStarts(list, Records, 8);
    std::atomic<bool> stop{true};
    ScorePositionJob job;
    job.setRange(0, Records, &list);
    job.scoringStop = &stop;
    ASSERT_TRUE(job.launch());
    job.thread.join();
    for (int i = 0; i < Records; i++) EXPECT_EQ(list.records[i].result, 2.0f) << i;

    Position start{};
    parseFen(start, StartFen, currentCastling);
    winProbability(12, start, *job.searchThread, job.table);
    EXPECT_LT(job.searchThread->nodes, 100u) << "the search ended at once";
}

// Jobs standing in for scoring jobs: one whose thread cannot be made, one that
// throws, one that runs until it is asked to stop.
struct TestJob : JobBase {
    enum Kind { Works, CannotStart, Throws, RunsUntilStopped } kind;
    std::atomic<bool>* ran;
    TestJob(Kind k, std::atomic<bool>* flag = nullptr) : kind(k), ran(flag) {}
    ~TestJob() override { stopThread(); }
    void setRange(int32_t, int32_t, PositionList*) override {}
    bool launch() override {
        if (kind == CannotStart) {
            failure = "Resource temporarily unavailable";
            return false;
        }
        return startThread([this] {
            if (kind == Throws) throw std::runtime_error("out of cheese");
            while (kind == RunsUntilStopped && !stopRequested) std::this_thread::yield();
            if (ran) *ran = true;
        });
    }
};

TEST(ScoringJobFailures, JobThatCannotStartIsReportedNotFatal) {
    logClear();
    std::atomic<bool> ran{false};
    JobList jobs;
    EXPECT_TRUE(launchJob(jobs, std::make_unique<TestJob>(TestJob::Works, &ran)));
    EXPECT_FALSE(launchJob(jobs, std::make_unique<TestJob>(TestJob::CannotStart)));
    EXPECT_EQ(jobs.count, 1);
    EXPECT_TRUE(joinJobs(jobs));
    EXPECT_TRUE(ran);
    freeJobs(jobs);
    EXPECT_EQ(jobs.count, 0);
    EXPECT_EQ(jobs.jobs[0], nullptr);
    EXPECT_NE(trainingLogText().find("cannot start a scoring thread (Resource temporarily unavailable)"),
              std::string::npos);
}

TEST(ScoringJobFailures, ExceptionInAJobEndsTheBatchWithAMessage) {
    logClear();
    JobList jobs;
    ASSERT_TRUE(launchJob(jobs, std::make_unique<TestJob>(TestJob::Throws)));
    ASSERT_TRUE(launchJob(jobs, std::make_unique<TestJob>(TestJob::Works)));
    EXPECT_FALSE(joinJobs(jobs));
    freeJobs(jobs);
    EXPECT_NE(trainingLogText().find("a scoring job failed (out of cheese)"), std::string::npos);
}

TEST(ScoringJobFailures, RunningJobIsStoppedWhenFreed) {
    logClear();
    std::atomic<bool> ran{false};
    JobList jobs;
    ASSERT_TRUE(launchJob(jobs, std::make_unique<TestJob>(TestJob::RunsUntilStopped, &ran)));
    freeJobs(jobs);
    EXPECT_TRUE(ran);
    EXPECT_NE(trainingLogText().find("still running when it was freed has been stopped"), std::string::npos);

    // A real scoring job too: its search record outlives its thread.
    // Far more work than the test waits for; the job stops after its current position.
    constexpr int Records = 5000;
    PositionList list{};
    prepareUnlabelledStarts(list, Records, 3);
    auto job = std::make_unique<ScorePositionJob>();
    job->setRange(0, Records, &list);
    ASSERT_TRUE(job->launch());
    EXPECT_FALSE(job->launch()) << "a running job is not started twice";
    job.reset();
    EXPECT_EQ(list.records[Records - 1].result, 2.0f) << "stopped long before the end of its range";
}

}  // namespace
