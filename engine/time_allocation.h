// Time allocation: turns the remaining time, the increment and the moves to the
// next time control into the search's target time and the extra time it may add
// when its best move is unstable (both in searchLimits), always leaving a safety
// margin on the clock.
#pragma once

#include <cstdint>

#include "search/engine_state.h"

// Seconds that a move's whole plan (target and extra time) leaves on the clock
// whenever the clock holds them: the interface's and the operating system's
// delays between its reading of the clock and ours fall in here. On a machine
// busy with other work, matches at 1+0.01 showed stalls of 100 to 200 ms.
constexpr float ClockSafetyMargin = 0.2f;

// A clock value or increment read from an interface that the allocation can
// use: a number within single precision (not "nan", "inf" or "1e300").
bool isUsableClockValue(double value);

// movesToGo of 1 or more is the length of a time-control period in moves; below
// 1 the remaining time is for the whole game. Times are in seconds; a remaining
// time or increment that is no number (NaN, an infinity) counts as 0.
void allocateTime(EngineState& engine, float remaining, int32_t movesToGo, float increment);
// For a known number of moves left until the time control.
void allocateTimeForMoves(int32_t movesLeft, float remaining, float increment);
