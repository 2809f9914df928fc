// The main search and iterative deepening: mates found with their distance,
// draws by stalemate and repetition, reproducible fixed-depth searches, stops,
// several lines in analysis, and the aspiration windows and tables they use.
#include <gtest/gtest.h>

#include <vector>

#include "search/pv_lines.h"
#include "search/search.h"
#include "search/thread_counters.h"
#include "search_fixture.h"
#include "search_test_helpers.h"

namespace {

using searchtest::mv;

struct MateCase {
    const char* fen;
    int moves;  // mate in this many moves
};

const MateCase MatePositions[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},
    {"r1bq2r1/b4pk1/p1pp1p2/1p2pP2/1P2P1PB/3P4/1PPQ2P1/R3K2R w - - 0 1", 2},
    {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 2},
    {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3},
    {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 3},
    {"r1b2rk1/pp1p1pp1/1b1p2B1/n1qQ2p1/8/5N2/P3RPPP/4R1K1 w - - 0 1", 4},
    {"7k/8/8/3K4/8/8/8/6R1 w - - 0 1", 4},
    {"6r1/p3p1rk/1p1pPp1p/q3n2R/4P3/3BR2P/PPP2QP1/7K w - - 0 1", 5},
};

// Every completed depth that can see the mate reports it with its exact
// distance, and no depth reports another mate.
TEST(MainSearch, MateInNHasTheRightDistanceAtEveryDepth) {
    for (const MateCase& c : MatePositions) {
        Position root = searchPosition(c.fen);
        const int plies = 2 * c.moves - 1;
        for (int depth = 1; depth <= plies + 2; depth++) {
            Searcher s;
            Move best = s.searchToDepth(root, depth);
            int score = s.line().score;
            if (depth >= plies) {
                EXPECT_EQ(score, MateScore - plies) << c.fen << " depth " << depth;
                EXPECT_TRUE(isMoveLegal(root, best, true, KindAny)) << c.fen;
            } else if (isMateScore(score)) {
                EXPECT_EQ(score, MateScore - plies) << c.fen << " depth " << depth << " reports another mate";
            }
        }
    }
}

TEST(MainSearch, MatedRootAndStalemateRoot) {
    Searcher s;
    // No legal move: iterative deepening returns no move.
    for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        Position root = searchPosition(fen);
        EXPECT_EQ(s.searchToDepth(root, 3), NullMove) << fen;
    }
    // The node itself: a mate scores -10000 at the root, a stalemate 0 with the draw marker.
    Position mated = searchPosition("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    s.prepare(mated);
    Position copy = s.thread().rootPosition;
    EXPECT_EQ(search(copy, -InfiniteScore, InfiniteScore, 3, s.thread(), NoEarlyPruning, PvNode, NullMove), -MateScore);
    Position stalemate = searchPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    s.prepare(stalemate);
    copy = s.thread().rootPosition;
    EXPECT_EQ(search(copy, -InfiniteScore, InfiniteScore, 3, s.thread(), NoEarlyPruning, PvNode, NullMove), 0);
    EXPECT_EQ(s.thread().pvTable[0].length, 1u);
    EXPECT_EQ(s.thread().pvTable[0].moves[0], DrawMarker);
}

// A queen down, Black still draws: the rook checks until it is taken (stalemate)
// or the checks repeat. The line is a dozen plies long, and the rook's checks
// lose it by exchange, so it takes a deep search. Draw scores inside the
// search lie between -1 and 2.
TEST(MainSearch, StalemateAndRepetitionEscapesScoreAsDraws) {
    Position root = searchPosition("7k/5Q2/6K1/8/8/8/8/r7 b - - 0 1");
    for (int depth : {16, 18}) {
        Searcher s;
        Move best = s.searchToDepth(root, depth);
        EXPECT_GE(s.line().score, -1) << depth;
        EXPECT_LE(s.line().score, 2) << depth;
        EXPECT_EQ(moveFrom(best), searchtest::sq("a1")) << depth;
    }
}

// A position that occurred twice before in the game ends the game as a draw:
// the losing side steers into it, the winning side avoids it.
TEST(MainSearch, MoveIntoAThriceSeenPositionIsADraw) {
    // White is a rook down and about to be mated; Qd8+ repeats a position seen twice before.
    Position root = searchPosition("k7/p7/8/8/8/8/rq6/3Q3K w - - 10 60");
    Position after = root;
    makeMove(after, mv("d1", "d8"));
    RepetitionTable history;
    clearRepetitions(history);
    addRepetition(history, after.hash, 2);
    Searcher s;
    Move best = s.searchToDepth(root, 6, &history);
    EXPECT_EQ(best, mv("d1", "d8"));
    EXPECT_GE(s.line().score, -1);
    EXPECT_LE(s.line().score, 2);
    // Seen once before only, it is no draw yet.
    clearRepetitions(history);
    addRepetition(history, after.hash, 1);
    Searcher once;
    once.searchToDepth(root, 6, &history);
    EXPECT_LT(once.line().score, -200);
}

