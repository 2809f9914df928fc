// The win probability of a position for White: a mate, a tablebase result in
// the simplest endings, a fixed-depth search or the static evaluation, turned
// into a probability by a logistic curve of 160 centipawns.
#include <cmath>

#include "chess/attacks.h"
#include "chess/movegen.h"
#include "eval/evaluate.h"
#include "search/engine_state.h"
#include "search/iterative_deepening.h"
#include "search/search_thread.h"
#include "tablebase/tablebase_gates.h"
#include "training/scoring_jobs.h"

namespace {

bool isCheckmated(const Position& pos) {
    if (!pos.checkers) return false;
    MoveList moves;
    generateLegalMoves(pos, moves);
    return moves.count == 0;
}

// No pawns, and one piece besides the kings or two without queens and rooks:
// the tables' distance is the score.
bool tablebaseScoredMaterial(const Position& pos) {
    if (pos.pieces[Pawn]) return false;
    int pieces = popCount(pos.occupied) - 2;
    return pieces == 1 || (pieces == 2 && !(pos.pieces[Queen] | pos.pieces[Rook]));
}

int scoreForSideToMove(int32_t depth, SearchThread& thread) {
    Position& pos = thread.rootPosition;
    if (isCheckmated(pos)) return -MateScore;
    Move move;
    WdlResult wdl;
    uint32_t dtz = 0;
    probeTablebaseRoot(move, pos, wdl, dtz);
    if ((wdl == WdlResult::Win || wdl == WdlResult::Loss) && tablebaseScoredMaterial(pos))
        return wdl == WdlResult::Win ? MateScore - int(dtz) : int(dtz) - MateScore;
    if (depth > 0) {
        Move best;
        iterativeDeepening(best, depth, thread);
        return thread.pvLines[0].score;
    }
    Position copy = pos;
    return evaluate(copy, *thread.evalContext);
}

}  // namespace

double winProbability(int32_t depth, const Position& position, SearchThread& thread, TranspositionTable& table) {
    RepetitionTable noHistory;
    clearRepetitions(noHistory);
    clearRepetitions(thread.repetitions);
    // Only a search reads what earlier searches learned; clearing it is most
    // of the work of a label from the evaluation alone.
    if (depth > 0) clearHistoryTables(thread);
    prepareSearch(thread, position, table, noHistory, 0);
    thread.isMainThread = 1;  // no helpers to wait for
    thread.timedSearch = 0;   // the depth alone ends the search
    int s = scoreForSideToMove(depth, thread);
    double white = position.sideToMove == White ? s : -s;
    return 1.0 / (1.0 + std::exp(-white * 0.00625));
}

double winProbability(int32_t depth, const Position& position, SearchThread& thread) {
    return winProbability(depth, position, thread, engine.tt);
}
