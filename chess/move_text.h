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

bool moveToText(char* buffer, Move move, const Position& before, MoveTextMode mode);
std::string moveText(Move move, const Position& before, MoveTextMode mode);
void moveToCoordinateText(char* buffer, Move move, const Position& pos, bool chess960Flag);
int moveToSan(char* buffer, const Position& pos, Move move);
Move parseCoordinateMove(const char* text);
void parseSanMove(const char* text, const Position& pos, int& fromFile, int& fromRow, int& toFile, int& toRow,
                  PieceType& pieceType, PieceType& promotion);
bool applyTextMove(const char* text, Position& pos, bool record, GameRecord& game);
bool applyMoveFromSquares(Position& pos, int fromFile, int fromRow, int toFile, int toRow, PieceType pieceType,
                          GameRecord* game, PieceType promotion);
