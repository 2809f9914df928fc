// Middlegame/endgame score pairs packed into one 32-bit integer, so that the
// hand-crafted terms add both halves with a single integer addition.
#pragma once

#include <cstdint>

#include "chess/types.h"

// (endgame << 16) + middlegame; the middlegame half borrows from the endgame
// half when it is negative, which egOf undoes by rounding.
constexpr PackedScore makeScore(int mg, int eg) { return PackedScore(uint32_t(eg) * 65536u + uint32_t(mg)); }
constexpr int mgOf(PackedScore s) { return int16_t(uint16_t(uint32_t(s))); }
constexpr int egOf(PackedScore s) { return int((int64_t(s) + 32768) >> 16); }
