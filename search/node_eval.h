// Static evaluation of a search node with its ply's network accumulator, and
// the move step that hands the accumulator on to the child ply.
#pragma once

#include "chess/position.h"
#include "eval/evaluate.h"
#include "search/search_thread.h"

inline EvalContext& evalContextOf(SearchThread& thread) { return *thread.evalContext; }

// Evaluates with the ply's accumulator when it holds a network's values, else
// lets the evaluation refresh into its own buffer.
inline int evaluateNode(Position& pos, SearchThread& thread, int ply) {
    EvalContext& ctx = evalContextOf(thread);
    PlyState& state = thread.plyState(ply);
    ctx.accumulator = state.netIndex >= 0 ? state.accumulator : nullptr;
    return evaluate(pos, ctx);
}

// Makes the move (checkers: the pieces that give check after it), prefetching
// the table bucket of the new position, then brings the child ply's accumulator
// up to date: incrementally when the same network covers both positions,
// otherwise by a refresh.
void makeMoveWithNet(Position& pos, const Position& before, Move move, SearchThread& thread, int ply,
                     Bitboard checkers);
// Passes the turn in place; the child ply takes over the parent's accumulator
// with the side to move toggled. undoNullMove reverts it.
void makeNullMoveWithNet(Position& pos, SearchThread& thread, int ply);
