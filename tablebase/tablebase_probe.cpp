// The probes built on the raw table values: capture resolution, the WDL and
// DTZ probes and the root move.
#include "tablebase/tablebase_probe.h"

#include <climits>

#include "tablebase/tablebase_registry.h"

namespace {

// Indexed by wdl + 2. These are the DTZ values when the best move zeroes the clock: 1 for a win,
// 101 for a cursed win, and the negatives for the losing classes.
constexpr int WdlToDtz[5] = {-1, -101, 0, 101, 1};

// This is also true when there are no legal moves at all. The caller checks for check first.
bool onlyEnPassantMoves(const ProbePosition& pos) {
    ProbeMoveList list;
    generateProbeLegalMoves(pos, list);
    for (int i = 0; i < list.count; i++)
        if (!isProbeEnPassant(pos, list.moves[i])) return false;
    return true;
}

}  // namespace

int probeTable(const ProbePosition& pos, int wdl, ProbeSuccess& success, int kind) {
    TablebaseKey key = tablebaseKeyOf(pos, false);
    if (kind == Wdl && key == 0) return 0;
    RegistrySlot* slot = findTablebaseSlot(key);
    if (!slot) {
        success = 0;
        return 0;
    }
    // The acquire load pairs with the release store in insertIntoRegistry, so the entry's fields
    // are seen as they were written.
    const TablebaseEntry& entry = *slot->entry.load(std::memory_order_acquire);
    // Mapping is lazy. A missing DTZ file or a failed mapping makes the probe fail, with success
    // 0.
    if ((kind == Dtz && !entry.hasDtz) || !prepareTable(*slot, TableKind(kind), pos, key)) {
        success = 0;
        return 0;
    }
    bool flip, bside;
    // For a symmetric table, flip follows the side to move. Otherwise flip is set when the
    // position's material is the entry's colour-mirrored key, and bside is set when the side to
    // move is not the one flip points at. For example, unflipped with Black to move gives bside
    // true.
    if (entry.symmetric) {
        flip = !pos.whiteToMove;
        bside = false;
    } else {
        flip = key != entry.key;
        bside = pos.whiteToMove == flip;
    }
    int value = 0;
    switch (readTableValue(*entry.decoding[kind], pos, flip, bside, wdl, value)) {
    // WDL values are stored as 0..4 and shifted to -2..2.
    case TableRead::Value: return kind == Wdl ? value - 2 : value;
    // success -1 tells probeDtz to search one ply for the other side to move.
    case TableRead::OtherSide: success = -1; return 0;
    default: success = 0; return 0;
    }
}

// This is a negamax alpha-beta over captures only. The table value counts as the option of not
// capturing, so the result is the larger of alpha and that value, unless a capture reaches beta
// first.
int probeCaptures(const ProbePosition& pos, int alpha, int beta, ProbeSuccess& success) {
    ProbeMoveList list;
    generateProbeCaptures(pos, list);
    for (int i = 0; i < list.count; i++) {
        ProbeMove move = list.moves[i];
        ProbePosition child;
        if (!isProbeCapture(pos, move) || !doProbeMove(child, pos, move)) continue;
        // The child is searched with the window negated and swapped, as negamax requires.
        int v = -probeCaptures(child, -beta, -alpha, success);
        if (success == 0) return 0;
        if (v > alpha) {
            if (v >= beta) return v;
            alpha = v;
        }
    }
    int v = probeTable(pos, 0, success, Wdl);
    return alpha >= v ? alpha : v;
}

int probeWdl(const ProbePosition& pos, ProbeSuccess& success) {
    success = 1;
    // -3 lies below every WDL value, so the first legal capture always raises the best.
    int bestCapture = -3, bestEnPassant = -3;
    ProbeMoveList list;
    generateProbeCaptures(pos, list);
    for (int i = 0; i < list.count; i++) {
        ProbeMove move = list.moves[i];
        ProbePosition child;
        if (!isProbeCapture(pos, move) || !doProbeMove(child, pos, move)) continue;
        // The child window (-2, -bestCapture) is the parent window (bestCapture, 2): only captures
        // that improve on the best so far are searched exactly.
        int v = -probeCaptures(child, -2, -bestCapture, success);
        if (success == 0) return 0;
        if (v > bestCapture) {
            // No result beats a win. success 2 marks that the best move is a capture, which zeroes
            // the clock.
            if (v == 2) {
                success = 2;
                return 2;
            }
            // En-passant captures are kept apart from other captures so they can be weighed
            // against the table value on their own.
            if (!isProbeEnPassant(pos, move)) bestCapture = v;
            else if (v > bestEnPassant) bestEnPassant = v;
        }
    }
    int v = probeTable(pos, 0, success, Wdl);
    if (success == 0) return 0;
    // An en-passant capture better than both the other captures and the table value decides the
    // result. Otherwise it counts as one more capture.
    if (bestEnPassant > bestCapture) {
        if (bestEnPassant > v) {
            success = 2;
            return bestEnPassant;
        }
        bestCapture = bestEnPassant;
    }
    if (bestCapture >= v) {
        // success is 2 only when the capture wins or cursed-wins: bestCapture 0 with v 0 gives
        // success 1, and bestCapture 1 gives success 2.
        success = 1 + (bestCapture > 0);
        return bestCapture;
    }
    // Without the en-passant right the position would be stalemate: the capture is forced.
    if (bestEnPassant > -3 && v == 0 && !isProbeInCheck(pos) && onlyEnPassantMoves(pos)) {
        success = 2;
        return bestEnPassant;
    }
    return v;
}

