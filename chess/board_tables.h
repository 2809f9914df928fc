// The constant board tables (masks, lines, king areas) and the magic-bitboard
// slider lookups. Built once by initBoardTables at start-up, read-only after.
#pragma once

#include "chess/types.h"

struct MagicEntry {
    Bitboard mask;
    uint64_t magic;
    uint32_t bits;
    uint32_t shift;
    const Bitboard* attacks;
};

constexpr int SliderAttackTableSize = 107648;
constexpr Bitboard CornerSquares = 0x8100000000000081ULL;

extern Bitboard rowMasks[8];
extern Bitboard fileMasks[8];
extern Bitboard adjacentFilesMask[8];
extern Bitboard relativeRankMask[2][9];
extern Bitboard ownHalfMask[2];
extern Bitboard promotionRows;
extern Bitboard edgeSquares;
extern Bitboard centreSquares;
extern Bitboard cornerSquares;
extern Bitboard darkSquares;
extern Bitboard lightSquares;
extern uint8_t squareDistance[64][64];
extern Bitboard knightAttacks[64];
extern Bitboard kingAttacks[64];
extern Bitboard pawnAttackers[2][64];
extern Bitboard rookRays[64];
extern Bitboard bishopRays[64];
extern Bitboard betweenSquares[64][64];
extern Bitboard lineThrough[64][64];
extern Bitboard squaresBeyond[64][64];
extern Bitboard forwardFileMask[2][64];
extern Bitboard passedPawnMask[2][64];
extern Bitboard pawnAttackSpan[2][64];
extern Bitboard pawnSupportMask[2][64];
extern Bitboard rowNeighbours[64];
extern Bitboard rowNeighbours2[64];
extern Bitboard neighboursAndFrontDiagonals[2][64];
extern Bitboard kingZone[64];
extern Bitboard kingBox[2][64];
extern Bitboard wideKingArea[2][64];
extern Bitboard diagonalTowardRank8[2][64];
extern MagicEntry rookMagics[64];
extern MagicEntry bishopMagics[64];
extern Bitboard sliderAttackTable[SliderAttackTableSize];

void initBoardTables();

inline Bitboard magicLookup(const MagicEntry& e, Bitboard occupancy) {
    return e.attacks[((occupancy & e.mask) * e.magic) >> (e.shift & 63)];
}
inline Bitboard bishopAttacks(int square, Bitboard occupancy) { return magicLookup(bishopMagics[square], occupancy); }
inline Bitboard rookAttacks(int square, Bitboard occupancy) { return magicLookup(rookMagics[square], occupancy); }
inline Bitboard queenAttacks(int square, Bitboard occupancy) {
    return bishopAttacks(square, occupancy) | rookAttacks(square, occupancy);
}

// Step from one square toward another along a shared line, 0 when not aligned.
int squareDirection(int from, int to);

// Reverses the order of the eight rows: the vertical mirror of a bitboard.
constexpr Bitboard flipRows(Bitboard b) { return __builtin_bswap64(b); }

// Fills one square's slider slice for a candidate magic number; false when two
// occupancies with different attack sets collide. Used by the start-up check and
// by the magic-number generator in tools/.
bool fillMagicSlice(int square, bool bishop, uint64_t magic, Bitboard* slice);
