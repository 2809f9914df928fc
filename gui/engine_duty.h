// The one rule by which the window runs the engine and the clocks, kept after
// every input of the user and every timer tick: the engine searches exactly
// when the game is running and the side to move on the board is a side it
// plays; only the side to move's clock runs, and only while the game runs; a
// search whose side the engine no longer plays, or whose game has ended, is
// stopped and its move is never played.
#pragma once

#include <cstdint>

#include "chess/position.h"
#include "gui/status_hold.h"

// The key of a position computed afresh from its board, as the search
// computes its root's.
uint64_t positionKeyOf(const Position& position);

// Whether the engine is to move on the board: the game runs, the panel plays,
// no board is being set up, the book editor is closed, and the side to move
// is one the engine plays.
bool engineIsToMove();
// Whether an engine move found for the board may be played on it.
bool engineMoveMayBePlayed();

// Stops what the engine must not search, starts the search it owes, and makes
// the clocks stand while the engine is to move but does not search (a game
// stepped back to the engine's turn waits for Move, as a loaded game does).
void keepEngineToGame();

// What the engine searched when a modal window that no search may run under
// (the book editor) stopped it: the reply a ponder search expected, on the
// board it pondered from.
struct PausedEngine {
    Move ponderMove = NullMove;
    uint64_t boardKey = 0;
};
// Stops every search, the analysis too, and tells what to take up again.
PausedEngine pauseEngine();
// Once the window is closed the engine goes back to what the panel's mode and
// the game ask for: Analyze analyses the board, a ponder stopped on the board
// still shown ponders again, and the engine to move searches its move.
void resumeEngine(const PausedEngine& paused);

// Brackets one input of the user, as UserAction does, and keeps the rule once
// the input has done its work.
class GameAction {
public:
    GameAction() = default;
    ~GameAction();
    GameAction(const GameAction&) = delete;
    GameAction& operator=(const GameAction&) = delete;

private:
    UserAction userAction;
};
