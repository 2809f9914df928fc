// Bitbase answers against the Syzygy tables. The probe's answer is read from
// its score: a draw scores exactly 0, except in KQKP where a draw scales the
// material difference down to a small share and a win adds to it.
#include "tools/bitbase_check.h"

#include <random>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "eval/bitbases/bitbase.h"
#include "eval/bitbases/bitbase_probe.h"
#include "tablebase/tablebase_gates.h"
#include "tablebase/tablebase_probe.h"

namespace {

// The same position with colours exchanged (board turned top to bottom) and/or
// the wings exchanged: the probe must normalise every one of them alike.
bool transformed(const BitbasePosition& bp, bool swapColours, bool mirrorFiles, Position& pos) {
    BitbasePosition t = bp;
    for (int i = 0; i < t.count; i++) {
        int s = t.squares[i];
        if (swapColours) {
            s ^= 56;
            t.codes[i] = makePieceCode(~colorOf(t.codes[i]), pieceTypeOf(t.codes[i]));
        }
        t.squares[i] = mirrorFiles ? s ^ 7 : s;
    }
    if (swapColours) t.sideToMove = ~t.sideToMove;
    return bitbasePositionToBoard(t, pos);
}

// -1, 0 or 1 for the side to move.
int answerOf(const BitbaseEnding& ending, int score) {
    int drawBand = ending.record == BitbaseKQKP ? 300 : 0;
    if (score > drawBand) return 1;
    if (score < -drawBand) return -1;
    return 0;
}

SolvedValue invertValue(SolvedValue v) { return v == ValueWin ? ValueLoss : v == ValueLoss ? ValueWin : v; }

int valueRank(SolvedValue v) { return v == ValueWin ? 2 : v == ValueDraw ? 1 : 0; }

// The value of a position reached by a move: an en-passant capture open to
// the side to move is one more choice for it.
SolvedValue valueAfterMove(const Position& child, const EndgameSolver& solver) {
    SolvedValue v = solver.value(child);
    if (child.enPassant >= NoSquare) return v;
    MoveList list;
    generateLegalMoves(child, list, AllPromotions);
    for (int i = 0; i < list.count; i++) {
        Move m = list.moves[i];
        if (moveTo(m) != child.enPassant || pieceTypeOf(child.board[moveFrom(m)]) != Pawn) continue;
        Position taken = child;
        makeMove(taken, m);
        SolvedValue capture = invertValue(solver.value(taken));
        if (valueRank(capture) > valueRank(v)) v = capture;
    }
    return v;
}

}  // namespace

SolverConsistency checkSolverConsistency(const BitbaseEnding& ending, const EndgameSolver& solver) {
    SolverConsistency result;
    BitbasePosition bp;
    Position pos;
    MoveList list;
    for (uint64_t index = 0; index < ending.bits; index++) {
        if (!bitbasePositionAt(ending, index, bp)) continue;
        bitbasePositionToBoard(bp, pos);
        result.positions++;
        generateLegalMoves(pos, list, AllPromotions);
        SolvedValue best = list.count == 0 ? (pos.checkers ? ValueLoss : ValueDraw) : ValueLoss;
        for (int i = 0; i < list.count; i++) {
            Position child = pos;
            makeMove(child, list.moves[i]);
            SolvedValue v = invertValue(valueAfterMove(child, solver));
            if (valueRank(v) > valueRank(best)) best = v;
        }
        if (best != solver.value(pos)) {
            result.inconsistent++;
            if (result.firstInconsistent.empty()) result.firstInconsistent = fenOf(pos);
        }
    }
    return result;
}

BitbaseAgreement checkBitbaseAgainstTables(const BitbaseEnding& ending, uint64_t samples, uint64_t seed) {
    BitbaseAgreement result;
    std::mt19937_64 random(seed);
    uint64_t count = samples ? samples : ending.bits;
    BitbasePosition bp;
    Position pos;
    for (uint64_t k = 0; k < count; k++) {
        uint64_t index = samples ? random() % ending.bits : k;
        if (!bitbasePositionAt(ending, index, bp)) continue;
        uint64_t r = random();
        if (!transformed(bp, r & 1, r & 2, pos)) continue;
        result.positions++;
        int score = 0;
        ProbeSuccess success = 0;
        int wdl = probeWdl(toProbePosition(pos, 0), success);
        if (!success || !probeBitbases(pos, pos.us(), score)) {
            result.noAnswer++;
            continue;
        }
        int truth = wdl > 0 ? 1 : wdl < 0 ? -1 : 0;
        int answer = answerOf(ending, score);
        // White is the normalised side before the transformation. A draw record
        // names one side as the winner: the normalised side, except in KQKP and
        // KRKP, where the pawn side is normalised and the piece side wins.
        Color normalised = (r & 1) ? Black : White;
        bool pieceSideWins = ending.record == BitbaseKQKP || ending.record == BitbaseKRKP;
        Color nameable = pieceSideWins ? ~normalised : normalised;
        bool otherSideWins = truth != 0 && ((truth > 0) != (pos.us() == nameable));
        if (answer == truth) {
            result.agree++;
        } else if (!ending.setMeansWin && otherSideWins) {
            result.unrepresentable++;
            if (result.firstUnrepresentable.empty()) result.firstUnrepresentable = fenOf(pos);
        } else {
            result.disagree++;
            if (result.firstDisagreement.empty())
                result.firstDisagreement = fenOf(pos) + " tables " + std::to_string(wdl) + " bitbase " +
                                           std::to_string(score);
        }
    }
    return result;
}
