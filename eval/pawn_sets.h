// Set-wise pawn moves and captures of one side, shared by the hand-crafted terms.
#pragma once

#include "chess/attacks.h"

constexpr Bitboard FileABits = 0x0101010101010101ULL;
constexpr Bitboard FileHBits = 0x8080808080808080ULL;

// Squares that the given pawns of Us attack.
template <Color Us>
constexpr Bitboard pawnAttacksOf(Bitboard pawns) {
    return Us == White ? ((pawns & ~FileABits) >> 9) | ((pawns & ~FileHBits) >> 7)
                       : ((pawns & ~FileABits) << 7) | ((pawns & ~FileHBits) << 9);
}

// Squares that two of the given pawns of Us attack.
template <Color Us>
constexpr Bitboard pawnDoubleAttacksOf(Bitboard pawns) {
    return Us == White ? ((pawns & ~FileABits) >> 9) & ((pawns & ~FileHBits) >> 7)
                       : ((pawns & ~FileABits) << 7) & ((pawns & ~FileHBits) << 9);
}

// Rank 1 .. 8 of a square as Us counts them.
template <Color Us>
constexpr int relativeRankOf(int square) {
    return Us == White ? 8 - rowOf(square) : rowOf(square) + 1;
}
inline int relativeRankOf(Color c, int square) {
    return c == White ? relativeRankOf<White>(square) : relativeRankOf<Black>(square);
}

// The square one row in front of a square as Us sees it, as a bit; empty off the board.
template <Color Us>
constexpr Bitboard frontBit(int square) {
    return shiftForward<Us>(squareBit(square));
}
