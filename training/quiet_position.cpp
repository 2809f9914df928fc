// Quiet positions: a quiescence search from the position, its line played out,
// then a two-ply search whose line replaces it when it gains clearly more.
#include "training/quiet_position.h"

#include "chess/attacks.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "search/engine_state.h"
#include "search/iterative_deepening.h"
#include "search/quiescence.h"

namespace {

// A two-ply line must beat the quiescence score by this much to be preferred,
// so that noise between the two searches does not move the position.
constexpr int QuietGainMargin = 20;
constexpr int QuietSearchDepth = 2;

bool generatedAmong(const MoveList& list, Move move) {
    for (int i = 0; i < list.count; i++)
        if (list.moves[i] == move) return true;
    return false;
}

// Plays the line on the position; a move that is not legal there is passed
// over and the next one is tried on the unchanged position, so that a line
// the table cut short never leaves a broken position.
void playLine(const PvMoves& line, Position& pos) {
    for (uint32_t i = 0; i < line.length && i < MaxPvMoves; i++) {
        Move move = line.moves[i];
        if (move == NullMove || (move & 0x8000)) return;
        MoveList list;
        generatePseudoLegalMoves(pos, list, AllPromotions);
        if (!generatedAmong(list, move) || leavesKingInCheck(pos, move)) continue;
        makeMove(pos, move);
    }
}

void prepareQuietSearch(SearchThread& thread) {
    clearRepetitions(thread.repetitions);
    clearHistoryTables(thread);
    thread.isMainThread = 1;
    thread.timedSearch = 0;
    thread.standardThread = 0;
    thread.useTT = 0;
}

}  // namespace

Position& quietPosition(Position& out, const Position& position, SearchThread& thread) {
    prepareQuietSearch(thread);
    out = position;
    prepareSearch(thread, out, engine.tt, thread.repetitions, 0);
    int quiescenceScore = qsearch(out, -MateScore, MateScore, 0, thread, QsearchPv, true);
    playLine(thread.pvTable[0], out);

    prepareSearch(thread, position, engine.tt, thread.repetitions, 0);
    beginIteration(thread, 0, 0);
    Move best = NullMove;
    iterativeDeepening(best, QuietSearchDepth, thread);
    const PvLine& line = thread.pvLines[0];
    if (line.score >= quiescenceScore + QuietGainMargin) {
        out = position;
        playLine(line.pv, out);
    }
    thread.useTT = 1;
    return out;
}
