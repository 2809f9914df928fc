// What the main search learns about a move before playing it (see MoveInfo).
#pragma once

#include "chess/attacks.h"
#include "search/move_info.h"

// checkSquares: the squares from which the mover's pieces would check the enemy
// king. forceGoodCheck counts every check as good; skipThreatTest leaves
// escapesThreat clear without testing. Otherwise the test waits for
// movedPieceThreatened.
MoveInfo& classifyMove(MoveInfo& out, Move move, const Position& pos, Color mover, const CheckSquares& checkSquares,
                       bool forceGoodCheck, bool skipThreatTest);
// Whether the move takes a piece out of danger (escapesThreat), tested on the
// position before the move at the first question.
bool movedPieceThreatened(MoveInfo& info, const Position& before, Move move);
