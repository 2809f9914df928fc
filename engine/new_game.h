// Starting a new game: the engine is stopped, the position and the game record
// start afresh, and the per-game state of the engine is reset.
#pragma once

#include <cstdint>

#include "chess/position.h"

// The standard start as a new game sets it up.
constexpr const char* NewGameFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Starts a game from start, or from the standard start when start is null.
// With redraw the interface redraws its board and move list.
void newGame(uint8_t redraw, const Position* start);