const char* const BenchLikePositions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "2r3k1/1q3pp1/p3p2p/1p1nP3/3P4/P2Q1N2/1P3PPP/2R3K1 b - - 0 25",
};

TEST(MainSearch, FixedDepthSearchesOnOneThreadAreReproducible) {
    for (const char* fen : BenchLikePositions) {
        Position root = searchPosition(fen);
        Searcher first, second;
        Move a = first.searchToDepth(root, 8);
        Move b = second.searchToDepth(root, 8);
        EXPECT_EQ(a, b) << fen;
        EXPECT_EQ(nodesOf(first.thread()), nodesOf(second.thread())) << fen;
        EXPECT_EQ(first.line().score, second.line().score) << fen;
        EXPECT_TRUE(isMoveLegal(root, a, true, KindAny)) << fen;
        // The same record and a cleared table give the same search again.
        clearTT(first.table());
        clearHistoryTables(first.thread());
        first.searchToDepth(root, 8);
        EXPECT_EQ(nodesOf(first.thread()), nodesOf(second.thread())) << fen;
    }
}

TEST(MainSearch, EverySwitchOffStillFindsLegalMovesAndMates) {
    SavedSwitches saved;
    for (int row = 1; row <= 9; row++) {
        searchSwitch(row) = 0;
        for (const MateCase& c : {MatePositions[1], MatePositions[3]}) {
            Searcher s;
            Position root = searchPosition(c.fen);
            s.searchToDepth(root, 2 * c.moves - 1);
            EXPECT_EQ(s.line().score, MateScore - (2 * c.moves - 1)) << c.fen << " with rows 1.." << row << " off";
        }
    }
}

// Engine fields and limits that a timed search reads, put back afterwards.
class TimedSearchScope {
public:
    TimedSearchScope() : limits_(searchLimits), mode_(engine.current.mode), multiPv_(engine.multiPv) {
        searchLimits.maxNodes = 0;
        searchLimits.targetTime = 1e6f;
        searchLimits.extraTime = 0;
        searchLimits.searchMoveCount = 0;
        engine.current.mode = SearchMode::Think;
        engine.stop = StopNone;
        engine.ponderState = NotPondering;
        engine.searching = 1;
    }
    ~TimedSearchScope() {
        searchLimits = limits_;
        engine.current.mode = mode_;
        engine.multiPv = multiPv_;
        engine.stop = StopNone;
        engine.searching = 0;
    }

private:
    SearchLimits limits_;
    SearchMode mode_;
    int32_t multiPv_;
};

Move timedSearch(Searcher& s, const Position& root, int maxDepth) {
    s.prepare(root);
    s.thread().isMainThread = 1;
    s.thread().timedSearch = 1;
    Move best = NullMove;
    iterativeDeepening(best, maxDepth, s.thread());
    return best;
}

TEST(MainSearch, NodeLimitStopsTheSearchWithAMoveOfTheInterruptedIteration) {
    TimedSearchScope scope;
    searchLimits.maxNodes = 20000;
    Searcher s;
    Position root = searchPosition(BenchLikePositions[0]);
    Move best = timedSearch(s, root, 60);
    EXPECT_TRUE(isMoveLegal(root, best, true, KindAny));
    EXPECT_LT(depthOf(s.thread()), 60);
    EXPECT_GE(nodesOf(s.thread()), 20000u);
    EXPECT_LT(nodesOf(s.thread()), 20000u + 2000u);
}

TEST(MainSearch, SingleRootMoveEndsATimedSearchAfterDepthFour) {
    TimedSearchScope scope;
    Searcher s;
    // The king is stalemated; the pawn has one step.
    Position root = searchPosition("7k/5Q2/7p/8/8/8/8/K7 b - - 0 1");
    Move best = timedSearch(s, root, 30);
    EXPECT_EQ(best, mv("h6", "h5"));
    EXPECT_EQ(s.thread().rootMoves.count, 1);
    EXPECT_EQ(depthOf(s.thread()), 4);
}

