/*
 * Exercises the transposition table: sizing, resizing and clearing, and probing by a 24-bit check
 * kept beside an 8-bit generation. It also covers reservation placeholders, mate scores shifted by
 * ply, the proven-mate test and cutoff rules. Further tests cover how a store merges with an entry
 * for the same position, which of a bucket's five slots gets replaced, table-move validation and
 * the text dump. Slot tests share a 128-bucket table through a fixture whose store helper probes
 * first and otherwise picks a slot; fillEntry writes exact bucket states by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "search/engine_state.h"
#include "search/transposition_table.h"
#include "search_test_helpers.h"

using namespace searchtest;

namespace {

constexpr uint64_t MB = uint64_t(1) << 20;

// A key that lands in the given bucket with the given 24-bit check.
constexpr uint64_t keyFor(uint32_t key24, uint64_t bucket) { return uint64_t(key24) << 40 | bucket; }

// Each test starts from a freshly sized minimum table; bucket() reduces any index with the table
// mask.
struct TranspositionTableSlots : ::testing::Test {
    TranspositionTable table;
    void SetUp() override { ASSERT_TRUE(resizeTT(table, 0)); }  // 128 buckets
    TTBucket& bucket(uint64_t index) { return table.buckets[index & table.mask]; }
    // Writes a result the way a search would: it reuses the entry already holding the key, and
    // otherwise asks chooseTTSlot for a slot in the key's bucket. Alpha and beta decide the
    // recorded bound: a score at or above beta stores a lower bound, and one inside the window
    // stores an exact value.
    TTEntry* store(uint64_t key, int alpha, int beta, Move move, int score, int depth, int ply, int generation,
                   int staticEval = NoScore, uint8_t flags = 0) {
        TTEntry* e = probeTT(table, key);
        if (!e) e = chooseTTSlot(bucket(key), ttKey24(key), generation);
        storeTTEntry(e, key, int16_t(alpha), int16_t(beta), move, score, depth, ply, generation, staticEval, flags);
        return e;
    }
};

// The generation goes in the top byte of check, above the 24-bit key, and the flag bits sit above
// the two low bits that hold the bound. Score, evaluation and move are zeroed so that only
// generation, depth, bound and flags vary.
void fillEntry(TTEntry& e, uint32_t key24, int generation, int depth, int bound, uint8_t flagBits = 0) {
    e.check = uint32_t(generation) << 24 | key24;
    e.score = 0;
    e.staticEval = 0;
    e.move = 0;
    e.depth = int8_t(depth);
    e.flags = uint8_t(flagBits << 2 | bound);
}

// Buckets take 64 bytes: 4 MB gives 65536 of them and 16 KB gives 256. One byte short of 16 KB
// rounds down to 128, zero also gives the floor of 128, and 2 to the 45 bytes is capped at 2 to
// the 32 buckets.
TEST(TranspositionTableSize, BucketCountIsTheLargestPowerOfTwoThatFits) {
    struct {
        uint64_t bytes;
        uint64_t buckets;
    } cases[] = {
        {100 * MB, uint64_t(1) << 20}, {4 * MB, uint64_t(1) << 16}, {16 * 1024 - 1, 128},
        {16 * 1024, 256},              {0, 128},                    {uint64_t(1) << 45, uint64_t(1) << 32},
    };
    for (auto& c : cases) EXPECT_EQ(ttBucketCountFor(c.bytes), c.buckets) << c.bytes;
}

// 100 MB rounds down to 2 to the 20 buckets, so sizeBytes reports the 64 MB actually used. The low
// byte of the generation survives the resize, but the stored entry does not.
TEST(TranspositionTableSize, ResizeReplacesAndEmptiesTheTableButKeepsTheGeneration) {
    TranspositionTable table;
    ASSERT_TRUE(resizeTT(table, 4 * MB));
    EXPECT_EQ(table.mask, (uint64_t(1) << 16) - 1);
    EXPECT_EQ(table.sizeBytes, 4 * MB);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table.buckets) % 64, 0u);
    table.generation = 7;
    uint64_t key = keyFor(0x123456, 5);
    storeTTEntry(reserveTTEntry(table, key), key, -100, 100, 0, 10, 4, 0, 7, 5, 0);
    ASSERT_NE(probeTT(table, key), nullptr);

    ASSERT_TRUE(resizeTT(table, 100 * MB));
    EXPECT_EQ(table.mask, (uint64_t(1) << 20) - 1);
    EXPECT_EQ(table.sizeBytes, 64 * MB);
    EXPECT_EQ(uint8_t(table.generation), 7);
    EXPECT_EQ(probeTT(table, key), nullptr);
}

// Given a null buffer, replaceTTBuckets returns false and leaves the buckets, mask, size and
// entries as they were.
TEST(TranspositionTableSize, FailedAllocationKeepsTheOldTable) {
    TranspositionTable table;
    ASSERT_TRUE(resizeTT(table, 4 * MB));
    uint64_t key = keyFor(0xABCDEF, 9);
    storeTTEntry(reserveTTEntry(table, key), key, -100, 100, 0, 42, 6, 0, 0, 5, 0);
    TTBucket* before = table.buckets;

    EXPECT_FALSE(replaceTTBuckets(table, nullptr, uint64_t(1) << 20));
    EXPECT_EQ(table.buckets, before);
    EXPECT_EQ(table.mask, (uint64_t(1) << 16) - 1);
    EXPECT_EQ(table.sizeBytes, 4 * MB);
    TTEntry* e = probeTT(table, key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(int(e->score), 42);
}

TEST(TranspositionTableSize, ClearEmptiesEveryEntry) {
    TranspositionTable table;
    ASSERT_TRUE(resizeTT(table, 0));
    for (uint32_t i = 1; i <= 300; i++) {
        uint64_t key = keyFor(i, i * 7);
        // Every field non-zero, so that a clear that misses one shows.
        storeTTEntry(reserveTTEntry(table, key), key, -100, 100, encodeMove(12, 28), 1, 1, 0, 5, 33, Pv);
    }
    clearTT(table);
    for (uint64_t b = 0; b <= table.mask; b++)
        for (const TTEntry& e : table.buckets[b].entries) {
            EXPECT_EQ(uint32_t(e.check), 0u);
            EXPECT_EQ(int(e.score), 0);
            EXPECT_EQ(int(e.staticEval), 0);
            EXPECT_EQ(Move(e.move), NullMove);
            EXPECT_EQ(int(e.depth), 0);
            EXPECT_EQ(int(uint8_t(e.flags)), 0);
        }
}

// A hit needs both the bucket, taken from the key's low bits, and the 24-bit check, taken from bit
// 40 up; if either differs, the probe misses.
TEST_F(TranspositionTableSlots, ProbeFindsOnlyTheMatchingCheckBits) {
    uint64_t key = keyFor(0x00F00D, 3);
    EXPECT_EQ(probeTT(table, key), nullptr);
    TTEntry* e = store(key, -50, 50, 0, 10, 3, 0, 0);
    EXPECT_EQ(probeTT(table, key), e);
    EXPECT_EQ(probeTT(table, keyFor(0x00F00E, 3)), nullptr);
    // Same check bits in another bucket: a different position.
    EXPECT_EQ(probeTT(table, keyFor(0x00F00D, 4)), nullptr);
}

// A cleared slot has check 0, so a key whose check bits are zero finds it. Its zeroed flags read
// as an upper bound with score 0 and no move, and it does not cut.
TEST_F(TranspositionTableSlots, KeyWithZeroCheckBitsMatchesAnEmptySlot) {
    TTEntry* e = probeTT(table, keyFor(0, 12));
    ASSERT_NE(e, nullptr);
    int score = 1;
    EXPECT_FALSE(ttCutoff(e, -100, 100, 1, 0, score));
    EXPECT_EQ(score, 0);
    EXPECT_EQ(entryBound(*e), UpperBound);
    EXPECT_EQ(Move(e->move), NullMove);
}

// A reserved slot carries the current generation, ReservedDepth and NoValue. ttCutoff refuses it
// even for a query at depth -100 across the widest window.
TEST_F(TranspositionTableSlots, ReservationWritesAPlaceholderThatNeverCuts) {
    table.generation = 9;
    uint64_t key = keyFor(0x777777, 1);
    TTEntry* e = reserveTTEntry(table, key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(probeTT(table, key), e);
    EXPECT_EQ(entryGeneration(*e), 9);
    EXPECT_EQ(int(e->score), 0);
    EXPECT_EQ(int(e->staticEval), NoScore);
    EXPECT_EQ(Move(e->move), NullMove);
    EXPECT_EQ(int(e->depth), ReservedDepth);
    EXPECT_EQ(uint8_t(e->flags), NoValue);
    int score = 5;
    EXPECT_FALSE(ttCutoff(e, -30000, 30000, -100, 0, score));
}

// Mate scores are stored relative to the node: 9990 found at ply 5 is stored as 9995, and read
// back at ply 3 it gives 9992. The losing side mirrors this, and 8999 is not shifted.
TEST_F(TranspositionTableSlots, MateScoresAreStoredRelativeToTheNode) {
    uint64_t key = keyFor(0x0A0A0A, 2);
    TTEntry* e = store(key, -10001, 10001, 0, 9990, 8, 5, 0);
    EXPECT_EQ(int(e->score), 9995);
    int score = 0;
    EXPECT_TRUE(ttCutoff(e, -10001, 10001, 8, 3, score));
    EXPECT_EQ(score, 9992);

    uint64_t losing = keyFor(0x0B0B0B, 2);
    TTEntry* l = store(losing, -10001, 10001, 0, -9990, 8, 5, 0);
    EXPECT_EQ(int(l->score), -9995);
    ttCutoff(l, -10001, 10001, 8, 3, score);
    EXPECT_EQ(score, -9992);

    uint64_t quiet = keyFor(0x0C0C0C, 2);
    TTEntry* q = store(quiet, -10001, 10001, 0, 8999, 8, 5, 0);
    EXPECT_EQ(int(q->score), 8999);
}

// The distance to mate is 10000 minus the score, and it must fit within a horizon built from the
// depth. An upper bound proves only a loss, a lower bound only a win, an exact value either, and
// NoValue nothing.
TEST(TranspositionTableMate, ProvenMateNeedsTheMateWithinTheHorizon) {
    struct {
        int score, depth, bound;
        bool proven;
    } cases[] = {
        {9990, 8, LowerBound, true},  // 10 <= 8 + 4 + 2 + 2
        {9990, 2, LowerBound, false},  // 10 > 2 + 1 + 0 + 2
        {9990, 8, UpperBound, false},  {-9990, 8, UpperBound, true}, {-9990, 8, LowerBound, false},
        {9990, 8, Exact, true},        {-9990, 8, Exact, true},      {9990, 8, NoValue, false},
        {9400, 127, Exact, false},
        // Quiescence depths round toward minus infinity: -1 + (-1) + (-1) + 2 = -1 < 1.
        {9999, -1, LowerBound, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(isProvenMate(c.score, c.depth, c.bound), c.proven) << c.score << " " << c.depth << " " << c.bound;
}

// With a window of 9000 to 9001, a score of 9990 stores as a lower bound. storeTTEntry sets
// ProvenMate itself from isProvenMate and keeps other caller flags such as Pv. At depth 2 the mate
// is not proven, so the ProvenMate flag the caller passed is dropped.
TEST_F(TranspositionTableSlots, FreshStoreSetsProvenMateFromTheResult) {
    uint64_t deep = keyFor(0x111111, 6), shallow = keyFor(0x222222, 6);
    TTEntry* d = store(deep, 9000, 9001, 0, 9990, 8, 0, 0, NoScore, Pv);
    TTEntry* s = store(shallow, 9000, 9001, 0, 9990, 2, 0, 0, NoScore, ProvenMate);
    EXPECT_EQ(entryBound(*d), LowerBound);
    EXPECT_TRUE(hasTTFlag(*d, ProvenMate));
    EXPECT_TRUE(hasTTFlag(*d, Pv));
    // The caller's ProvenMate bit is never taken over.
    EXPECT_FALSE(hasTTFlag(*s, ProvenMate));
}

// ttCutoff always writes out the entry's score, shifted by ply 0, whether or not it cuts. The
// stored depth must reach the query depth, except near mate: the -9000 upper bound and the 8998
// lower bound cut at depth 1, while -8990 does not.
TEST_F(TranspositionTableSlots, CutoffRulesByBound) {
    struct {
        int bound, entryScore, entryDepth, alpha, beta, depth;
        bool cuts;
    } cases[] = {
        {UpperBound, -9000, 1, -8000, -7999, 10, true},  // a near-mate upper bound cuts at any depth
        {UpperBound, -8990, 1, -8000, -7999, 10, false},
        {UpperBound, 10, 5, 20, 21, 5, true},
        {UpperBound, 10, 4, 20, 21, 5, false},
        {UpperBound, 30, 9, 20, 21, 5, false},
        {LowerBound, 50, 5, 20, 40, 5, true},
        {LowerBound, 50, 4, 20, 40, 5, false},
        {LowerBound, 8998, 1, 20, 40, 9, true},
        {LowerBound, 30, 9, 20, 40, 5, false},
        {Exact, 30, 5, -100, 100, 5, true},
        {Exact, 30, 4, -100, 100, 5, false},
    };
    for (auto& c : cases) {
        TTEntry& e = bucket(0).entries[0];
        fillEntry(e, 0x42, 0, c.entryDepth, c.bound);
        e.score = int16_t(c.entryScore);
        int score = 0;
        EXPECT_EQ(ttCutoff(&e, int16_t(c.alpha), int16_t(c.beta), c.depth, 0, score), c.cuts)
            << "bound " << c.bound << " score " << c.entryScore;
        EXPECT_EQ(score, c.entryScore);
    }
}

// 9990 is below beta 9996, so the bound test fails. The ProvenMate flag still cuts when the stored
// depth 8 exceeds the query depth, but not when the depths are equal.
TEST_F(TranspositionTableSlots, ProvenMateCutsRegardlessOfWindowWhenDeeper) {
    TTEntry& e = bucket(0).entries[0];
    fillEntry(e, 0x42, 0, 8, LowerBound, ProvenMate);
    e.score = 9990;
    int score = 0;
    EXPECT_TRUE(ttCutoff(&e, 9995, 9996, 7, 0, score));   // fails the bound test, deeper proven mate
    EXPECT_FALSE(ttCutoff(&e, 9995, 9996, 8, 0, score));  // not deeper
}

// The first store, score 50 against beta 40 at depth 10, is a lower bound. Each later store is a
// lower bound at depth 6 or 5, with score 30 or 80, and the generation decides the depth-5 case.
TEST_F(TranspositionTableSlots, ShallowerLowerBoundsMergeByScore) {
    uint64_t key = keyFor(0x333333, 9);
    Move best = mv("e2", "e4");
    auto fresh = [&](int generation) {
        clearTT(table);
        TTEntry* e = store(key, 0, 40, best, 50, 10, 0, generation, 12);
        EXPECT_EQ(entryBound(*e), LowerBound);
        return e;
    };

    // A weaker lower bound only refreshes the generation.
    TTEntry* e = fresh(3);
    store(key, 0, 20, mv("d2", "d4"), 30, 6, 0, 4);
    EXPECT_EQ(int(e->score), 50);
    EXPECT_EQ(int(e->depth), 10);
    EXPECT_EQ(Move(e->move), best);
    EXPECT_EQ(entryGeneration(*e), 4);

    // A stronger one replaces it: 6 is not below 10 - 4.
    e = fresh(3);
    store(key, 0, 20, mv("d2", "d4"), 80, 6, 0, 3);
    EXPECT_EQ(int(e->score), 80);
    EXPECT_EQ(int(e->depth), 6);
    EXPECT_EQ(Move(e->move), mv("d2", "d4"));

    // Five plies shallower in the same generation: kept.
    e = fresh(3);
    store(key, 0, 20, mv("d2", "d4"), 80, 5, 0, 3);
    EXPECT_EQ(int(e->score), 50);
    EXPECT_EQ(int(e->depth), 10);

    // The same from another generation: replaced.
    e = fresh(3);
    store(key, 0, 20, mv("d2", "d4"), 80, 5, 0, 4);
    EXPECT_EQ(int(e->score), 80);
    EXPECT_EQ(int(e->depth), 5);
}

// An exact result at depth 3 does not replace the depth-9 lower bound; it only supplies the move
// and the evaluation, which was NoScore. In the second entry the evaluation 5 is already present
// and is kept, and the move is taken only from the depth-7 lower bound, two plies shallower.
TEST_F(TranspositionTableSlots, ShallowerExactResultOnlyFillsGaps) {
    uint64_t key = keyFor(0x444444, 10);
    TTEntry* e = store(key, -10, 10, NullMove, 40, 9, 0, 1, NoScore);
    ASSERT_EQ(entryBound(*e), LowerBound);
    store(key, -100, 100, mv("g1", "f3"), 15, 3, 0, 1, 22);
    EXPECT_EQ(int(e->score), 40);
    EXPECT_EQ(int(e->depth), 9);
    EXPECT_EQ(entryBound(*e), LowerBound);
    EXPECT_EQ(Move(e->move), mv("g1", "f3"));
    EXPECT_EQ(int(e->staticEval), 22);

    // A move is filled in by a lower bound only when at most two plies shallower.
    uint64_t other = keyFor(0x555555, 10);
    TTEntry* o = store(other, -10, 10, NullMove, 40, 9, 0, 1, 5);
    store(other, -100, 0, mv("b1", "c3"), 30, 6, 0, 1, 7);
    EXPECT_EQ(Move(o->move), NullMove);
    EXPECT_EQ(int(o->staticEval), 5);
    store(other, -100, 0, mv("b1", "c3"), 30, 7, 0, 1, 7);
    EXPECT_EQ(Move(o->move), mv("b1", "c3"));
}

// A deeper exact result with TtMarker as its move and NoScore as its evaluation keeps the old
// exact move and evaluation. In the second entry the move came from a depth-2 lower bound, so the
// depth-8 result's null move replaces it.
TEST_F(TranspositionTableSlots, RewriteKeepsTheOldMoveAndEvaluationWhenTheNewResultHasNone) {
    uint64_t key = keyFor(0x666666, 11);
    TTEntry* e = store(key, -10, 10, mv("e2", "e4"), 0, 5, 0, 1, 31);
    ASSERT_EQ(entryBound(*e), Exact);
    store(key, -10, 10, TtMarker, 5, 8, 0, 1, NoScore);
    EXPECT_EQ(int(e->depth), 8);
    EXPECT_EQ(int(e->score), 5);
    EXPECT_EQ(Move(e->move), mv("e2", "e4"));  // the old move was exact
    EXPECT_EQ(int(e->staticEval), 31);

    uint64_t shallow = keyFor(0x676767, 11);
    TTEntry* s = store(shallow, -10, 10, mv("e2", "e4"), 50, 2, 0, 1, 31);  // lower bound, depth 2
    store(shallow, -10, 10, NullMove, 5, 8, 0, 1, 3);
    EXPECT_EQ(Move(s->move), NullMove);  // 2 < 8 - 1 and not exact
}

// The first store is exact and proven, from a window of -10001 to 10001 and a score of 9990 at
// depth 8. The later stores show that the score survives both a deeper bound and a deeper exact
// result.
TEST_F(TranspositionTableSlots, ProvenMateIsNotWeakenedByALessExtremeScore) {
    uint64_t key = keyFor(0x888888, 12);
    TTEntry* e = store(key, -10001, 10001, mv("h5", "f7"), 9990, 8, 0, 1);
    ASSERT_TRUE(hasTTFlag(*e, ProvenMate));
    ASSERT_EQ(entryBound(*e), Exact);

    // A deeper lower bound with a normal score against an exact proven mate: kept.
    store(key, -10, 10, mv("a2", "a3"), 300, 12, 0, 1);
    EXPECT_EQ(int(e->score), 9990);
    EXPECT_EQ(int(e->depth), 8);
    EXPECT_EQ(Move(e->move), mv("h5", "f7"));

    // A deeper exact result takes over the slot but keeps the mate score.
    store(key, -400, 400, mv("a2", "a3"), 300, 12, 0, 1);
    EXPECT_EQ(int(e->score), 9990);
    EXPECT_EQ(int(e->depth), 12);
    EXPECT_EQ(entryBound(*e), Exact);
    EXPECT_EQ(Move(e->move), mv("a2", "a3"));
}

// storeTTEntry does not check who holds the slot: it writes key, depth, generation and flags for
// its own position, and the other position can no longer be found.
TEST_F(TranspositionTableSlots, StoreIntoASlotTakenByAnotherPositionOverwritesIt) {
    uint64_t mine = keyFor(0x999999, 13), theirs = keyFor(0x9999AA, 13);
    TTEntry* slot = reserveTTEntry(table, mine);
    fillEntry(*slot, ttKey24(theirs), 0, 30, Exact);  // another thread claimed it meanwhile
    storeTTEntry(slot, mine, -10, 10, NullMove, 3, 1, 0, 2, 4, NoChecks);
    EXPECT_EQ(entryKey24(*slot), ttKey24(mine));
    EXPECT_EQ(int(slot->depth), 1);
    EXPECT_EQ(entryGeneration(*slot), 2);
    EXPECT_EQ(entryFlagBits(*slot), NoChecks);
    EXPECT_EQ(probeTT(table, theirs), nullptr);
}

// Depths are clamped to the signed byte: 300 stores as 127, and -200 stays above ReservedDepth, so
// a stored result never reads as a reservation.
TEST_F(TranspositionTableSlots, StoredDepthStaysInsideItsByte) {
    uint64_t key = keyFor(0xAAAAAA, 14);
    TTEntry* e = store(key, -10, 10, NullMove, 0, 300, 0, 0);
    EXPECT_EQ(int(e->depth), 127);
    uint64_t other = keyFor(0xBBBBBB, 14);
    TTEntry* o = store(other, -10, 10, NullMove, 0, -200, 0, 0);
    EXPECT_GT(int(o->depth), ReservedDepth);
}

// A slot whose check already matches wins; otherwise the first empty slot, here entry 2, is taken
// before any replacement scoring.
TEST_F(TranspositionTableSlots, SlotChoiceTakesMatchingOrEmptySlotsFirst) {
    TTBucket& b = bucket(20);
    fillEntry(b.entries[0], 0x10, 5, 3, LowerBound);
    fillEntry(b.entries[1], 0x11, 5, 3, LowerBound);
    EXPECT_EQ(chooseTTSlot(b, 0x11, 5), &b.entries[1]);
    EXPECT_EQ(chooseTTSlot(b, 0x12, 5), &b.entries[2]);
}

// Each row fills the five slots of bucket 30 and names the slot chooseTTSlot must pick for a new
// key. The current generation is 5, except in the wrap-around row, where it is 255 and the
// generation-0 slot is the one replaced.
TEST_F(TranspositionTableSlots, SlotChoiceReplacesByAgeDepthAndBound) {
    struct Slot {
        int generation, depth, bound;
        uint8_t flags;
    };
    struct {
        const char* name;
        Slot slots[5];
        int chosen;
    } cases[] = {
        {"shallowest of the current generation", {{5, 10, 1, 0}, {5, 3, 1, 0}, {5, 7, 0, 0}, {5, 4, 1, 0}, {5, 12, 0, 0}}, 1},
        {"three generations old beats any depth", {{5, 1, 1, 0}, {5, 0, 1, 0}, {2, 60, 1, 0}, {5, 3, 1, 0}, {5, 1, 0, 0}}, 2},
        {"age counts 4 per generation", {{5, 3, 1, 0}, {4, 6, 1, 0}, {5, 2, 1, 0}, {5, 8, 1, 0}, {5, 9, 1, 0}}, 1},
        {"no wrap-around in the age", {{255, 3, 1, 0}, {0, 3, 1, 0}, {254, 3, 1, 0}, {255, 3, 1, 0}, {255, 4, 1, 0}}, 1},
        {"reserved slot scores 127", {{5, 3, 1, 0}, {5, -127, 3, 0}, {5, 2, 1, 0}, {5, 3, 1, 0}, {5, 1, 1, 0}}, 1},
        {"exact costs 4", {{5, 2, 2, 0}, {5, 5, 1, 0}, {5, 5, 1, 0}, {5, 5, 1, 0}, {5, 5, 1, 0}}, 1},
        {"proven mate costs 2", {{5, 4, 1, ProvenMate}, {5, 5, 1, 0}, {5, 6, 1, 0}, {5, 6, 1, 0}, {5, 6, 1, 0}}, 1},
        {"equal values: the earlier wins", {{5, 4, 1, 0}, {5, 4, 1, 0}, {5, 6, 1, 0}, {5, 6, 1, 0}, {5, 6, 1, 0}}, 0},
    };
    for (auto& c : cases) {
        TTBucket& b = bucket(30);
        for (int i = 0; i < 5; i++)
            fillEntry(b.entries[i], 0x100 + i, c.slots[i].generation, c.slots[i].depth, c.slots[i].bound,
                      c.slots[i].flags);
        uint32_t generation = c.slots[0].generation == 255 ? 255 : 5;
        EXPECT_EQ(chooseTTSlot(b, 0x200, generation), &b.entries[c.chosen]) << c.name;
    }
}

// A rook jump to h8 fits because its from-square holds a piece of the side to move. A move from an
// empty square, one of the opponent's piece, and the null and marker moves do not fit.
TEST(TranspositionTableMove, TableMoveMustBelongToTheSideToMove) {
    Position pos = positionFromFen("4k3/8/8/8/8/8/4P3/4K2R w K - 0 1");
    struct {
        Move move;
        bool fits;
    } cases[] = {
        {mv("e2", "e4"), true},   {mv("h1", "h8"), true},  // shape is not checked, only the piece
        {mv("d2", "d4"), false},  // empty from-square
        {mv("e8", "e7"), false},  // the opponent's piece
        {NullMove, false},        {TtMarker, false}, {DrawMarker, false},
    };
    for (auto& c : cases) EXPECT_EQ(ttMoveFitsPosition(pos, c.move), c.fits) << c.move;
    Position black = positionFromFen("4k3/8/8/8/8/8/4P3/4K2R b K - 0 1");
    EXPECT_TRUE(ttMoveFitsPosition(black, mv("e8", "e7")));
    EXPECT_FALSE(ttMoveFitsPosition(black, mv("e2", "e4")));
}

// For a missing position, the text lists the depths of all five slots. A found entry shows score,
// move, depth, bound, age, static evaluation and flag names. The Black position's values are shown
// negated, so its lower bound of 9995 reads as <= -9995 under Fail High.
TEST(TranspositionTableDisplay, DescribesMissingAndFoundEntries) {
    initChessOnce();
    TranspositionTable table;
    ASSERT_TRUE(resizeTT(table, 0));
    Position white = positionFromFen(StartFen);
    std::string missing = describeTTEntryText(table, white);
    EXPECT_EQ(missing, "Not Found\n(0 / 5 in bucket)\ndepth = 0 \ndepth = 0 \ndepth = 0 \ndepth = 0 \ndepth = 0 \n");

    table.generation = 3;
    TTEntry* e = reserveTTEntry(table, white.hash);
    storeTTEntry(e, white.hash, 0, 100, mv("e2", "e4"), 25, 7, 0, 3, -12, Singular | Pv | NoMateThreat);
    EXPECT_EQ(describeTTEntryText(table, white),
              "Eval: 25  \nMove: e2-e4   \nDepth: 7\nExact\nAge: 3\nStatic Eval: -12\nSingular | Pv | No Mate Threat | ");

    Position black = positionFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    TTEntry* b = reserveTTEntry(table, black.hash);
    storeTTEntry(b, black.hash, 0, 10, NullMove, 9995, 9, 0, 3, 40, NoChecks | NoMateThreat);
    EXPECT_EQ(describeTTEntryText(table, black),
              "Eval: <= -9995  \nMove:  \nDepth: 9\nFail High\nAge: 3\nStatic Eval: -40\nNo Checks | Mate\n");
}

}  // namespace
