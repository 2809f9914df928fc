// Time allocation: target and extra time for whole-game clocks, periods of a
// fixed number of moves and a known number of moves left.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "chess/make_move.h"
#include "search/engine_state.h"
#include "engine/time_allocation.h"

namespace {

class TimeAllocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedLimits = searchLimits;
        savedPonder = engine.ponderEnabled;
        savedFirst = engine.firstSearch;
        savedPly = currentPosition.ply;
    }
    void TearDown() override {
        searchLimits = savedLimits;
        engine.ponderEnabled = savedPonder;
        engine.firstSearch = savedFirst;
        currentPosition.ply = savedPly;
    }
    SearchLimits savedLimits{};
    uint32_t savedPonder = 0;
    uint8_t savedFirst = 0;
    uint16_t savedPly = 0;
};

void expectTimes(float target, float extra) {
    EXPECT_NEAR(searchLimits.targetTime, target, 1e-5f * std::max(1.0f, target));
    EXPECT_NEAR(searchLimits.extraTime, extra, 1e-5f * std::max(1.0f, extra));
}

TEST_F(TimeAllocationTest, WorkedExamples) {
    // What the clock holds once the safety margin is set aside.
    const float Ten = 10 - ClockSafetyMargin, Twenty = 20 - ClockSafetyMargin, Thirty = 30 - ClockSafetyMargin,
                Sixty = 60 - ClockSafetyMargin;
    const struct {
        const char* name;
        float remaining;
        int movesToGo;
        float increment;
        bool ponder;
        bool firstSearch;
        int ply;
        float target;
        float extra;
    } cases[] = {
        // 60 s is not below 60: only the clock's safety margin; extra capped at 3.75 targets.
        {"sixty seconds sudden death", 60, 0, 0, false, false, 0, Sixty / 40, 3.75f * Sixty / 40},
        {"ten seconds sudden death", 10, 0, 0, false, false, 0, 0.2375f, 0.890625f},
        {"ten seconds with increment", 10, 0, 1, false, false, 0, Ten / 34 + 0.85f, 3.75f * (Ten / 34 + 0.85f)},
        {"no time left", 0, 0, 0, false, false, 0, 0.001f, 0.0f},
        {"period of 40 at ply 20", 100, 40, 0, false, false, 20, 99.5f / 31.5f, 3.75f * 99.5f / 31.5f},
        {"period of 40 at the start", 300, 40, 0, false, false, 0, 299.5f / 41.5f, 3.75f * 299.5f / 41.5f},
        // White's 40th move: one move left in the period.
        {"last move of the period", 100, 40, 0, false, false, 78, 39.8f, 19.8f},
        // Black's 40th move, then the next period starts with 40 moves again.
        {"period wraps for Black", 100, 40, 0, false, false, 79, 99.5f / 41.5f, 3.75f * 99.5f / 41.5f},
        {"period wraps for White", 100, 40, 0, false, false, 80, 99.5f / 41.5f, 3.75f * 99.5f / 41.5f},
        {"pondering with increment", 30, 0, 2, true, false, 0, Thirty / 28 + 1.7f, 3.75f * (Thirty / 28 + 1.7f)},
        {"pondering without increment", 60, 0, 0, true, false, 0, Sixty / 34, 3.75f * Sixty / 34},
        {"first search of a game", 60, 0, 0, false, true, 0, Sixty / 40 * 1.25f, 3.75f * Sixty / 40 * 1.25f},
        // The target is only stored as 1.25 times the base; the increment share
        // then uses the raised value.
        {"first search with increment", 20, 0, 1, false, true, 0, Twenty / 34 * 1.25f + 0.85f,
         3.75f * (Twenty / 34 * 1.25f + 0.85f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.ponderEnabled = c.ponder;
        engine.firstSearch = c.firstSearch;
        currentPosition.ply = uint16_t(c.ply);
        allocateTime(engine, c.remaining, c.movesToGo, c.increment);
        expectTimes(c.target, c.extra);
    }
}

TEST_F(TimeAllocationTest, KnownMovesLeft) {
    const float Ten = 10 - ClockSafetyMargin, Twenty = 20 - ClockSafetyMargin, Thirty = 30 - ClockSafetyMargin,
                Sixty = 60 - ClockSafetyMargin;
    const struct {
        int movesLeft;
        float remaining;
        float increment;
        float target;
        float extra;
    } cases[] = {
        {20, 60, 0, Sixty / 21.5f, 3.75f * Sixty / 21.5f},
        // The increment is added only while the clock holds 1.2 increments more.
        {2, 20, 5, Twenty / 3.5f + 5, 0.0f},
        {1, 20, 10, Twenty / 2.5f, Twenty - 2 * Twenty / 2.5f - 0.1f},
        // Never more than 5/7 of the clock.
        {1, 30, 10, Thirty * 0.71428573f, 0.0f},
        // Moves left of 0 or below (a "movestogo 0") still give a positive target.
        {0, 10, 0, Ten / 1.5f, 0.0f},
        {-5, 10, 0, 0.001f, 0.00375f},
        // A negative clock (a period's safety margin on an empty clock).
        {10, -0.5f, 0, 0.001f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.movesLeft << " moves, " << c.remaining << " s, +" << c.increment);
        allocateTimeForMoves(c.movesLeft, c.remaining, c.increment);
        expectTimes(c.target, c.extra);
    }
}

// Whatever the clock, the whole plan (the target and all of the extra time)
// leaves the safety margin on the clock, or is the shortest search when the
// clock no longer holds the margin. Increments are only added after the move,
// so they never count towards it.
TEST_F(TimeAllocationTest, PlanLeavesTheSafetyMarginOnTheClock) {
    const struct {
        const char* name;
        float remaining;
        bool movesLeftKnown;  // movesToGo is the UCI "movestogo" count, not a period length
        int movesToGo;
        float increment;
        bool ponder;
        bool firstSearch;
        int ply;
    } cases[] = {
        {"1+0.01 at the start", 1.0f, false, 0, 0.01f, false, true, 0},
        {"1+0.01 run down", 0.3f, false, 0, 0.01f, false, false, 60},
        {"1+0.01 near the margin", ClockSafetyMargin + 0.01f, false, 0, 0.01f, true, false, 80},
        {"1+0.01 below the margin", ClockSafetyMargin * 0.5f, false, 0, 0.01f, false, false, 80},
        {"5+0.05 at the start", 5.0f, false, 0, 0.05f, true, true, 0},
        {"5+0.05 run down", ClockSafetyMargin + 0.05f, false, 0, 0.05f, false, false, 90},
        {"increment larger than the clock", ClockSafetyMargin + 0.1f, false, 0, 2.0f, true, false, 30},
        {"long game with increment", 300.0f, false, 0, 30.0f, false, false, 10},
        {"a minute, no increment", 61.0f, false, 0, 0.0f, false, true, 0},
        {"sudden death run down", 0.4f, false, 0, 0.0f, false, false, 100},
        {"movestogo 1", 1.0f, true, 1, 0.0f, false, false, 0},
        {"movestogo 1 with increment", 0.3f, true, 1, 0.1f, false, false, 0},
        {"movestogo 1 on a tiny clock", ClockSafetyMargin + 0.02f, true, 1, 0.0f, false, false, 0},
        {"movestogo 40 on a tiny clock with increment", ClockSafetyMargin + 0.03f, true, 40, 0.05f, false, false, 0},
        {"movestogo 0", 2.0f, true, 0, 0.0f, false, false, 0},
        {"period of 40, last move", 0.6f, false, 40, 0.0f, false, false, 78},
        {"period of 2 with increment", 0.7f, false, 2, 0.2f, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.ponderEnabled = c.ponder;
        engine.firstSearch = c.firstSearch;
        currentPosition.ply = uint16_t(c.ply);
        if (c.movesLeftKnown)
            allocateTimeForMoves(c.movesToGo, c.remaining, c.increment);
        else
            allocateTime(engine, c.remaining, c.movesToGo, c.increment);
        float plan = searchLimits.targetTime + searchLimits.extraTime;
        EXPECT_GE(searchLimits.targetTime, 0.001f);
        EXPECT_GE(searchLimits.extraTime, 0.0f);
        EXPECT_LE(plan, std::max(c.remaining - ClockSafetyMargin, 0.001f) * (1 + 1e-6f));
    }
}

// "nan" or "inf" as a clock or an increment must not make a search that never
// ends: such a clock counts as empty, such an increment as none.
TEST_F(TimeAllocationTest, UnusableNumbersGiveTheShortestSearch) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    engine.ponderEnabled = 0;
    engine.firstSearch = 0;
    currentPosition.ply = 20;
    for (float clock : {nan, inf, -inf}) {
        SCOPED_TRACE(clock);
        for (int movesToGo : {0, 40}) {
            allocateTime(engine, clock, movesToGo, 0.5f);
            expectTimes(0.001f, 0.0f);
        }
        allocateTimeForMoves(10, clock, 0.5f);
        expectTimes(0.001f, 0.0f);
    }
    for (float increment : {nan, inf}) {
        SCOPED_TRACE(increment);
        allocateTime(engine, 10.0f, 0, 0.0f);
        SearchLimits withoutIncrement = searchLimits;
        allocateTime(engine, 10.0f, 0, increment);
        expectTimes(withoutIncrement.targetTime, withoutIncrement.extraTime);
        allocateTimeForMoves(10, 10.0f, 0.0f);
        withoutIncrement = searchLimits;
        allocateTimeForMoves(10, 10.0f, increment);
        expectTimes(withoutIncrement.targetTime, withoutIncrement.extraTime);
    }
    for (double value : {1000.0, -5.0, 0.0}) EXPECT_TRUE(isUsableClockValue(value)) << value;
    for (double value : {double(nan), double(inf), -double(inf), 1e300, -1e300})
        EXPECT_FALSE(isUsableClockValue(value)) << value;
}

}  // namespace
