// Draw recognition inside the search and the game's repetition count.
#include "search/draw_tests.h"

#include "chess/attacks.h"
#include "search/search_thread.h"

namespace {

constexpr int RookValue = 532;

int materialOf(const Position& pos, Color c) { return materialValue(pos.material[c]); }

}  // namespace

bool isDrawInSearch(const RepetitionTable& repetitions, const Position& pos) {
    // With no pawns on the board, each side's material below a rook's value and the side to move
    // not in check, the position is scored a draw at once, whatever the repetitions or the clock.
    if (!pos.pieces[Pawn] && materialOf(pos, White) < RookValue && materialOf(pos, Black) < RookValue && !pos.checkers)
        return true;
    // Fewer than four reversible plies cannot hold an earlier occurrence of the position with the
    // same side to move.
    if (pos.halfMoveClock < 4) return false;
    // Game positions carry their occurrences, positions of the search path 2 each.
    if (repetitionsOf(repetitions, pos.hash) >= 2) return true;
    if (pos.halfMoveClock < 100) return false;
    // At 100 reversible plies the fifty-move rule applies unless the side to move is checkmated.
    return !isCheckmate(pos);
}

bool isDrawInSearch(const SearchThread& thread, const Position& pos) {
    return isDrawInSearch(thread.repetitions, pos);
}

int repetitionCount(const Position& pos, const uint64_t* keyHistory, int historyLength) {
    int ply = pos.ply;
    int first = ply - pos.halfMoveClock;
    if (first < 0) first = 0;
    int count = 0;
    // Starting two plies back and stepping by two compares only positions with the same side to
    // move, back to the last irreversible move: ply 20 with a clock of 6 checks plies 18, 16 and
    // 14.
    for (int k = ply - 2; k >= first; k -= 2)
        if (k < historyLength && keyHistory[k] == pos.hash) count++;
    return count;
}
