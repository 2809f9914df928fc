// Counting the legal moves of a position without listing or playing them: the
// last ply of perft, where only the number matters.
#pragma once

#include "chess/position.h"

// The length of generateLegalMoves' list with every promotion piece.
int countLegalMoves(const Position& pos);
