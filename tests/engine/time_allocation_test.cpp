// Time allocation: target and extra time for whole-game clocks, periods of a
// fixed number of moves and a known number of moves left.
#include <gtest/gtest.h>

#include <algorithm>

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
        // 60 s is not below 60: no safety margin; 60/40, extra capped at 3.75 targets.
        {"sixty seconds sudden death", 60, 0, 0, false, false, 0, 1.5f, 5.625f},
        {"ten seconds sudden death", 10, 0, 0, false, false, 0, 0.2375f, 0.890625f},
        {"ten seconds with increment", 10, 0, 1, false, false, 0, 10.0f / 34 + 0.85f, 3.75f * (10.0f / 34 + 0.85f)},
        {"no time left", 0, 0, 0, false, false, 0, 0.001f, 0.0f},
        {"period of 40 at ply 20", 100, 40, 0, false, false, 20, 99.5f / 31.5f, 3.75f * 99.5f / 31.5f},
        {"period of 40 at the start", 300, 40, 0, false, false, 0, 299.5f / 41.5f, 3.75f * 299.5f / 41.5f},
        // White's 40th move: one move left in the period.
        {"last move of the period", 100, 40, 0, false, false, 78, 39.8f, 19.8f},
        // Black's 40th move, then the next period starts with 40 moves again.
        {"period wraps for Black", 100, 40, 0, false, false, 79, 99.5f / 41.5f, 3.75f * 99.5f / 41.5f},
        {"period wraps for White", 100, 40, 0, false, false, 80, 99.5f / 41.5f, 3.75f * 99.5f / 41.5f},
        {"pondering with increment", 30, 0, 2, true, false, 0, 30.0f / 28 + 1.7f, 3.75f * (30.0f / 28 + 1.7f)},
        {"pondering without increment", 60, 0, 0, true, false, 0, 60.0f / 34, 3.75f * 60.0f / 34},
        {"first search of a game", 60, 0, 0, false, true, 0, 1.875f, 7.03125f},
        // The target is only stored as 1.25 times the base; the increment share
        // then uses the raised value.
        {"first search with increment", 20, 0, 1, false, true, 0, 20.0f / 34 * 1.25f + 0.85f,
         3.75f * (20.0f / 34 * 1.25f + 0.85f)},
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
    const struct {
        int movesLeft;
        float remaining;
        float increment;
        float target;
        float extra;
    } cases[] = {
        {20, 60, 0, 60.0f / 21.5f, 3.75f * 60.0f / 21.5f},
        // The increment is added only while the clock holds 1.2 increments more.
        {2, 20, 5, 20.0f / 3.5f + 5, 0.0f},
        {1, 20, 10, 8.0f, 3.9f},
        // Never more than 5/7 of the clock.
        {1, 30, 10, 30.0f * 0.71428573f, 0.0f},
        // Moves left of 0 or below (a "movestogo 0") still give a positive target.
        {0, 10, 0, 10.0f / 1.5f, 0.0f},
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

}  // namespace
