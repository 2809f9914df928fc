// Moves as text, in both directions: long algebraic (what the game record
// stores), SAN (what PGN and the move list show) and coordinate text (what the
// protocols exchange).
#pragma once

#include <cstddef>
#include <string>

#include "chess/position.h"

struct GameRecord;

enum MoveTextMode : int { LongAlgebraic = 0, San = 1, Coordinate = 2 };

constexpr int MoveTextSize = 12;

// Piece-type arguments of applyMoveFromSquares: any moving piece, and no
// promotion piece named by the caller.
constexpr PieceType AnyPieceType = Empty;
constexpr PieceType NoPromotionGiven = Empty;

bool moveToText(char* buffer, Move move, const Position& before, MoveTextMode mode);
std::string moveText(Move move, const Position& before, MoveTextMode mode);
void moveToCoordinateText(char* buffer, Move move, const Position& pos, bool chess960Flag);
int moveToSan(char* buffer, const Position& pos, Move move);
Move parseCoordinateMove(const char* text);
void parseSanMove(const char* text, const Position& pos, int& fromFile, int& fromRow, int& toFile, int& toRow,
                  PieceType& pieceType, PieceType& promotion);
// The null move's text, as the record stores it and the writers put it out.
constexpr const char* NullMoveText = "Null";
// Only the whole word: "Nullx" is no null move but a move that does not read.
bool isNullMoveText(const char* text);
// Passes the turn and records the pass like any move when a record is given.
// Passing while in check would leave a king that can be captured: refused
// (false, nothing changed) as an illegal move is.
bool applyNullMove(Position& pos, GameRecord* game);
bool applyTextMove(const char* text, Position& pos, bool record, GameRecord& game);
// Plays the legal move that matches the description; false (nothing changed)
// when none does. Of several matches the last one in generation order wins.
bool applyMoveFromSquares(Position& pos, int fromFile, int fromRow, int toFile, int toRow, PieceType pieceType,
                          GameRecord* game, PieceType promotion);

// The piece a pawn promotes to when the user dragged it to the last rank without
// naming one: the interface's promotion dialog answers (gui/promotion_choice.cpp).
PieceType askPromotionPiece();
