// New game, resizing and clearing the table, the fill gauge, and the bench.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "engine/bench.h"
#include "engine/engine_threads.h"
#include "engine/game_end.h"
#include "engine/hash_size.h"
#include "engine/new_game.h"
#include "common/run_mode.h"
#include "engine/settings.h"
#include "search/search_switches.h"
#include "search/search_thread.h"
#include "search/thread_counters.h"
#include "tests/chess/test_setup.h"

namespace {

// Keeps the engine record's game fields, the table's size, the game and the
// position as they were, and lends the engine one search thread in slot 1.
class EngineControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        initChessOnce();
        savedGame = std::make_unique<GameRecord>(currentGame);
        savedPosition = currentPosition;
        savedResult = gameResult;
        savedLimits = searchLimits;
        savedMode = runMode;
        savedGeneration = engine.ttGeneration;
        savedFirst = engine.firstSearch;
        savedAcceptable = engine.drawAcceptable;
        savedTableBytes = engine.tt.buckets ? engine.tt.sizeBytes : 0;
        savedStop = engine.stop.load();
        savedHashFull = engine.hashFullCache;
        savedHashFullTime = engine.hashFullTime;
        savedSlot = engine.threads[1].searchThread;
        helper = std::make_unique<SearchThread>();
        engine.threads[1].searchThread = helper.get();
    }
    void TearDown() override {
        engine.threads[1].searchThread = savedSlot;
        currentGame = *savedGame;
        currentPosition = savedPosition;
        gameResult = savedResult;
        searchLimits = savedLimits;
        runMode = savedMode;
        engine.ttGeneration = savedGeneration;
        engine.firstSearch = savedFirst;
        engine.drawAcceptable = savedAcceptable;
        engine.resignCount[0] = engine.resignCount[1] = 0;
        engine.lastScore[0] = engine.lastScore[1] = NoScore;
        engine.stop = savedStop;
        engine.hashFullCache = savedHashFull;
        engine.hashFullTime = savedHashFullTime;
        if (savedTableBytes) {
            resizeTT(engine.tt, savedTableBytes);
        } else {
            delete[] engine.tt.buckets;
            engine.tt.buckets = nullptr;
            engine.tt.mask = engine.tt.sizeBytes = 0;
        }
    }

    void dirtyHistory() {
        helper->quietHistory[3][100] = 55;
        helper->captureHistory[2][7] = -9;
        helper->continuationHistory[1500][700] = 12;
        helper->counterMoves[5] = encodeMove(12, 28);
    }
    bool historyIsClear() const {
        return helper->quietHistory[3][100] == 0 && helper->captureHistory[2][7] == 0 &&
               helper->continuationHistory[1500][700] == 0 && helper->counterMoves[5] == 0;
    }

    std::unique_ptr<GameRecord> savedGame;
    Position savedPosition{};
    GameResult savedResult{};
    SearchLimits savedLimits{};
    RunMode savedMode{};
    uint32_t savedGeneration = 0;
    uint8_t savedFirst = 0, savedAcceptable = 0;
    uint64_t savedTableBytes = 0;
    uint32_t savedStop = 0;
    int32_t savedHashFull = 0;
    uint64_t savedHashFullTime = 0;
    SearchThread* savedSlot = nullptr;
    std::unique_ptr<SearchThread> helper;
};

bool samePosition(const Position& a, const Position& b) {
    return std::memcmp(a.board, b.board, sizeof a.board) == 0 && a.hash == b.hash && a.sideToMove == b.sideToMove &&
           a.ply == b.ply && a.castlingRights == b.castlingRights;
}

// ---- new game ----

