// Draws recognised inside the search (too little material, repetition, the
// fifty-move rule) and the repetition count of the game-end test.
#pragma once

#include <cstdint>

#include "chess/position.h"
#include "search/engine_state.h"

struct SearchThread;

bool isDrawInSearch(const RepetitionTable& repetitions, const Position& pos);
bool isDrawInSearch(const SearchThread& thread, const Position& pos);
// Earlier occurrences of the position among keyHistory[0 .. historyLength - 1]
// since the last irreversible move (same side to move only).
int repetitionCount(const Position& pos, const uint64_t* keyHistory, int historyLength);
