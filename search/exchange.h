// Judging single moves without searching them: static exchange evaluation,
// pieces en prise, the quiescence delta test, and the attack helpers that the
// threat detection builds on. Pure queries; the position is never changed.
#pragma once

#include "chess/position.h"

// Value of the piece on a square, 0 when it is empty.
inline int valueOn(const Position& pos, int square) {
    PieceCode p = pos.board[square];
    return p == EmptySquare ? 0 : pieceValue[pieceTypeOf(p)];
}
// Every piece of either colour that attacks the square with the given occupancy.
Bitboard attackersOfSquare(const Position& pos, int square, Bitboard occupancy);

// A promotion adds the queen and removes the pawn.
constexpr int PromotionGain = 932;

// The static exchange value of the move for the side to move is at least threshold.
bool seeAtLeast(const Position& pos, Move move, int threshold);
// The piece of the side to move on the move's from-square is threatened.
bool isPieceEnPrise(const Position& pos, Move move);
// The delta test of a quiescence capture.
bool captureMayRaiseAlpha(const Position& pos, int from, int to, int standPat, int alpha, int victimValue);
// The square is on the side to move's promotion row and one of its pawns attacks it.
bool pawnAttacksPromotionSquare(const Position& pos, int square);
// Enemy pieces other than pawns, within targetMask, that a slider of `side`
// within sliderMask attacks through `from` once that square is vacated, with
// `to` counted as occupied.
Bitboard discoveredAttackTargets(const Position& pos, int from, int to, Color side, Bitboard targetMask,
                                 Bitboard sliderMask);
// Target squares t for which the piece on `from` would win at least 200 by
// capturing there (judged with the piece still on `from`).
int countWinningMoves(const Position& pos, Bitboard targets, int from);