TEST_F(EngineControlTest, NewGameStartsAfreshFromTheStandardPosition) {
    currentPosition = positionFromFen("4k3/8/8/8/8/8/4P3/R3K3 b - - 7 80");
    currentGame.plyCount = 5;
    std::strcpy(currentGame.moveText[3], "e2e4");
    std::strcpy(currentGame.moveText[999], "a7a8q");
    gameResult = WhiteWins;
    engine.ttGeneration = 7;
    engine.resignCount[0] = 3;
    engine.resignCount[1] = -2;
    engine.lastScore[0] = 100;
    engine.lastScore[1] = -50;
    engine.drawAcceptable = 1;
    engine.firstSearch = 0;
    int32_t offers = drawOfferCount, accepts = drawAcceptCount;
    drawOfferCount = 3;
    drawAcceptCount = 2;
    dirtyHistory();

    newGame(0, nullptr);

    EXPECT_TRUE(samePosition(currentPosition, positionFromFen(StartFen)));
    EXPECT_EQ(currentPosition.ply, 0);
    EXPECT_EQ(currentGame.plyCount, 0);
    EXPECT_TRUE(samePosition(currentGame.startPosition, currentPosition));
    bool textsCleared = true;
    for (const auto& text : currentGame.moveText) textsCleared &= text[0] == 0;
    EXPECT_TRUE(textsCleared);
    EXPECT_EQ(gameResult, Running);
    EXPECT_EQ(engine.ttGeneration, 9u);
    EXPECT_EQ(engine.resignCount[0], 0);
    EXPECT_EQ(engine.resignCount[1], 0);
    EXPECT_EQ(engine.lastScore[0], NoScore);
    EXPECT_EQ(engine.lastScore[1], NoScore);
    EXPECT_EQ(engine.drawAcceptable, 0);
    EXPECT_EQ(engine.firstSearch, 1);
    EXPECT_TRUE(historyIsClear());
    // The draw counters run across games.
    EXPECT_EQ(drawOfferCount, 3);
    EXPECT_EQ(drawAcceptCount, 2);
    drawOfferCount = offers;
    drawAcceptCount = accepts;
}

TEST_F(EngineControlTest, NewGameFromAGivenPositionWithBlackToMove) {
    Position start = positionFromFen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    newGame(1, &start);
    EXPECT_TRUE(samePosition(currentPosition, start));
    EXPECT_TRUE(samePosition(currentGame.startPosition, start));
    EXPECT_EQ(currentGame.startPosition.sideToMove, Black);
    EXPECT_EQ(currentGame.plyCount, 0);
}

TEST_F(EngineControlTest, TwoNewGamesAgeTheTableByFourGenerationsAndNothingElseAccumulates) {
    engine.ttGeneration = 100;
    newGame(0, nullptr);
    newGame(0, nullptr);
    EXPECT_EQ(engine.ttGeneration, 104u);
    EXPECT_EQ(engine.firstSearch, 1);
    EXPECT_EQ(engine.resignCount[0], 0);
    EXPECT_EQ(currentGame.plyCount, 0);
}

// ---- table size, clearing and fill gauge ----

void fillBuckets(TranspositionTable& tt, uint64_t count, uint32_t generation) {
    for (uint64_t b = 0; b < count; b++)
        for (int i = 0; i < TTBucketEntries; i++) {
            TTEntry& e = tt.buckets[b].entries[i];
            e.check = (generation & 0xFF) << 24 | uint32_t(b * 8 + i + 1);
            e.depth = 5;
            e.move = encodeMove(12, 28);
        }
}

TEST_F(EngineControlTest, HashSizeResizesAndClearsTheHistory) {
    const struct {
        int32_t mb;
        uint64_t bytes;
    } cases[] = {
        {1, uint64_t(1) << 20},
        {3, uint64_t(2) << 20},  // the largest power of two that fits
        {0, 128 * 64},           // the table's smallest size
        {-5, 128 * 64},          // not an enormous byte count
        {INT32_MIN, 128 * 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mb);
        dirtyHistory();
        EXPECT_TRUE(setHashSize(engine, c.mb));
        EXPECT_EQ(engine.tt.sizeBytes, c.bytes);
        EXPECT_EQ(engine.tt.mask + 1, c.bytes / 64);
        EXPECT_TRUE(historyIsClear());
    }
}

