// What the main search knows about one move before it plays it: the checks it
// gives, the pieces involved and the flags that steer pruning and extensions.
// classifyMove fills it; the threat detection reads it.
#pragma once

#include <cstdint>

#include "chess/types.h"

struct MoveInfo {
    Bitboard checkers;   // pieces that give check after the move
    int32_t to;
    int32_t moved;       // PieceCode on the from-square
    int32_t captured;    // PieceCode on the to-square (6 = none)
    int32_t movedType;
    int32_t capturedType;
    int32_t pawnPushRank;  // 7, 6 (passed and safe) or 0
    uint8_t givesCheck;
    uint8_t goodCheck;
    uint8_t promotion;
    uint8_t tactical;
    uint8_t escapesThreat;  // EscapeUntested until movedPieceThreatened asks
};

// The escape test is costly and most moves are pruned or searched without it.
constexpr uint8_t EscapeUntested = 2;
