// Target and extra time of a timed search, in single precision throughout.
#include "engine/time_allocation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chess/make_move.h"

namespace {

// Never plan to spend more than this share of the clock on one move.
constexpr float MaxShareOfClock = 0.71428573f;  // 5/7
constexpr float MinTargetTime = 0.001f;
constexpr float MinUsableTime = 0.00001f;

// A clock value that is no number (NaN, an infinity) counts as no time left,
// and an increment that is none as no increment: either would otherwise make
// a search that never ends.
float usableNumber(float seconds) { return std::isfinite(seconds) ? seconds : 0.0f; }

// The plan never reaches into the safety margin; on a clock that no longer
// holds the margin the engine moves as fast as it can.
float withinMargin(float usable, float remaining) {
    return std::max(std::min(usable, remaining - ClockSafetyMargin), MinUsableTime);
}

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

// `usable` is the clock less every margin.
void planForMovesLeft(int32_t movesLeft, float usable, float increment) {
    float target = usable / (float(movesLeft) + 1.5f);
    if (usable > 1.2f * increment + target) target += increment;
    storeTarget(usable, target);
}

float wholeGameTarget(const EngineState& engine, float remaining, float increment, float& r) {
    r = remaining;
    if (increment == 0.0f && remaining < 60.0f) r = remaining - 0.5f;
    r = withinMargin(r, remaining);
    float divisor = increment != 0.0f ? 34.0f : 40.0f;
    if (engine.ponderEnabled) divisor = increment != 0.0f ? 28.0f : 34.0f;
    float target = r / divisor;
    searchLimits.targetTime = target;
    if (engine.firstSearch) target *= 1.25f;
    return target + std::min((r - target) * 0.5f, increment * 0.85f);
}

}  // namespace

bool isUsableClockValue(double value) { return std::fabs(value) <= double(std::numeric_limits<float>::max()); }

void allocateTimeForMoves(int32_t movesLeft, float remaining, float increment) {
    remaining = usableNumber(remaining);
    planForMovesLeft(movesLeft, withinMargin(remaining, remaining), usableNumber(increment));
}

void allocateTime(EngineState& engine, float remaining, int32_t movesToGo, float increment) {
    remaining = usableNumber(remaining);
    increment = usableNumber(increment);
    if (movesToGo >= 1) {
        float r = withinMargin(remaining - 0.5f, remaining);
        planForMovesLeft(movesLeftInPeriod(movesToGo, currentPosition.ply), r, increment);
        storeTarget(r, searchLimits.targetTime);
        return;
    }
    float r = 0.0f;
    float target = wholeGameTarget(engine, remaining, increment, r);
    storeTarget(r, target);
}
