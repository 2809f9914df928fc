// Several search threads on one table at once, as the engine runs them (Lazy
// SMP). Run under ThreadSanitizer by tests/tsan.sh.
#include <gtest/gtest.h>

#include "search/thread_counters.h"
#include "search_fixture.h"

namespace {

TEST(SearchConcurrent, HelperThreadsShareOneTable) {
    const char* positions[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    // Eight threads, so that thread 6 (no late root reductions) takes part; a
    // small table, so that the threads overwrite each other's entries.
    SearchTeam team(8, 1);
    for (const char* fen : positions) {
        Position root = searchPosition(fen);
        Move best = team.search(root, 9);
        EXPECT_TRUE(isMoveLegal(root, best, true, KindAny)) << fen;
        EXPECT_EQ(depthOf(team.record(0)), 9) << fen;
        uint64_t helperNodes = 0;
        for (int i = 1; i < team.size(); i++) helperNodes += nodesOf(team.record(i));
        EXPECT_GT(helperNodes, 0u) << fen;
    }
}

}  // namespace
