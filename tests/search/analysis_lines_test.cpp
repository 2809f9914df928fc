// Several principal lines in analysis: each line searches the root moves not
// taken by the lines above it, and the lines come out ordered by score even when
// a later line's search finds more than an earlier one did.
#include <gtest/gtest.h>

#include <algorithm>

#include "search_fixture.h"

namespace {

// The engine fields and limits of an analysis, put back afterwards.
class AnalysisScope {
public:
    explicit AnalysisScope(int lines)
        : limits_(searchLimits), mode_(engine.current.mode), multiPv_(engine.multiPv) {
        searchLimits.maxNodes = 0;
        searchLimits.targetTime = 1e6f;
        searchLimits.extraTime = 0;
        searchLimits.searchMoveCount = 0;
        engine.current.mode = SearchMode::Analyze;
        engine.multiPv = lines;
        engine.stop = StopNone;
        engine.ponderState = NotPondering;
        engine.searching = 1;
    }
    ~AnalysisScope() {
        searchLimits = limits_;
        engine.current.mode = mode_;
        engine.multiPv = multiPv_;
        engine.searching = 0;
    }

private:
    SearchLimits limits_;
    SearchMode mode_;
    int32_t multiPv_;
};

// Positions from the sample games where, searched line by line, a later line
// scored above an earlier one at one of these depths.
const char* const Positions[] = {
    "r4r1k/1pp3N1/7p/p1P1pn2/PbB1NP2/3QP3/1B4nq/2KR4 b - - 0 21",
    "8/8/KR2kp2/p3p3/r7/8/P4P2/8 b - - 0 39",
    "4k2r/6pp/5nn1/prPp1B2/4b3/1P3NP1/3N3P/R2KR3 w k - 0 22",
    "r2qkbnr/pb3pp1/1np1p3/3p3p/1p1PP3/PPN1BPPN/2P3BP/R2QK2R w KQkq - 0 7",
    "8/1R4pk/3PK2p/P6P/6P1/q7/5b2/8 b - - 12 86",
};

TEST(AnalysisLines, FourLinesAreOrderedByScoreWithTheirRootMoves) {
    constexpr int Lines = 4;
    AnalysisScope scope(Lines);
    for (const char* fen : Positions) {
        Position root = searchPosition(fen);
        for (int depth : {5, 7}) {
            Searcher s;
            s.prepare(root);
            s.thread().isMainThread = 1;
            s.thread().timedSearch = 0;
            Move best = NullMove;
            iterativeDeepening(best, depth, s.thread());
            const SearchThread& t = s.thread();
            ASSERT_GE(t.rootMoves.count, Lines) << fen;
            EXPECT_EQ(best, t.pvLines[0].bestMove) << fen;
            for (int l = 0; l < Lines; l++) {
                const PvLine& line = t.pvLines[l];
                EXPECT_EQ(t.rootMoves.moves[l], line.bestMove) << fen << " depth " << depth << " line " << l;
                if (l == 0) continue;
                EXPECT_LE(line.score, t.pvLines[l - 1].score) << fen << " depth " << depth << " line " << l;
                const Move* earlier = t.rootMoves.moves;
                EXPECT_EQ(std::find(earlier, earlier + l, line.bestMove), earlier + l) << fen << " line " << l;
            }
        }
    }
}

}  // namespace
