// The quiescence search's filter for quiet checks: a check is worth a node when
// it nearly traps the king, attacks a second target, or clears a promotion.
#pragma once

#include "chess/position.h"

template <Color Us>
bool isUsefulCheck(const Position& pos, Move move, int standPat, int alpha, Bitboard checkers, int qdepth);
inline bool isUsefulCheckWhite(const Position& p, Move m, int standPat, int alpha, Bitboard checkers, int qdepth) {
    return isUsefulCheck<White>(p, m, standPat, alpha, checkers, qdepth);
}
inline bool isUsefulCheckBlack(const Position& p, Move m, int standPat, int alpha, Bitboard checkers, int qdepth) {
    return isUsefulCheck<Black>(p, m, standPat, alpha, checkers, qdepth);
}
