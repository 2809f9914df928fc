// The main thread's clock and stop decisions on short clocks: the first
// iteration ends once it has a searched move, and no iteration starts after
// the time limit has passed. Limits already passed stand for a short clock, so
// that nothing here depends on the speed of the machine.
#include <gtest/gtest.h>

#include "chess/attacks.h"
#include "search/thread_counters.h"
#include "search_fixture.h"

namespace {

// Seven queens a side: the first iteration alone takes thousands of nodes.
constexpr const char* HeavyFirstIteration = "k7/qqqqqqq1/8/8/8/8/QQQQQQQ1/K7 w - - 0 1";
constexpr const char* StartPosition = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A timed search as the engine runs one for "go": the engine fields and limits
// it reads are put back afterwards.
class TimedSearch : public ::testing::Test {
protected:
    void SetUp() override {
        limits_ = searchLimits;
        mode_ = engine.current.mode;
        searchLimits.maxNodes = 0;
        searchLimits.searchMoveCount = 0;
        searchLimits.extraTime = 0;
        engine.current.mode = SearchMode::Think;
        engine.stop = StopNone;
        engine.ponderState = NotPondering;
        engine.searching = 1;
    }
    void TearDown() override {
        searchLimits = limits_;
        engine.current.mode = mode_;
        engine.stop = StopNone;
        engine.ponderState = NotPondering;
        engine.searching = 0;
    }

    static Move search(Searcher& s, const Position& root, int maxDepth) {
        s.prepare(root);
        s.thread().isMainThread = 1;
        s.thread().timedSearch = 1;
        Move best = NullMove;
        iterativeDeepening(best, maxDepth, s.thread());
        return best;
    }

    static uint64_t firstIterationNodes(const Position& root) {
        Searcher s;
        s.searchToDepth(root, 1);
        return nodesOf(s.thread());
    }

private:
    SearchLimits limits_{};
    SearchMode mode_{};
};

// A clock spent before the search starts (a negative limit: whatever the clock
// reads, the time is up at every check), and a stop sent before it starts.
TEST_F(TimedSearch, FirstIterationEndsWithItsFirstSearchedMove) {
    Position root = searchPosition(HeavyFirstIteration);
    const uint64_t fullIteration = firstIterationNodes(root);
    ASSERT_GT(fullIteration, 5000u) << "the position no longer makes a long first iteration";
    for (bool byStop : {false, true}) {
        SCOPED_TRACE(byStop ? "stop" : "clock");
        searchLimits.targetTime = byStop ? 1e6f : -1.0f;
        engine.stop = byStop ? StopAndReport : StopNone;
        Searcher s;
        Move best = search(s, root, 20);
        EXPECT_TRUE(isMoveLegal(root, best, true, KindAny));
        EXPECT_EQ(best, s.line().bestMove) << "the move searched, not a fallback";
        EXPECT_EQ(depthOf(s.thread()), 1);
        EXPECT_LT(nodesOf(s.thread()), fullIteration);
    }
}

// Depths 1 to 3 end on the clock between iterations as well: a quick first
// iteration is not followed by a second one that could only be aborted.
TEST_F(TimedSearch, NoIterationStartsAfterTheTimeIsUp) {
    Position root = searchPosition(StartPosition);
    searchLimits.targetTime = -1.0f;
    Searcher s;
    Move best = search(s, root, 20);
    EXPECT_TRUE(isMoveLegal(root, best, true, KindAny));
    EXPECT_EQ(depthOf(s.thread()), 1);
    EXPECT_EQ(nodesOf(s.thread()), firstIterationNodes(root));
}

// Pondering and node limits keep their rules: the clock does not end a
// pondering search, and a node limit still lets the first iteration finish.
TEST_F(TimedSearch, PonderingAndNodeLimitsLeaveTheFirstIterationWhole) {
    Position root = searchPosition(HeavyFirstIteration);
    const uint64_t fullIteration = firstIterationNodes(root);
    searchLimits.maxNodes = 100;
    searchLimits.targetTime = 1e6f;
    Searcher limited;
    search(limited, root, 20);
    EXPECT_EQ(depthOf(limited.thread()), 2) << "stopped in the second iteration";
    EXPECT_GE(nodesOf(limited.thread()), fullIteration);

    searchLimits.maxNodes = 0;
    searchLimits.targetTime = -1.0f;
    engine.current.mode = SearchMode::Ponder;
    engine.ponderState = Pondering;
    Searcher pondering;
    search(pondering, root, 2);
    EXPECT_EQ(depthOf(pondering.thread()), 2) << "the clock does not run while pondering";
}

}  // namespace
