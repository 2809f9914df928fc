/*
 * Checks the per-thread search record: the defaults a fresh SearchThread starts with, how
 * prepareSearch readies it for a new root while keeping learned history, how beginIteration resets
 * state per depth and per principal-variation line, the millisecond clock, and that preparing a
 * search picks up networks loaded since the previous one. Records are built on the heap with
 * std::make_unique or come from a Searcher, and the functions are driven directly without a full
 * search.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>

#include "eval/evaluate.h"
#include "eval/net_test_support.h"
#include "search/search_thread.h"
#include "search_fixture.h"
#include "search_test_helpers.h"

using namespace searchtest;

namespace {

// Every ply state owns its own accumulator buffer: the set of pointers must reach PlyStackSize
// entries, so no two plies share one, and each must sit on a 64-byte boundary.
TEST(SearchThreadRecord, ConstructionSetsFlagsAndPlyBuffers) {
    auto thread = std::make_unique<SearchThread>();
    EXPECT_EQ(thread->nullMoveAllowed, 1);
    EXPECT_EQ(thread->standardThread, 1);
    EXPECT_EQ(thread->timedSearch, 1);
    EXPECT_EQ(thread->useTT, 1);
    EXPECT_EQ(thread->isMainThread, 0);
    EXPECT_EQ(thread->windowAtMateBound, 0);
    EXPECT_EQ(thread->currMoveNumber, 1);
    EXPECT_EQ(thread->replyMoveNumber, 1);
    EXPECT_EQ(thread->tt, nullptr);
    EXPECT_EQ(thread->rootMoves.count, 0);
    EXPECT_EQ(thread->quietHistory[7][4095], 0);
    EXPECT_EQ(thread->continuationHistory[1535][767], 0);
    std::set<const int16_t*> buffers;
    for (const PlyState& p : thread->plyStack) {
        EXPECT_EQ(p.netIndex, NetNeverComputed);
        EXPECT_EQ(p.accumulatorWidth, AccumulatorWidth);
        ASSERT_NE(p.accumulator, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p.accumulator) % 64, 0u);
        buffers.insert(p.accumulator);
    }
    EXPECT_EQ(buffers.size(), size_t(PlyStackSize));
    for (const PvMoves& pv : thread->pvTable) EXPECT_EQ(pv.length, 0u);
}

// The low 16 bits hold the middlegame half and the high 16 bits the endgame half, both signed. In
// the second case the raw value is -4 x 65536 - 12, whose upper bits read -5 because the negative
// lower half borrows one; splitContempt must still return -4.
TEST(SearchThreadRecord, ContemptSplitsIntoItsHalves) {
    struct {
        PackedScore packed;
        int mg, eg;
    } cases[] = {
        {(4 << 16) + 12, 12, 4},
        {PackedScore(uint32_t(-4) * 65536u + uint32_t(-12)), -12, -4},
        {0, 0, 0},
        {PackedScore(uint32_t(-30) * 65536u + 7u), 7, -30},
    };
    for (auto& c : cases) {
        ContemptHalves h = splitContempt(c.packed);
        EXPECT_EQ(h.mg, c.mg) << c.packed;
        EXPECT_EQ(h.eg, c.eg) << c.packed;
    }
}

// The root copy is given a wrong hash on purpose. prepareSearch must rebuild the hash, take
// rootPly from the position, copy the repetition table, and zero the counters and per-ply search
// fields. It must also keep each ply's accumulator buffer and leave the history tables alone.
TEST(SearchThreadRecord, PrepareSearchResetsTheRecordForANewRoot) {
    auto thread = std::make_unique<SearchThread>();
    TranspositionTable table;
    Position root = positionFromFen("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
    root.ply = 41;
    Position stale = root;
    stale.hash ^= 1;  // the copy is recomputed from the board
    RepetitionTable reps;
    clearRepetitions(reps);
    addRepetition(reps, 0x1111, 2);

    PlyState& p = thread->plyState(3);
    p.staticEval = 77;
    p.killers[0] = mv("e2", "e4");
    p.mateThreat = mv("d1", "h5");
    p.netIndex = 4;
    p.lastTo = 12;
    p.contIndex = 500;
    p.extension = 1;
    p.usefulCheck = 1;
    int16_t* buffer = p.accumulator;
    thread->pvTable[5].length = 9;
    thread->pvLines[2].bestMove = mv("a2", "a3");
    thread->pvLines[2].depth = 17;
    thread->nodes = 123456;
    thread->selDepth = 33;
    thread->quietHistory[1][2] = 99;

    prepareSearch(*thread, stale, table, reps, (4 << 16) + 12);
    EXPECT_EQ(thread->tt, &table);
    EXPECT_EQ(thread->rootPosition.hash, root.hash);
    EXPECT_EQ(thread->rootPly, 41u);
    EXPECT_EQ(repetitionsOf(thread->repetitions, 0x1111), 2u);
    EXPECT_EQ(thread->nextTimeCheck, 1000u);
    EXPECT_EQ(thread->nodes, 0u);
    EXPECT_EQ(thread->selDepth, 0);
    EXPECT_EQ(thread->searchStartMs, thread->lastGuiUpdateMs);
    EXPECT_EQ(p.staticEval, 0);
    EXPECT_EQ(p.killers[0], NullMove);
    EXPECT_EQ(p.mateThreat, NullMove);
    EXPECT_EQ(p.netIndex, NetNeverComputed);
    EXPECT_EQ(p.lastTo, -1);
    EXPECT_EQ(p.contIndex, 0);
    EXPECT_EQ(p.extension, 0);
    EXPECT_EQ(p.usefulCheck, 0);
    EXPECT_EQ(p.accumulator, buffer);
    EXPECT_EQ(thread->pvTable[5].length, 0u);
    EXPECT_EQ(thread->pvLines[2].bestMove, NullMove);
    EXPECT_EQ(thread->pvLines[2].depth, 1);
    EXPECT_EQ(thread->quietHistory[1][2], 99);  // learning tables live across searches

    clearHistoryTables(*thread);
    EXPECT_EQ(thread->quietHistory[1][2], 0);
}

TEST(SearchThreadRecord, BeginIterationResetsPliesOnlyForTheFirstLine) {
    auto thread = std::make_unique<SearchThread>();
    thread->windowAtMateBound = 1;
    thread->currMoveNumber = 9;
    thread->plyState(0).killers[1] = mv("g1", "f3");
    beginIteration(*thread, 7, 2);
    EXPECT_EQ(thread->depth, 7);
    EXPECT_EQ(thread->pvIndex, 2);
    EXPECT_EQ(thread->windowAtMateBound, 0);
    EXPECT_EQ(thread->currMoveNumber, 1);
    EXPECT_EQ(thread->plyState(0).killers[1], mv("g1", "f3"));

    thread->bestMoveTime = 3.5f;
    beginIteration(*thread, 8, 0);
    EXPECT_EQ(thread->bestMoveTime, 0.0f);
    EXPECT_EQ(thread->plyState(0).killers[1], NullMove);
    EXPECT_GT(thread->iterationStartMs, 0u);
}

// secondsSince turns a millisecond reading into float seconds, so a reading 1500 ms old gives at
// least 1.5.
TEST(SearchClock, SecondsSinceAnEarlierReading) {
    uint64_t start = nowMs() - 1500;
    float seconds = secondsSince(start);
    EXPECT_GE(seconds, 1.5f);
    EXPECT_LT(seconds, 60.0f);  // generous: only a wildly wrong unit would exceed it
    uint64_t first = nowMs();
    EXPECT_GE(nowMs(), first);  // monotonic
}

// The record's evaluation keeps material entries, which name the network chosen
// for the material; networks are loaded between searches (the workbench reloads
// them after training), and the next search must see the change.
TEST(SearchThreadRecord, NextSearchChoosesANetworkLoadedSinceTheLastOne) {
    SavedNetState restore;
    setAllLoaded(false);
    Searcher s;
    const Position pos = searchPosition("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8");
    s.prepare(pos);
    // With no network loaded, the material entry names no network (-1).
    EXPECT_EQ(getMaterialEntry(*s.thread().evalContext, pos)->netIndex, -1);

    randomizeRegisteredNets(5);
    setAllLoaded(true);
    // The second prepare uses the same searcher and the same position, yet it must not reuse the
    // entry that was made before the networks were loaded.
    s.prepare(pos);
    EXPECT_GE(getMaterialEntry(*s.thread().evalContext, pos)->netIndex, 0);
}

}  // namespace