// A mate within the moves asked for ends a timed search as soon as an iteration
// finds it; without that limit the search goes on until the mate has been
// confirmed eight plies deeper.
TEST(MainSearch, MateLimitEndsATimedSearchOnceTheMateIsFound) {
    for (const MateCase& c : MatePositions) {
        const int plies = 2 * c.moves - 1;
        struct Limit {
            int mateMoves;
            bool endsEarly;
        };
        for (Limit limit : {Limit{c.moves, true}, Limit{c.moves + 1, true}, Limit{0, false}}) {
            TimedSearchScope scope;
            searchLimits.mateMoves = limit.mateMoves;
            Searcher s;
            Position root = searchPosition(c.fen);
            Move best = timedSearch(s, root, 60);
            EXPECT_EQ(s.line().score, MateScore - plies) << c.fen << " limit " << limit.mateMoves;
            EXPECT_TRUE(isMoveLegal(root, best, true, KindAny)) << c.fen;
            if (limit.endsEarly)
                EXPECT_LE(depthOf(s.thread()), plies) << c.fen << " limit " << limit.mateMoves;
            else
                EXPECT_EQ(depthOf(s.thread()), plies + 8) << c.fen;
        }
    }
    // A limit below the mate's length does not end the search early.
    TimedSearchScope scope;
    searchLimits.mateMoves = 2;
    Searcher s;
    timedSearch(s, searchPosition(MatePositions[3].fen), 60);
    EXPECT_EQ(depthOf(s.thread()), 2 * MatePositions[3].moves - 1 + 8);
}

TEST(MainSearch, StoppedSearchReturnsAbortFromTheNode) {
    TimedSearchScope scope;
    Searcher s;
    Position root = searchPosition(BenchLikePositions[1]);
    s.prepare(root);
    SearchThread& t = s.thread();
    t.isMainThread = 1;
    setIterationDepth(t, 2);
    engine.stop = StopAndReport;
    Position copy = t.rootPosition;
    EXPECT_EQ(search(copy, -InfiniteScore, InfiniteScore, 5, t, NoEarlyPruning, PvNode, NullMove), AbortScore);
    // A helper stops when the engine no longer searches.
    engine.stop = StopNone;
    t.isMainThread = 0;
    engine.searching = 0;
    copy = t.rootPosition;
    EXPECT_EQ(search(copy, -InfiniteScore, InfiniteScore, 5, t, NoEarlyPruning, PvNode, NullMove), AbortScore);
}

TEST(MainSearch, AnalysisWithThreeLinesGivesThreeDifferentMovesInOrder) {
    TimedSearchScope scope;
    engine.current.mode = SearchMode::Analyze;
    engine.multiPv = 3;
    Searcher s;
    Position root = searchPosition(BenchLikePositions[1]);
    s.prepare(root);
    s.thread().isMainThread = 1;
    s.thread().timedSearch = 0;
    Move best = NullMove;
    iterativeDeepening(best, 6, s.thread());
    const SearchThread& t = s.thread();
    Move m0 = t.pvLines[0].bestMove, m1 = t.pvLines[1].bestMove, m2 = t.pvLines[2].bestMove;
    EXPECT_EQ(best, m0);
    EXPECT_TRUE(isRealMove(m0) && isRealMove(m1) && isRealMove(m2));
    EXPECT_NE(m0, m1);
    EXPECT_NE(m0, m2);
    EXPECT_NE(m1, m2);
    EXPECT_GE(t.pvLines[0].score, t.pvLines[1].score);
    EXPECT_GE(t.pvLines[1].score, t.pvLines[2].score);
    // The root moves hold the lines' moves first, in line order.
    EXPECT_EQ(t.rootMoves.moves[0], m0);
    EXPECT_EQ(t.rootMoves.moves[1], m1);
    EXPECT_EQ(t.rootMoves.moves[2], m2);
}

TEST(MainSearch, SearchMovesLimitTheRoot) {
    SearchLimits saved = searchLimits;
    Position root = searchPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    searchLimits.searchMoveCount = 2;
    searchLimits.searchMoves[0] = mv("a2", "a3");
    searchLimits.searchMoves[1] = mv("h2", "h3");
    Searcher s;
    Move best = s.searchToDepth(root, 4);
    searchLimits = saved;
    EXPECT_EQ(s.thread().rootMoves.count, 2);
    EXPECT_TRUE(best == mv("a2", "a3") || best == mv("h2", "h3"));
}

