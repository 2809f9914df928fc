// Time allocation: turns the remaining time, the increment and the moves to the
// next time control into the search's target time and the extra time it may add
// when its best move is unstable (both in searchLimits).
#pragma once

#include <cstdint>

#include "search/engine_state.h"

// movesToGo of 1 or more is the length of a time-control period in moves; below
// 1 the remaining time is for the whole game. Times are in seconds.
void allocateTime(EngineState& engine, float remaining, int32_t movesToGo, float increment);
// For a known number of moves left until the time control.
void allocateTimeForMoves(int32_t movesLeft, float remaining, float increment);
