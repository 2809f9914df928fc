// History updates after cutoffs.
#include "search/history.h"

#include <algorithm>

#include "search/move_ordering.h"
#include "search/search_thread.h"

namespace {

// Bits 0 to 7 and 56 to 63 are the first and last rows, so this is the promotion row of either
// colour.
bool onPromotionRow(int square) { return squareBit(square) & (0xFFULL | 0xFFULL << 56); }

int16_t& captureHistoryEntry(SearchThread& t, const Position& pos, Move move) {
    PieceCode moved = pos.board[moveFrom(move)];
    // The row is the captured type and the column the moved piece with its target square.
    return t.captureHistory[capturedTypeOf(pos, move)][pieceToIndex(moved, moveTo(move))];
}

}  // namespace

bool isQuietForHistory(const Position& pos, Move move) {
    int from = moveFrom(move), to = moveTo(move);
    PieceCode moved = pos.board[from];
    PieceCode victim = pos.board[to];
    // A piece of the mover's own colour on the target, as in castling, does not make the move a
    // capture.
    if (victim != EmptySquare && colorOf(victim) != colorOf(moved)) return false;
    if (pieceTypeOf(moved) == Pawn && (onPromotionRow(to) || to == pos.enPassant)) return false;
    return true;
}

int capturedTypeOf(const Position& pos, Move move) {
    PieceCode victim = pos.board[moveTo(move)];
    return victim == EmptySquare ? Empty : pieceTypeOf(victim);
}

void recordKiller(PlyState& ply, Move move) {
    // A move that is already killer 0 is left alone, so the two killers never hold the same move.
    if (ply.killers[0] == move) return;
    ply.killers[1] = ply.killers[0];
    ply.killers[0] = move;
}

void updateQuietHistory(SearchThread& t, Move move, PieceCode moved, int bonus, int c1, int c2, int c4) {
    applyHistoryBonus(t.quietHistory[historyPieceClass[moved]][move & 0x0FFF], bonus);
    const int pieceTo = pieceToIndex(moved, moveTo(move));
    // A context of 0 skips its table; contexts 2 and 4 both index the part from 768 up, and
    // context 1 the part below it.
    if (c1 != 0) applyHistoryBonus(t.continuationHistory[c1][pieceTo], bonus);
    if (c2 != 0) applyHistoryBonus(t.continuationHistory[768 + c2][pieceTo], bonus);
    if (c4 != 0) applyHistoryBonus(t.continuationHistory[768 + c4][pieceTo], bonus);
}

void updateCutoffStats(SearchThread& t, Move best, const Position& pos, int depth, int extra, int ply, int c1,
                       int c2, int c4, const TriedMoves& tried, bool penalise) {
    // A table move may come from another position: its rows would be indexed by
    // whatever stands (or nothing) on its from-square.
    if (!ttMoveFitsPosition(pos, best)) return;
    bool quiet = isQuietForHistory(pos, best);
    if (quiet) {
        recordKiller(t.plyState(ply), best);
        // The counter move is kept only at depth 3 or more, when not in check and when context 1
        // is set.
        if (c1 != 0 && depth >= 3 && !pos.checkers) t.counterMoves[c1] = best;
    }
    // Outside depths 2 to 16 killers and counter moves are still recorded, but no history changes.
    if (depth < 2 || depth > 16) return;

    int bonus;
    if (quiet) {
        int d = depth + 2 * extra;
        // Depth 5 with extra 1 gives d = 7 and a bonus of 490; from d = 13 the bonus stays at
        // 1690.
        bonus = 10 * std::min(d * d, 169);
        updateQuietHistory(t, best, pos.board[moveFrom(best)], bonus, c1, c2, c4);
    } else {
        int d = depth + extra;
        // Captures count extra once and cap at 1000, reached from d = 10.
        bonus = 10 * std::min(d * d, 100);
        applyHistoryBonus(captureHistoryEntry(t, pos, best), bonus);
    }
    if (!penalise) return;
    // Every tried move other than best gets the same bonus negated, so best appearing in the lists
    // is never penalised.
    for (int i = 0; i < tried.captureCount; i++)
        if (tried.captures[i] != best) applyHistoryBonus(captureHistoryEntry(t, pos, tried.captures[i]), -bonus);
    for (int i = 0; i < tried.quietCount; i++) {
        Move m = tried.quiets[i];
        if (m != best) updateQuietHistory(t, m, pos.board[moveFrom(m)], -bonus, c1, c2, c4);
    }
}
