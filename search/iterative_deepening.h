// Iterative deepening of one search thread: the root move list, the aspiration
// windows, several principal lines in analysis, the measure of root unrest and,
// on the main thread, the decision that the time is up. Helper threads run the
// same function on their own records and skip depths that enough other threads
// are already searching; they share only the transposition table.
#pragma once

#include "chess/position.h"
#include "search/search_thread.h"

// The engine thread and every helper thread call this for one search, after
// prepareSearch. Returns (and writes to best) line 0's best move; the null move
// when the root has no legal move.
Move iterativeDeepening(Move& best, int maxDepth, SearchThread& thread);
// Seconds the main thread may use: the target time plus a share of the extra
// time that grows with root unrest and a failing root.
float timeLimit(const SearchThread& thread);
void buildRootMoves(SearchThread& thread);
// A decisive tablebase result at the root to be played without a full search.
bool rootTablebaseMove(const Position& pos, PvLine& out);

// The aspiration window of one line and its widening after a failed search.
struct AspirationWindow {
    int alpha, beta;
    int deltaLow, deltaHigh;
};
AspirationWindow firstAspirationWindow(int previous, int depth);
void widenAfterFailHigh(AspirationWindow& w, int value);
void widenAfterFailLow(AspirationWindow& w, int value);
