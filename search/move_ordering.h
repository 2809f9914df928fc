// Move ordering: the ordering scores of the searches' move lists, the ordered
// capture generators, and the operation that brings a known good move forward.
// A scored list keeps score * 65536 + move word per move and is sorted on that
// key, descending, so equal scores put the larger move word first.
#pragma once

#include <cstdint>

#include "chess/movegen.h"

struct SearchThread;

// Indexed by PieceType (empty last).
constexpr int mvvLvaRank[7] = {1, 3, 4, 5, 9, 15, 0};
// Indexed by PieceCode: pawn, minor or rook, queen, king, per colour.
constexpr int historyPieceClass[16] = {0, 1, 1, 1, 2, 3, 0, 0, 4, 5, 5, 5, 6, 7, 0, 0};
// Indexed by PieceCode: White's pieces 0-5, Black's 6-11.
constexpr int pieceIndex12[16] = {0, 1, 2, 3, 4, 5, 0, 0, 6, 7, 8, 9, 10, 11, 0, 0};

// The piece-to index (piece * 64 + to) that rows and columns of the continuation
// history and the counter moves are indexed by.
inline int pieceToIndex(PieceCode moved, int to) { return pieceIndex12[moved] * 64 + to; }

inline uint32_t orderingKey(uint32_t score, Move move) { return (score & 0xFFFF) << 16 | move; }

// Scores every move (captures and promotions by victim and attacker, quiet moves
// by history) and sorts the list. continuation is the context column of the
// previous move, 0 for none; useSee marks losing piece moves as bad.
void orderMoves(MoveList& list, const SearchThread& thread, const Position& pos, int continuation, bool useSee);
// Insertion sort of a scored list, descending; writes the moves back in order.
void sortScoredMoves(MoveList& list);
// The side to move's captures of enemy pieces, scored and sorted (ProbCut).
void generateOrderedCaptures(MoveList& list, const Position& pos, const SearchThread& thread);
// The same plus pawn pushes onto the promotion row, by the list's promotion mode.
void generateOrderedCapturesAndPromotions(MoveList& list, const Position& pos, const SearchThread& thread);
// Scores a capture list the way the ordered capture generators do and sorts it;
// lists of fewer than two moves are left as they are.
void scoreCapturesForOrder(MoveList& list, const Position& pos, const SearchThread& thread);
// Looks for the move from position index on; found at a position p >= 1, moves
// it to index, shifting the moves between up by one.
bool moveToFront(MoveList& list, Move move, int index);
