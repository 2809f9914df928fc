// Generators that produce one stage of a node's moves: captures, quiet moves,
// and the quiescence search's captures of a single checker. They take square
// masks so that one call yields exactly the stage wanted, without a filter pass.
#pragma once

#include "chess/movegen.h"

// Pawn captures (en passant included, promotions by the list's mode), then
// knight, bishop, rook, queen and king moves from fromMask onto targets.
template <Color Us>
void generateCaptures(const Position& pos, MoveList& list, Bitboard fromMask, Bitboard targets);
// Single pawn pushes short of the promotion row, double pushes, then knight,
// bishop, rook, queen and king moves onto targets; no castling, no promotions.
template <Color Us>
void generateQuiets(const Position& pos, MoveList& list, Bitboard fromMask, Bitboard targets);
// With exactly one checker: its captures by pieces not pinned to their own king,
// then king captures of undefended enemy pieces next to the king. Nothing in
// double check.
template <Color Us>
void generateCheckerCaptures(const Position& pos, MoveList& list);

inline void generateCapturesWhite(const Position& p, MoveList& l, Bitboard f, Bitboard t) { generateCaptures<White>(p, l, f, t); }
inline void generateCapturesBlack(const Position& p, MoveList& l, Bitboard f, Bitboard t) { generateCaptures<Black>(p, l, f, t); }
inline void generateQuietsWhite(const Position& p, MoveList& l, Bitboard f, Bitboard t) { generateQuiets<White>(p, l, f, t); }
inline void generateQuietsBlack(const Position& p, MoveList& l, Bitboard f, Bitboard t) { generateQuiets<Black>(p, l, f, t); }
inline void generateCheckerCapturesWhite(const Position& p, MoveList& l) { generateCheckerCaptures<White>(p, l); }
inline void generateCheckerCapturesBlack(const Position& p, MoveList& l) { generateCheckerCaptures<Black>(p, l); }

// Side-to-move dispatch.
inline void generateCaptures(const Position& p, MoveList& l, Bitboard f, Bitboard t) {
    p.sideToMove == White ? generateCaptures<White>(p, l, f, t) : generateCaptures<Black>(p, l, f, t);
}
inline void generateQuiets(const Position& p, MoveList& l, Bitboard f, Bitboard t) {
    p.sideToMove == White ? generateQuiets<White>(p, l, f, t) : generateQuiets<Black>(p, l, f, t);
}
inline void generateCheckerCaptures(const Position& p, MoveList& l) {
    p.sideToMove == White ? generateCheckerCaptures<White>(p, l) : generateCheckerCaptures<Black>(p, l);
}
// Pawn pushes of the side to move onto its promotion row, by the list's promotion mode.
void generatePromotionPushes(const Position& pos, MoveList& list);
