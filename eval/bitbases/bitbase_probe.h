// Turns a bitbase answer into an evaluation score for the small endings with
// pawns that the bitbases cover.
#pragma once

#include "chess/position.h"

// True when a bitbase answered; score is then from sideToMove's view. Nothing
// answers while the bitbases are not loaded.
bool probeBitbases(const Position& pos, Color sideToMove, int& score);