TEST_F(EngineControlTest, ClearHashEmptiesTheTableAndTheLearnedTables) {
    ASSERT_TRUE(setHashSize(engine, 1));
    fillBuckets(engine.tt, engine.tt.mask + 1, 3);
    dirtyHistory();
    clearHash(engine);
    bool empty = true;
    for (uint64_t b = 0; b <= engine.tt.mask; b++)
        for (const TTEntry& e : engine.tt.buckets[b].entries)
            empty &= uint32_t(e.check) == 0 && int(e.depth) == 0 && Move(e.move) == 0;
    EXPECT_TRUE(empty);
    EXPECT_TRUE(historyIsClear());
}

TEST_F(EngineControlTest, FillGaugeCountsCurrentEntriesOfTheSampledBuckets) {
    ASSERT_TRUE(setHashSize(engine, 1));
    const struct {
        const char* name;
        uint32_t engineGeneration;
        uint64_t filledBuckets;
        uint32_t entryGeneration;
        int32_t permill;
    } cases[] = {
        {"empty table", 5, 0, 5, 0},
        // An empty entry must not pass for generation 0.
        {"empty table at generation 256", 256, 0, 0, 0},
        {"first 1000 buckets full", 5, 1000, 5, 1000},
        {"half the sample", 5, 500, 5, 500},
        {"full of entries of another search", 5, 1000, 4, 0},
        {"first 1000 buckets full at generation 256", 256, 1000, 0, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearTT(engine.tt);
        fillBuckets(engine.tt, c.filledBuckets, c.entryGeneration);
        engine.ttGeneration = c.engineGeneration;
        engine.hashFullTime = 0;
        EXPECT_EQ(hashFull(engine), c.permill);
    }
}

TEST_F(EngineControlTest, FillGaugeIsCachedBetweenComputations) {
    ASSERT_TRUE(setHashSize(engine, 1));
    clearTT(engine.tt);
    engine.ttGeneration = 9;
    fillBuckets(engine.tt, 1000, 9);
    engine.hashFullTime = 0;
    EXPECT_EQ(hashFull(engine), 1000);
    clearTT(engine.tt);
    EXPECT_EQ(hashFull(engine), 1000);  // within the interval: the cached value
    engine.hashFullTime = 0;
    EXPECT_EQ(hashFull(engine), 0);
}

TEST_F(EngineControlTest, FillGaugeOfATableSmallerThanTheSample) {
    ASSERT_TRUE(setHashSize(engine, 0));
    ASSERT_EQ(engine.tt.mask + 1, 128u);
    engine.ttGeneration = 2;
    fillBuckets(engine.tt, 128, 2);
    engine.hashFullTime = 0;
    EXPECT_EQ(hashFull(engine), 1000);
    engine.hashFullTime = 0;
    clearTT(engine.tt);
    fillBuckets(engine.tt, 64, 2);
    EXPECT_EQ(hashFull(engine), 500);
}

// ---- bench ----

TEST(BenchReport, ThreeLinesAfterTheTitleWithSixtyFourBitCounts) {
    EXPECT_EQ(formatBenchReport(2, 5000000000ULL, 2.0f), "BENCH\nposCount 2\nnodes 5000000000\nnps 2500000000\n");
    EXPECT_EQ(formatBenchReport(2, 123, 0.0f), "BENCH\nposCount 2\nnodes 123\nnps 0\n");
    EXPECT_EQ(formatBenchReport(2, 1000, 0.3f), "BENCH\nposCount 2\nnodes 1000\nnps 3333\n");
}

// The engine started as `velkin-tool bench` starts it, with its engine thread,
// so that the bench's requests are taken and searched; stopped at the end. The
// slot lent to the fixture's helper is given back first: the engine would free it.
class BenchTest : public EngineControlTest {
protected:
    void SetUp() override {
        EngineControlTest::SetUp();
        engine.threads[1].searchThread = nullptr;
        savedContempt[0] = engine.contemptMid;
        savedContempt[1] = engine.contemptEnd;
        savedSwitches = searchSwitches;
        savedKeys = zobrist;
        savedRandom = mainRandom;
        // The hash keys are drawn as `velkin-tool bench` draws them, whatever
        // earlier tests drew: once at the tool's start, again by the engine start.
        mainRandom = JsfRandom(MainRandomWarmUp);
        initZobristKeys();
        setWbDefaults();
        activateSettings(wbSettings);
        initEngine(engine, BenchHashMB, 1);
        engine.contemptMid = engine.contemptEnd = 0;
    }
    void TearDown() override {
        stopThreads(engine, 0);
        engine.threadCount = 1;
        engine.contemptMid = savedContempt[0];
        engine.contemptEnd = savedContempt[1];
        searchSwitches = savedSwitches;
        zobrist = savedKeys;
        mainRandom = savedRandom;
        EngineControlTest::TearDown();
    }

    static constexpr int32_t BenchHashMB = 64;
    static constexpr int MainRandomWarmUp = 73;  // the rounds the program's generator starts with
    int32_t savedContempt[2] = {};
    SearchSwitches savedSwitches{};
    ZobristKeys savedKeys{};
    JsfRandom savedRandom;
};

uint64_t benchNodes(const std::string& report) {
    uint64_t nodes = 0;
    std::sscanf(report.c_str(), "BENCH\nposCount %*d\nnodes %" SCNu64, &nodes);
    return nodes;
}

TEST_F(BenchTest, BenchRestoresTheLimitsAndLeavesTheLastPosition) {
    runMode = Uci;
    searchLimits.maxDepth = 7;
    searchLimits.targetTime = 3.0f;
    searchLimits.extraTime = 1.0f;
    searchLimits.maxNodes = 12345;
    testing::internal::CaptureStdout();
    std::string report = runBench();
    std::string written = testing::internal::GetCapturedStdout();
    // The report itself is not written; the searches answer with their best moves.
    EXPECT_EQ(written.find("BENCH"), std::string::npos) << written;
    EXPECT_EQ(report.rfind("BENCH\nposCount 2\nnodes ", 0), 0u) << report;
    EXPECT_NE(report.find("\nnps "), std::string::npos);
    // Both positions were searched to their own depths, not to the caller's 7
    // or 12345 nodes: the second alone, at depth 21, takes far more.
    EXPECT_GT(benchNodes(report), 1000000u) << report;
    EXPECT_EQ(depthOf(*mainSearchThread(engine)), int(BenchPositions[1].depth));
    size_t bestMoves = 0;
    for (size_t at = written.find("bestmove "); at != std::string::npos; at = written.find("bestmove ", at + 1))
        bestMoves++;
    EXPECT_EQ(bestMoves, 2u) << written;
    EXPECT_EQ(searchLimits.maxDepth, 7);
    EXPECT_EQ(searchLimits.targetTime, 3.0f);
    EXPECT_EQ(searchLimits.extraTime, 1.0f);
    EXPECT_EQ(searchLimits.maxNodes, 12345u);
    EXPECT_TRUE(samePosition(currentPosition, positionFromFen(BenchPositions[1].fen)));
}

// The bench's node count on one thread after a new game (cleared table and
// histories), with the hand-crafted evaluation (the test's directory holds no
// weights, bitbases or book), a 64 MB table and no contempt. Any change of
// pruning, reductions, extensions, move ordering or evaluation changes it.
// A commit that changes the search on purpose updates the figure here and shows
// the old and the new figure in its message; the figure is the "nodes" line of
// this test's failure. (`velkin-tool bench` in build/native, where the bitbases
// ship, counts with them and so differs.)
constexpr uint64_t PinnedBenchNodes = 6745935;

TEST_F(BenchTest, NodeCountOfAFreshEngineIsPinned) {
    ASSERT_EQ(engine.netsLoaded, 0) << "weights in the test's directory: the figure assumes the hand-crafted evaluation";
    ASSERT_EQ(engine.bitbasesLoaded, 0) << "bitbases in the test's directory change the evaluation";
    runMode = Uci;
    newGame(0, nullptr);
    testing::internal::CaptureStdout();
    std::string report = runBench();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(benchNodes(report), PinnedBenchNodes) << report;
}

TEST_F(EngineControlTest, BenchReportBecomesTheStatusTextInTheGraphicalMode) {
    runMode = Gui;
    std::string report = runBench();
    std::lock_guard<std::mutex> lock(statusMutex);
    EXPECT_EQ(statusText, report);
    EXPECT_EQ(statusState, uint32_t(StatusNewMessage));
}

}  // namespace
