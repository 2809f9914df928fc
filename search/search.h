// The main search: a fail-soft principal-variation alpha-beta search of one
// thread over copy-made positions, with the shared transposition table, a staged
// move loop, the selective rules, and the root bookkeeping that iterative
// deepening reports and times by.
#pragma once

#include "chess/position.h"

struct SearchThread;

// What the node is searched for.
enum SearchKind : int { OrdinaryChild = 0, NoEarlyPruning = 1, NullMoveReply = 2 };
// What the node is expected to be.
enum NodeType : int { PvNode = 0, CutNode = 1, AllNode = 2 };

// Score from the side to move's view, or AbortScore when the search was stopped;
// the position is restored unless the search aborted.
int search(Position& pos, int alpha, int beta, int depth, SearchThread& thread, int searchKind, int nodeType,
           Move excluded);
