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

// The interface's side of a new game (defined by the interface, gui/): the side
// panel back to play mode keeping the engine's side (mode 0), the move list
// refilled, and clocks, selection and texts reset. Without a window they only
// change the interface's variables.
void setPanelMode(int mode);
struct GameRecord;
void fillMoveList(const GameRecord& record);
void resetGameInfo(uint8_t redraw);
