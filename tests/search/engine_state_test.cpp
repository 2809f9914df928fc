/*
 * Checks the starting values of EngineState and of the global engine record, the integers the
 * engine sides convert to, the RepetitionTable used by the draw tests, and the clamping of
 * requested search depths. The table tests show its layout: a key's low byte picks its first slot,
 * a taken slot moves the key to the next one and wraps from 0xFF to 0x00, and each slot keeps one
 * key with a count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "search/engine_state.h"
#include "engine/active_setting_values.h"

namespace {

TEST(EngineState, FreshRecordHoldsItsInitialValues) {
    auto fresh = std::make_unique<EngineState>();
    EXPECT_EQ(fresh->pending.mode, SearchMode::None);
    EXPECT_EQ(fresh->current.mode, SearchMode::None);
    EXPECT_EQ(fresh->pending.pending, 0);
    EXPECT_EQ(fresh->current.pending, 0);
    EXPECT_EQ(fresh->stop.load(), StopNone);
    EXPECT_EQ(fresh->ponderState.load(), NotPondering);
    EXPECT_EQ(fresh->lastScore[0], NoScore);
    EXPECT_EQ(fresh->lastScore[1], NoScore);
    EXPECT_EQ(fresh->multiPv, 1);
    EXPECT_EQ(fresh->requestedThreads, 1);
    EXPECT_EQ(fresh->threadCount, 1);
    EXPECT_EQ(fresh->syzygyProbeDepth, 2);
    EXPECT_TRUE(fresh->syzygyPath.empty());
    EXPECT_EQ(fresh->ttGeneration, 0u);
    EXPECT_EQ(fresh->tt.buckets, nullptr);
    for (const ThreadSlot& slot : fresh->threads) {
        EXPECT_EQ(slot.searchThread, nullptr);
        EXPECT_EQ(slot.startFlag, 0);
    }
    // The global record starts out the same way.
    EXPECT_EQ(engine.multiPv, 1);
    EXPECT_EQ(engine.lastScore[1], NoScore);
}

// Pins the integer each side converts to (White 0, Black 1, None 2, Both 3) and puts the global
// back so later tests see it unchanged.
TEST(EngineState, EngineSideIsSharedWithTheSettingsHooks) {
    EngineSide saved = engineSide;
    engineSide = EngineBoth;
    EXPECT_EQ(int(engineSide), 3);
    engineSide = saved;
    EXPECT_EQ(int(EngineWhite), 0);
    EXPECT_EQ(int(EngineBlack), 1);
    EXPECT_EQ(int(EngineNone), 2);
}

// Three adds of one key raise a single slot's count to 3, and that slot is 0x05, the key's low
// byte.
TEST(RepetitionTable, RepeatedKeyCountsInOneSlot) {
    RepetitionTable table;
    clearRepetitions(table);
    uint64_t key = 0x123456789ABCDE05ULL;
    for (int i = 0; i < 3; i++) EXPECT_TRUE(addRepetition(table, key));
    EXPECT_EQ(repetitionsOf(table, key), 3u);
    int slots = 0;
    for (uint64_t k : table.key) slots += k == key;
    EXPECT_EQ(slots, 1);
    EXPECT_EQ(table.key[0x05], key);
}

// a and b share the low byte 0x10, so b moves on to 0x11, taking its count of 2 in one call. The
// keys ending in 0xFF collide at the last slot, and the second one wraps to slot 0x00.
TEST(RepetitionTable, CollidingKeysTakeNeighbouringSlotsAndWrap) {
    RepetitionTable table;
    clearRepetitions(table);
    uint64_t a = 0xAA00000000000010ULL, b = 0xBB00000000000010ULL;
    addRepetition(table, a);
    addRepetition(table, b, 2);
    EXPECT_EQ(table.key[0x10], a);
    EXPECT_EQ(table.key[0x11], b);
    EXPECT_EQ(repetitionsOf(table, b), 2u);

    uint64_t last = 0x01000000000000FFULL, wrapped = 0x02000000000000FFULL;
    addRepetition(table, last);
    addRepetition(table, wrapped);
    EXPECT_EQ(table.key[0xFF], last);
    EXPECT_EQ(table.key[0x00], wrapped);
    EXPECT_EQ(repetitionsOf(table, wrapped), 1u);
}

// gameKey sits at 0x20 with 1 + 2 = 3 and pathKey at 0x21 with 2. Taking 2 from each leaves 1 and
// 0, and reaching 0 resets slot 0x21 to key 0.
TEST(RepetitionTable, RemovingTakesCountsAwayAndClearsTheKeyAtZero) {
    RepetitionTable table;
    clearRepetitions(table);
    uint64_t gameKey = 0x5000000000000020ULL, pathKey = 0x6000000000000020ULL;
    addRepetition(table, gameKey);
    addRepetition(table, gameKey, 2);  // the search path passes a game position
    addRepetition(table, pathKey, 2);
    removeRepetition(table, pathKey, 2);
    removeRepetition(table, gameKey, 2);
    EXPECT_EQ(repetitionsOf(table, gameKey), 1u);
    EXPECT_EQ(repetitionsOf(table, pathKey), 0u);
    EXPECT_EQ(table.key[0x21], 0u);
    removeRepetition(table, 0x7000000000000020ULL, 2);  // absent: nothing happens
    EXPECT_EQ(repetitionsOf(table, gameKey), 1u);
}

// Keys i << 8 | (i & 255) are distinct and nonzero, and they fill every slot. A new key is then
// refused and its lookup ends with 0, while a key already present still counts up.
TEST(RepetitionTable, FullTableRefusesNewKeysAndLookupsEnd) {
    RepetitionTable table;
    clearRepetitions(table);
    for (uint64_t i = 1; i <= RepetitionSlots; i++) ASSERT_TRUE(addRepetition(table, i << 8 | (i & 255)));
    uint64_t stranger = 0xFFFF00000000003CULL;
    EXPECT_FALSE(addRepetition(table, stranger));
    EXPECT_EQ(repetitionsOf(table, stranger), 0u);
    EXPECT_EQ(repetitionsOf(table, uint64_t(200) << 8 | 200), 1u);
    EXPECT_TRUE(addRepetition(table, uint64_t(200) << 8 | 200));  // a known key still counts up
    EXPECT_EQ(repetitionsOf(table, uint64_t(200) << 8 | 200), 2u);
}

// A cleared slot reads key 0, so key 0 is refused and its count reads 0.
TEST(RepetitionTable, KeyZeroIsNeverStored) {
    RepetitionTable table;
    clearRepetitions(table);
    EXPECT_FALSE(addRepetition(table, 0));
    EXPECT_EQ(repetitionsOf(table, 0), 0u);
}

// Requests below 1 become 1 and those above 100 become 100, even one past 32 bits. The
// static_assert keeps MaxSearchDepth within a byte's 127.
TEST(SearchLimits, OutsideDepthsAreClampedToTheTableDepthRange) {
    struct {
        int64_t requested;
        int32_t depth;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {50, 50}, {100, 100}, {101, 100}, {127, 100}, {300, 100},
                 {int64_t(1) << 40, 100}};
    for (auto& c : cases) EXPECT_EQ(clampSearchDepth(c.requested), c.depth) << c.requested;
    static_assert(MaxSearchDepth <= 127, "iteration depths must fit the table's depth byte");
    EXPECT_EQ(searchLimits.maxNodes, 0u);
}

}  // namespace
