// The quiet stand-in of a position for training data: the position after the
// captures and checks that a quiescence search and a two-ply search expect to
// be played, so that labels are not taken in the middle of an exchange.
#pragma once

#include "chess/position.h"
#include "search/search_thread.h"

// Searches with the thread's own record and without the transposition table;
// the thread's lines keep the two-ply search's results. Answers out.
Position& quietPosition(Position& out, const Position& position, SearchThread& thread);
