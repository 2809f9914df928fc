// The quiescence search: captures, promotions and selected checks below the
// main search's horizon, so that leaves are scored in quiet positions.
#pragma once

#include "chess/position.h"

struct SearchThread;

// Caller contexts of the quiescence search.
enum QsearchKind : int { QsearchPv = 0, QsearchNullOrProbCut = 1, QsearchNonPv = 2 };

// Score of the position (restored before returning) from the side to move's
// view. qdepth is 0 at entry from the main search. It never checks the clock.
int qsearch(Position& pos, int alpha, int beta, int qdepth, SearchThread& thread, int nodeKind,
            bool acceptAllChecks);

// The table depth a quiescence result is stored with.
constexpr int qsearchTableDepth(int qdepth) { return -1 - qdepth < -4 ? -4 : -1 - qdepth; }
