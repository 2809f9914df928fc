// The score text used throughout the interface: mates as "M3" or "White mates
// in 3", other scores in pawns with two decimals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "chess/position.h"

enum class ScoreForm : int { Short = 0, Long = 1 };

// The side to move's score of the position as text, into out (at most size - 1
// characters); answers out.
const char* formatScore(char* out, size_t size, int32_t score, const Position& position, ScoreForm form);
