// Positions where one selective rule of the main search decides the result:
// the reverse-futility margin, the value ProbCut returns, and search thread 6,
// which never reduces a root move. The bench's pinned node count (engine tests)
// guards the rules as a whole.
#include <gtest/gtest.h>

#include "chess/movegen.h"
#include "search/search.h"
#include "search/thread_counters.h"
#include "search_fixture.h"

namespace {

// White to move wins the queen on e5 with d4xe5; White is a knight up, so the
// static evaluation is positive and the node counts as improving. Six pieces:
// no few-pieces widening of the margin.
constexpr const char* QueenEnPrise = "r5k1/p4pp1/7p/4q3/3P4/8/P4PPP/RNB2RK1 w - - 0 1";

struct NodeSearch {
    Searcher searcher;
    Position node;
    int staticEval = 0;
};

// The node two plies below the root, as its parent's move loop calls it: a zero
// window below beta, an ordinary child expected to fail high. The plies above it
// are fresh: no threat, no pawn push, static evaluation 0.
void prepareNode(NodeSearch& s, const char* fen) {
    constexpr int NodePly = 2;
    s.node = searchPosition(fen);
    s.node.ply = 10;
    s.searcher.prepare(s.node);
    SearchThread& t = s.searcher.thread();
    t.rootPly = s.node.ply - NodePly;
    t.isMainThread = 1;
    t.timedSearch = 0;
    Position copy = s.node;
    s.staticEval = evaluate(copy, *t.evalContext);
}

int searchNode(NodeSearch& s, int beta, int depth) {
    Position copy = s.node;
    return search(copy, beta - 1, beta, depth, s.searcher.thread(), OrdinaryChild, CutNode, NullMove);
}

// The null move would decide these nodes first; move pruning would leave the
// searched value a bound at beta instead of the queen's worth.
void isolateTheRule() {
    searchSwitches.nullMovePruning = 0;
    searchSwitches.lateMovePruning = 0;
}

TEST(SelectiveRules, ReverseFutilityCutsOnlyBeyondItsMargin) {
    SavedSwitches saved;
    isolateTheRule();
    // Depth 3, improving, quiet parent: margin 120 x 3 + 60 + 120 = 540.
    constexpr int Depth = 3, Margin = 540;
    {
        NodeSearch s;
        prepareNode(s, QueenEnPrise);
        ASSERT_GT(s.staticEval, 0);
        EXPECT_EQ(searchNode(s, s.staticEval - Margin - 1, Depth), s.staticEval) << "just beyond the margin";
    }
    {
        // On the margin the node is searched, and taking the queen is worth far more.
        NodeSearch s;
        prepareNode(s, QueenEnPrise);
        EXPECT_GT(searchNode(s, s.staticEval - Margin, Depth), s.staticEval + 300) << "on the margin";
    }
}

TEST(SelectiveRules, ProbCutReturnsItsRaisedBetaNotTheSearchedValue) {
    SavedSwitches saved;
    isolateTheRule();
    NodeSearch s;
    prepareNode(s, QueenEnPrise);
    // eval >= beta and depth 6: the queen capture passes the shallow test at beta + 160.
    const int beta = s.staticEval;
    EXPECT_EQ(searchNode(s, beta, 6), beta + 160);
    // Without ProbCut the same node finds the queen's worth.
    searchSwitches.probCutPruning = 0;
    NodeSearch plain;
    prepareNode(plain, QueenEnPrise);
    EXPECT_GT(searchNode(plain, beta, 6), beta + 500);
}

// Thread 6 searches every root move at full depth; the other threads reduce
// root moves from the third on. The same search on the two kinds of thread
// differs with a full root, and is the same with only two root moves.
TEST(SelectiveRules, ThreadSixNeverReducesARootMove) {
    const SearchLimits saved = searchLimits;
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"}) {
        Position root = searchPosition(fen);
        for (int rootMoves : {0, 2}) {
            Searcher reducing, full;
            full.thread().standardThread = 0;
            MoveList legal;
            generateLegalMoves(root, legal);
            searchLimits.searchMoveCount = rootMoves;
            for (int i = 0; i < rootMoves; i++) searchLimits.searchMoves[i] = legal.moves[i];
            reducing.searchToDepth(root, 9);
            full.searchToDepth(root, 9);
            if (rootMoves == 0)
                EXPECT_NE(nodesOf(full.thread()), nodesOf(reducing.thread())) << fen;
            else
                EXPECT_EQ(nodesOf(full.thread()), nodesOf(reducing.thread())) << fen << ", two root moves";
        }
    }
    searchLimits = saved;
}

}  // namespace
