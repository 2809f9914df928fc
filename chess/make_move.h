// Playing moves on a position (copy-make: the caller keeps the old copy), the
// game's castling record, validation, Chess960 set-up and colour mirroring.
#pragma once

#include <string>

#include "chess/attacks.h"

extern CastlingInfo currentCastling;
extern uint8_t chess960;
extern Position currentPosition;

// Plays a legal move in place; newCheckers come from computeMoveCheckers. When a
// table is given, its bucket for the new key is prefetched.
struct PrefetchTable {
    const void* buckets;
    uint64_t bucketMask;  // bucket index mask; buckets are 64 bytes
};
Bitboard doMove(Position& pos, Move move, Bitboard newCheckers, const PrefetchTable* table = nullptr);
void makeMove(Position& pos, Move move);
// Passes the turn: the key changes side, the en-passant square is dropped.
void makeNullMove(Position& pos);

// The rook farthest from the king on its back row, on the king side (wing 0) or
// the queen side (wing 1), or NoSquare: the rook that "K" or "Q" names.
int outermostRook(const Position& pos, Color c, int wing);
// The rook that right castles with on this board: the recorded one when it
// stands on its wing, else the outermost one (NoSquare when there is none).
int castlingRook(const Position& pos, int right);
void setupCastling(Position& pos);
// When reason is given it receives the refusal's message.
bool validatePosition(Position& pos, std::string* reason = nullptr);
void placeOnFreeSquare(uint8_t board[64], PieceCode code, int n, int row);
void setupChess960(Position& pos, int number);
void transformPosition(const Position& source, Position& out, int mode);

// Squares that must be empty for castling with the king and rook on their squares.
Bitboard castlingPath(int kingSquare, int rookSquare);
