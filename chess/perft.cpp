/*
 * Counts the leaves of the legal move tree to a given depth by making each legal move on a copy of
 * the position and recursing, with the last ply counted without making its moves.
 */
#include "chess/perft.h"

#include "chess/legal_move_count.h"
#include "chess/make_move.h"
#include "chess/movegen.h"

namespace {

// Counts at the last ply without making the moves.
uint64_t perftRecursive(const Position& pos, int depth) {
    if (depth == 1) return uint64_t(countLegalMoves(pos));
    MoveList list;
    generatePseudoLegalMoves(pos, list, AllPromotions);
    uint64_t nodes = 0;
    // Computed once per node and reused for every move's checkers.
    CheckSquares cs = computeCheckSquares(pos, pos.us());
    for (int i = 0; i < list.count; i++) {
        Move m = list.moves[i];
        if (leavesKingInCheck(pos, m)) continue;
        // The copy leaves pos unchanged for the moves after this one.
        Position next = pos;
        doMove(next, m, computeMoveCheckers(pos, m, cs));
        nodes += perftRecursive(next, depth - 1);
    }
    return nodes;
}

}  // namespace

// Depth 0 or less counts the position itself as one leaf.
uint64_t perft(const Position& pos, int depth) { return depth <= 0 ? 1 : perftRecursive(pos, depth); }
