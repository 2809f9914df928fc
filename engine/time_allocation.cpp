// Target and extra time of a timed search, in single precision throughout.
#include "engine/time_allocation.h"

#include <algorithm>

#include "chess/make_move.h"

namespace {

// Never plan to spend more than this share of the clock on one move.
constexpr float MaxShareOfClock = 0.71428573f;  // 5/7
constexpr float MinTargetTime = 0.001f;

// Caps the target by the clock and floors it, then grants at most 3.75 targets
// of extra time while keeping twice the target and a margin on the clock.
void storeTarget(float remaining, float target) {
    target = std::max(std::min(remaining * MaxShareOfClock, target), MinTargetTime);
    float extra = std::min(std::max(remaining - 2.0f * target - 0.1f, 0.0f), 3.75f * target);
    searchLimits.targetTime = target;
    searchLimits.extraTime = extra;
}

// Moves of the current period still to play, the current one included.
int32_t movesLeftInPeriod(int32_t movesToGo, int32_t ply) { return movesToGo - ((ply + 1) / 2) % movesToGo; }

float wholeGameTarget(const EngineState& engine, float remaining, float increment, float& r) {
    r = remaining;
    if (increment == 0.0f && remaining < 60.0f) r = remaining - 0.5f;
    r = std::max(r, 0.00001f);
    float divisor = increment != 0.0f ? 34.0f : 40.0f;
    if (engine.ponderEnabled) divisor = increment != 0.0f ? 28.0f : 34.0f;
    float target = r / divisor;
    searchLimits.targetTime = target;
    if (engine.firstSearch) target *= 1.25f;
    return target + std::min((r - target) * 0.5f, increment * 0.85f);
}

}  // namespace

void allocateTimeForMoves(int32_t movesLeft, float remaining, float increment) {
    float target = remaining / (float(movesLeft) + 1.5f);
    if (remaining > 1.2f * increment + target) target += increment;
    storeTarget(remaining, target);
}

void allocateTime(EngineState& engine, float remaining, int32_t movesToGo, float increment) {
    if (movesToGo >= 1) {
        float r = remaining - 0.5f;
        allocateTimeForMoves(movesLeftInPeriod(movesToGo, currentPosition.ply), r, increment);
        storeTarget(r, searchLimits.targetTime);
        return;
    }
    float r = 0.0f;
    float target = wholeGameTarget(engine, remaining, increment, r);
    storeTarget(r, target);
}