int probeDtz(const ProbePosition& pos, ProbeSuccess& success) {
    int wdl = probeWdl(pos, success);
    if (success == 0 || wdl == 0) return 0;
    // The best move zeroes the clock, so the DTZ follows from the class alone: wdl 2 gives 1, and
    // wdl -1 gives -101.
    if (success == 2) return WdlToDtz[wdl + 2];
    ProbeMoveList list;
    // On the winning side, a non-capturing pawn move that keeps the same WDL class also zeroes the
    // clock. That settles the DTZ without reading the table.
    if (wdl > 0) {
        generateProbeLegalMoves(pos, list);
        for (int i = 0; i < list.count; i++) {
            ProbeMove move = list.moves[i];
            if (!isProbePawnMove(pos, move) || isProbeCapture(pos, move)) continue;
            ProbePosition child;
            doProbeMove(child, pos, move);
            int v = -probeWdl(child, success);
            if (success == 0) return 0;
            if (v == wdl) {
                success = 1;
                return WdlToDtz[wdl + 2];
            }
        }
    }
    // The success values left by the pawn-move probes are reset before the DTZ table read.
    success = 1;
    int d = probeTable(pos, wdl, success, Dtz);
    if (success == 0) return 0;
    // The table distance is added on top of the zeroing value: wdl 2 with d 5 gives 6, wdl -2
    // gives -6, and wdl 1 gives 106.
    if (success != -1) return wdl > 0 ? WdlToDtz[wdl + 2] + d : WdlToDtz[wdl + 2] - d;

    // The file holds the other side to move: one ply over the moves that do not zero.
    int best = wdl > 0 ? INT_MAX : WdlToDtz[wdl + 2];
    generateProbeLegalMoves(pos, list);
    for (int i = 0; i < list.count; i++) {
        ProbeMove move = list.moves[i];
        // Captures and zeroing pawn moves are skipped here; they are settled by the WDL probe and
        // the earlier steps.
        if (isProbeCapture(pos, move) || isProbePawnMove(pos, move)) continue;
        ProbePosition child;
        doProbeMove(child, pos, move);
        int v = -probeDtz(child, success);
        if (success == 0) return 0;
        // A child with DTZ -1 that is checkmate gives 1, the shortest possible win.
        if (v == 1 && isProbeCheckmate(child)) best = 1;
        else if (wdl > 0) {
            // A child at v = 4 gives 5 to this side: one more ply.
            if (v > 0 && v + 1 < best) best = v + 1;
        } else if (v - 1 < best) {
            best = v - 1;
        }
    }
    // A win with no move that keeps it: the WDL and DTZ tables disagree.
    if (best == INT_MAX) {
        success = 0;
        return 0;
    }
    success = 1;
    return best;
}

ProbeMove probeRootMove(const ProbePosition& pos, int32_t& dtz) {
    ProbeSuccess success;
    // probeDtz runs first, both as the root's DTZ and as the target the scored moves are compared
    // against.
    int d = probeDtz(pos, success);
    if (success == 0) return 0;
    ProbeMoveList list;
    generateProbeMoves(pos, list);
    int scores[256];
    bool scored[256] = {};
    int drawing = 0, scoredMoves = 0;
    for (int i = 0; i < list.count; i++) {
        ProbePosition child;
        if (!doProbeMove(child, pos, list.moves[i])) continue;
        int v;
        // When winning, a mating move scores 1, ahead of every other winning move.
        if (d > 0 && isProbeCheckmate(child)) {
            v = 1;
        } else if (child.halfMoveClock != 0) {
            v = -probeDtz(child, success);
            if (v > 0) v++;
            else if (v < 0) v--;
        } else {
            // A zeroing move is scored by the child's WDL class alone: a child WDL of -2 gives
            // index 4, which is 1.
            v = WdlToDtz[-probeWdl(child, success) + 2];
        }
        if (success == 0) return 0;
        // Scores are kept by list position. Moves rejected by doProbeMove stay unscored and are
        // passed over in the choice below.
        scores[i] = v;
        scored[i] = true;
        scoredMoves++;
        drawing += v == 0;
    }
    dtz = d;
    int chosen = -1;
    // When winning, the move taken is the smallest positive score, the quickest to zero; ties go
    // to the earlier move in the list.
    if (d > 0) {
        for (int i = 0; i < list.count; i++)
            if (scored[i] && scores[i] > 0 && (chosen < 0 || scores[i] < scores[chosen])) chosen = i;
        return chosen < 0 ? 0 : list.moves[chosen];
    }
    // When losing, the move taken is the most negative score, the longest resistance; ties go to
    // the earlier move.
    if (d < 0) {
        for (int i = 0; i < list.count; i++)
            if (scored[i] && scores[i] < 0 && (chosen < 0 || scores[i] < scores[chosen])) chosen = i;
        if (chosen >= 0) return list.moves[chosen];
        // A loss with legal moves none of which loses: the tables disagree.
        return scoredMoves == 0 ? ProbeCheckmated : 0;
    }
    // A draw with no drawing move is stalemate if no move was scored, and failure otherwise.
    if (drawing == 0) return scoredMoves == 0 ? ProbeStalemated : 0;
    // Among equal draws the choice follows the material, so it is fixed for a position.
    uint64_t n = tablebaseKeyOf(pos, !pos.whiteToMove) % uint64_t(drawing);
    for (int i = 0; i < list.count; i++)
        if (scored[i] && scores[i] == 0 && n-- == 0) return list.moves[i];
    return 0;
}
