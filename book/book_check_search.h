// The shallow searches of the book check, on the book check's own search
// thread with the engine's transposition table.
#pragma once

#include "chess/position.h"

// Prepares the searches of a check that starts at the position and marks the
// engine as searching.
void beginBookCheckSearches(const Position& root);
// The score of a depth-3 search of the position from the side to move's view,
// or NoScore when no search was made.
int bookCheckSearchScore(const Position& pos);
// Clears the engine's searching mark.
void endBookCheckSearches();
