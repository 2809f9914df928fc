// Rules of thumb for every position without pawns: insufficient material,
// driving the lone king to the edge (or to the bishop's corner), and scaling
// of drawish piece combinations.
#pragma once

#include <algorithm>
#include <array>

#include "chess/position.h"

// Mop-up tables by square, rank 8 first. edgeDistance grows toward the edge and
// the corners; centreRing is -2 on the outer ring, -1 on the next, 0 inside.
constexpr std::array<int, 64> edgeDistance = {
    8, 7, 6, 5, 5, 6, 7, 8,  //
    7, 5, 4, 3, 3, 4, 5, 7,  //
    6, 4, 2, 1, 1, 2, 4, 6,  //
    5, 3, 1, 0, 0, 1, 3, 5,  //
    5, 3, 1, 0, 0, 1, 3, 5,  //
    6, 4, 2, 1, 1, 2, 4, 6,  //
    7, 5, 4, 3, 3, 4, 5, 7,  //
    8, 7, 6, 5, 5, 6, 7, 8,
};

constexpr std::array<int, 64> centreRing = [] {
    std::array<int, 64> ring{};
    for (int sq = 0; sq < 64; sq++) {
        int row = sq >> 3, file = sq & 7;
        int fromEdge = std::min(std::min(row, 7 - row), std::min(file, 7 - file));
        ring[sq] = fromEdge == 0 ? -2 : fromEdge == 1 ? -1 : 0;
    }
    return ring;
}();

// For a bishop on light squares: highest in the light corners a8 and h1.
constexpr std::array<int, 64> bishopCorner = {
    72, 62, 52, 42, 32, 24, 18, 12,  //
    62, 50, 40, 28, 22, 14, 5,  18,  //
    52, 40, 26, 16, 10, 0,  14, 24,  //
    42, 28, 16, 0,  -5, 10, 22, 32,  //
    32, 22, 10, -5, 0,  16, 28, 42,  //
    24, 14, 0,  10, 16, 26, 40, 52,  //
    18, 5,  14, 22, 28, 40, 50, 62,  //
    12, 18, 24, 32, 42, 52, 62, 72,
};

// The score from sideToMove's view; not rounded.
int evaluatePawnless(const Position& pos, Color sideToMove);