TEST(AspirationWindows, FirstWindowsAndTheirWidening) {
    struct Case {
        int previous, depth, alpha, beta;
    } cases[] = {
        {100, 4, 75, 126},
        {-100, 4, -126, -75},
        {0, 3, -10001, 10001},      // depths 1 to 3: the full window
        {-9200, 8, -10001, -9200 + 9200 * 9200 / 10000 + 24},  // a mated score opens the lower side fully
        {2500, 8, 2500 - (2500 * 2500 / 10000 + 24), 9501},
        {-2500, 8, -9501, -2500 + (2500 * 2500 / 10000 + 24)},
    };
    for (const Case& c : cases) {
        AspirationWindow w = firstAspirationWindow(c.previous, c.depth);
        EXPECT_EQ(w.alpha, c.alpha) << c.previous << " " << c.depth;
        EXPECT_EQ(w.beta, c.beta) << c.previous << " " << c.depth;
    }
    AspirationWindow w = firstAspirationWindow(100, 12);  // (75, 126), deltas 25 and 26
    widenAfterFailHigh(w, 130);
    EXPECT_EQ(w.beta, 126 + 52);
    EXPECT_EQ(w.alpha, 75);
    widenAfterFailHigh(w, 9600);
    EXPECT_EQ(w.alpha, 9501);
    EXPECT_EQ(w.beta, 10001);

    w = firstAspirationWindow(100, 12);
    widenAfterFailLow(w, 70);
    EXPECT_EQ(w.beta, (75 + 126) / 2);
    EXPECT_EQ(w.alpha, 75 - 50);
    widenAfterFailLow(w, -3000);
    EXPECT_EQ(w.alpha, -9501);
    widenAfterFailLow(w, -9700);
    EXPECT_EQ(w.alpha, -10001);
    EXPECT_EQ(w.beta, -9501);
}

TEST(SearchTables, ReductionAndLateMoveCounts) {
    initSearchOnce();
    const int m[] = {2, 4, 8, 32, 127};
    const int r3[] = {1, 2, 2, 3, 4};
    for (int i = 0; i < 5; i++) EXPECT_EQ(reductionTable[3][m[i]], r3[i]) << m[i];
    EXPECT_EQ(reductionTable[10][10], 4);
    EXPECT_EQ(reductionTable[127][127], 13);
    EXPECT_EQ(reductionTable[0][50], 0);
    EXPECT_EQ(reductionTable[50][0], 0);
    EXPECT_EQ(reductionFor(500, 500), 13);  // both indices limited to 127
    const int notImproving[] = {2, 2, 4, 6, 10, 14, 20, 26, 34, 42};
    const int improving[] = {4, 4, 6, 9, 14, 21, 29, 40, 52, 66};
    for (int d = 0; d < 10; d++) {
        EXPECT_EQ(lateMoveCounts[0][d], notImproving[d]) << d;
        EXPECT_EQ(lateMoveCounts[1][d], improving[d]) << d;
    }
}

TEST(SearchTables, TimeLimitGrowsWithUnrestAndFailLow) {
    SearchLimits saved = searchLimits;
    searchLimits.targetTime = 2.0f;
    searchLimits.extraTime = 4.0f;
    Searcher s;
    SearchThread& t = s.thread();
    struct Case {
        int changes, instability;
        bool failLow;
        float limit;
    } cases[] = {{0, 0, false, 2.0f}, {1, 0, false, 3.0f}, {0, 2, true, 4.5f}, {6, 0, false, 6.0f}};
    for (const Case& c : cases) {
        t.bestMoveChanges = c.changes;
        t.instability = c.instability;
        t.failLow = c.failLow;
        EXPECT_FLOAT_EQ(timeLimit(t), c.limit);
    }
    searchLimits = saved;
}

TEST(SearchTables, SwitchRowsInMenuOrder) {
    const char* labels[] = {"Use Hash Table (tt)", "Null Move Pruning", "Late Move Reductions", "Late Move Pruning",
                            "Futility Pruning", "ProbCut Pruning", "Threat Move Detection", "Singular Extenstion",
                            "Extensions", "Mate Threats", "Auto Display Eval", "Auto Display TTEntry", "Experiment"};
    SearchSwitches fresh;
    for (int row = 0; row < SearchSwitchRowCount; row++) {
        EXPECT_STREQ(searchSwitchRows[row].label, labels[row]);
        EXPECT_EQ(fresh.*searchSwitchRows[row].field, searchSwitchRows[row].defaultValue);
        EXPECT_EQ(searchSwitchRows[row].clearsTable, row != 10 && row != 11);
    }
}

}  // namespace
