// The quiescence search: mates and stand pat in check, the repetition score,
// the early return of a hopeless node, a node with nothing to search, and the
// accumulator hand-over of a move.
#include <gtest/gtest.h>

#include <cstring>

#include "eval/net_test_support.h"
#include "search/node_eval.h"
#include "search/pv_lines.h"
#include "search/quiescence.h"
#include "search/thread_counters.h"
#include "search_fixture.h"
#include "search_test_helpers.h"

namespace {

using searchtest::mv;

int runQsearch(Searcher& s, const Position& root, int alpha, int beta, int qdepth, int nodeKind = QsearchPv,
               const RepetitionTable* history = nullptr) {
    s.prepare(root, history);
    Position pos = s.thread().rootPosition;
    return qsearch(pos, alpha, beta, qdepth, s.thread(), nodeKind, false);
}

TEST(Quiescence, CheckmateScoresAsMateNotStandPat) {
    Searcher s;
    // Black is mated; a wide window and qdepth 0.
    Position mated = searchPosition("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(runQsearch(s, mated, -InfiniteScore, InfiniteScore, 0), -MateScore);
    // The same mate found one ply down by the side to move: White mates with the queen.
    Position mateInOne = searchPosition("7k/8/6K1/8/8/8/8/1Q6 w - - 0 1");
    EXPECT_EQ(runQsearch(s, mateInOne, -InfiniteScore, InfiniteScore, 0), MateScore - 1);
}

TEST(Quiescence, DeepInCheckOnlyCheckerCapturesAndStandPat) {
    Searcher s;
    // Black's king is checked by the rook; the rook can be taken by the knight.
    // At qdepth 5 only that capture is searched, and the node may stand pat.
    Position pos = searchPosition("4k3/8/3n4/8/4R3/8/8/4K3 b - - 0 1");
    s.prepare(pos);
    Position copy = s.thread().rootPosition;
    int staticEval = evaluateNode(copy, s.thread(), 0);
    int v = runQsearch(s, pos, -InfiniteScore, InfiniteScore, 5, QsearchNonPv);
    EXPECT_GE(v, staticEval);
    EXPECT_GT(v, -MateRangeScore);
    EXPECT_LE(nodesOf(s.thread()), 6u);  // the capture and what follows it
}

TEST(Quiescence, EveryEvasionIsTriedBeforeAMateIsReported) {
    Searcher s;
    // White is in check and far behind; the only evasion (the king's step) does
    // not raise alpha. The node must not claim to be mated.
    Position pos = searchPosition("q3k3/8/8/8/8/8/r7/7K w - - 0 1");
    int v = runQsearch(s, pos, 2000, 2001, 0, QsearchNonPv);
    EXPECT_GT(v, -MateRangeScore);
}

TEST(Quiescence, RepetitionInsideTheSearchScoresByTheNodeCounter) {
    Searcher s;
    // White is a pawn down; its safe check on d8 leads to a position seen twice
    // before, which is a draw.
    Position pos = searchPosition("k7/p7/8/8/8/8/1q6/3Q3K w - - 10 60");
    Position after = pos;
    makeMove(after, mv("d1", "d8"));
    RepetitionTable history;
    clearRepetitions(history);
    addRepetition(history, after.hash, 2);
    int v = runQsearch(s, pos, -InfiniteScore, InfiniteScore, 0, QsearchPv, &history);
    EXPECT_GE(v, -1);
    EXPECT_LE(v, 2);
}

TEST(Quiescence, NothingToSearchReturnsTheStaticEvaluationAndStoresNothing) {
    Searcher s;
    Position pos = searchPosition("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    s.prepare(pos);
    Position copy = s.thread().rootPosition;
    int staticEval = evaluateNode(copy, s.thread(), 0);
    // Alpha a little above the evaluation: the stand-pat best would be alpha.
    int v = runQsearch(s, pos, staticEval + 10, staticEval + 20, 3, QsearchNonPv);
    EXPECT_EQ(v, staticEval);
    const TTEntry* entry = probeTT(s.table(), pos.hash);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(int(entry->depth), ReservedDepth);
    EXPECT_EQ(entryBound(*entry), NoValue);
    EXPECT_EQ(int(entry->staticEval), staticEval);
}

TEST(Quiescence, HopelessNodeReturnsAtOnce) {
    Searcher s;
    // Black has a queen, White no pawn on its seventh rank; four pieces on the
    // board; at qdepth 3 a node far below alpha returns without searching its captures.
    Position pos = searchPosition("3qk3/8/8/3r4/8/2N5/8/1B2K3 w - - 0 1");
    s.prepare(pos);
    Position copy = s.thread().rootPosition;
    int staticEval = evaluateNode(copy, s.thread(), 0);
    int alpha = staticEval + 1208 + 100 + 220 + 1;
    int v = runQsearch(s, pos, alpha, alpha + 1, 3, QsearchNonPv);
    EXPECT_EQ(v, staticEval);
    EXPECT_EQ(nodesOf(s.thread()), 0u);
    // Just inside the margin the node goes on to its captures; none can reach
    // alpha, so it fails low with alpha rather than its evaluation.
    alpha = staticEval + 1208 + 100 + 220 - 1;
    EXPECT_EQ(runQsearch(s, pos, alpha, alpha + 1, 3, QsearchNonPv), alpha);
}

TEST(Quiescence, AccumulatorOfTheChildEqualsARefresh) {
    SavedNetState savedNets;
    randomizeRegisteredNets(7);
    setAllLoaded(true);
    Searcher s;
    struct Case {
        const char* fen;
        Move move;
    } cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", mv("e5", "f7")},  // capture
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", mv("e1", "h1")},  // castling
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", mv("e5", "f6")},       // en passant
        {"r1bqkbnr/p1pppppp/2n5/8/8/8/1p3PPP/R1BQKBNR b KQkq - 0 1", mv("b2", "a1")},             // promotion
    };
    for (const Case& c : cases) {
        Position pos = searchPosition(c.fen);
        s.prepare(pos);
        SearchThread& t = s.thread();
        Position root = t.rootPosition;
        PlyState& parent = t.plyState(0);
        parent.netIndex = getMaterialEntry(*t.evalContext, root)->netIndex;
        ASSERT_GE(parent.netIndex, 0) << c.fen;
        positionNets[size_t(parent.netIndex)]->refreshAccumulator(root, parent.accumulator);

        Position child = root;
        makeMoveWithNet(child, root, c.move, t, 0, computeMoveCheckers(root, c.move, computeCheckSquares(root, root.us())));
        const PlyState& next = t.plyState(1);
        EXPECT_EQ(next.netIndex, getMaterialEntry(*t.evalContext, child)->netIndex) << c.fen;
        if (next.netIndex < 0) continue;
        const ChessBaseNet& net = *positionNets[size_t(next.netIndex)];
        alignas(64) int16_t fresh[AccumulatorWidth];
        net.refreshAccumulator(child, fresh);
        EXPECT_TRUE(sameAccumulator(net, fresh, next.accumulator)) << c.fen;
    }
}

// Without a loaded net the move step skips the choice; the child must still
// get what the material entry names (no net), quiet move or capture.
TEST(Quiescence, WithoutLoadedNetsTheChildHasNoNet) {
    SavedNetState savedNets;
    setAllLoaded(false);
    Searcher s;
    s.prepare(searchPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"));
    SearchThread& t = s.thread();
    const Position root = t.rootPosition;
    for (Move m : {mv("e5", "f7"), mv("a2", "a3")}) {
        Position child = root;
        makeMoveWithNet(child, root, m, t, 0, computeMoveCheckers(root, m, computeCheckSquares(root, root.us())));
        EXPECT_EQ(t.plyState(1).netIndex, -1);
        EXPECT_EQ(t.plyState(1).netIndex, getMaterialEntry(*t.evalContext, child)->netIndex);
    }
}

}  // namespace
