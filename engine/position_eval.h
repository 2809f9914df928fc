// What engine control needs of the evaluation: the static evaluation that the
// protocols' "eval" and "evaluate" commands show, and emptying a search
// thread's evaluation caches.
#pragma once

#include "chess/position.h"

struct SearchThread;

// Evaluated with a context of its own, so that it never touches a search
// thread's caches while a search may run.
int evaluatePositionForDisplay(const Position& position);
// The pawn hash and the pawn-net cache of the thread's evaluation context.
void clearEvalCaches(SearchThread& thread);
