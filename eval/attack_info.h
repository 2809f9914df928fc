// The per-colour attack record of the hand-crafted evaluation: what each side's
// pawns, king and pieces attack, its mobility area and check squares, and the
// king-attack tallies that the piece terms collect for the king term.
#pragma once

#include <cstdint>

#include "chess/position.h"
#include "eval/material_table.h"
#include "eval/pawn_hash.h"

struct AttackInfo {
    Bitboard byPawn;
    Bitboard byBishop;
    Bitboard byKnight;
    Bitboard byRook;
    Bitboard byAll;
    Bitboard byTwo;
    Bitboard mobilityArea;
    Bitboard immobilePawns;
    Bitboard bishopCheckSquares;
    Bitboard rookCheckSquares;
    Bitboard knightCheckSquares;
    // The enemy king's zones; filled only when attacking is set.
    Bitboard nearZone;
    Bitboard midZone;
    Bitboard farZone;
    Bitboard checksReached;
    uint16_t attackCount;
    uint16_t attackUnits;
    int32_t mobilityDanger;
    uint8_t kingOnKingSide;
    uint8_t attacking;
};

// Pawn and king attacks, mobility areas, immobile pawns, check squares and king
// zones of both colours. The records must be cleared first. Without a material
// entry neither side counts as attacking.
void initAttackInfo(AttackInfo (&info)[2], const Position& pos, const PawnEntry& pawns,
                    const MaterialEntry* material);
