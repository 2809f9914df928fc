// Exact mate tests without a search: whether a checking move mates, the first
// mating check of the side to move, a mate in one for either side, and whether a
// remembered move still mates. The caller's position is left unchanged.
#pragma once

#include "chess/attacks.h"

// A checking move of Us mates; checkers are the pieces that give check after it.
template <Color Us>
bool givesMate(Move move, const Position& pos, Bitboard checkers);
inline bool givesMateWhite(Move m, const Position& p, Bitboard checkers) { return givesMate<White>(m, p, checkers); }
inline bool givesMateBlack(Move m, const Position& p, Bitboard checkers) { return givesMate<Black>(m, p, checkers); }

// The side to move has a mating move; `out` gets the first one found, else 0.
bool findMatingCheck(const Position& pos, Move& out, const CheckSquares& checkSquares);
// `side` has a mate in one; when it is not to move, as if the other side passed.
// The null move is made in place and undone, so pos comes back unchanged.
bool findMateInOne(Position& pos, Color side, Move& out);
// Reverts a null move made in place.
void undoNullMove(Position& pos, int savedEnPassant);
// The move is legal for mover and mates. When mover is not to move, it is judged
// as if the other side had passed.
bool isMatingMove(Color mover, const Position& pos, Move move);
