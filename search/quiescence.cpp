// The quiescence search. Checks are searched selectively: all evasions near
// the horizon, captures of the checker deeper down, quiet checks only in the
// first plies and only when they look useful.
#include "search/quiescence.h"

#include <algorithm>

#include "chess/attacks.h"
#include "eval/material_table.h"
#include "search/draw_tests.h"
#include "search/exchange.h"
#include "search/mate_tests.h"
#include "search/move_ordering.h"
#include "search/node_eval.h"
#include "search/partial_generators.h"
#include "search/pv_lines.h"
#include "search/thread_counters.h"
#include "search/useful_check.h"

namespace {

constexpr int MaxDeferred = 20;
constexpr int SoundExchange = -17;
constexpr int MatedRange = -MateRangeScore;

enum CheckMode : int { AllEvasions = 0, CheckerCaptures = 1, CapturesAndChecks = 2, RecapturesOnly = 3 };
enum QStage : int { GeneratedStage = 0, QuietCheckStage = 1, DeferredStage = 2 };

int piecesOnBoard(const Position& pos) { return (pos.material[White] >> 12) + (pos.material[Black] >> 12); }

bool hasPawnOnSeventh(const Position& pos, Color c) {
    return pos.piecesOf(c, Pawn) & relativeRankMask[c][7];
}

bool enemyPawnDefends(const Position& pos, int square) {
    Color them = ~pos.us();
    return pawnAttackers[them][square] & pos.piecesOf(them, Pawn);
}

// The piece stands on the enemy's back rank with an own pawn right behind it:
// moving away clears the pawn's promotion square.
bool clearsPromotionSquare(const Position& pos, int from) {
    Color us = pos.us();
    if (!(squareBit(from) & relativeRankMask[us][8])) return false;
    int behind = us == White ? from + 8 : from - 8;
    return pos.board[behind] == makePieceCode(us, Pawn);
}

bool isUsefulCheckFor(const Position& pos, Move move, int standPat, int alpha, Bitboard checkers, int qdepth) {
    return pos.sideToMove == White ? isUsefulCheckWhite(pos, move, standPat, alpha, checkers, qdepth)
                                   : isUsefulCheckBlack(pos, move, standPat, alpha, checkers, qdepth);
}

// The gain a capture sequence can at most bring: the opponent's biggest piece,
// plus a promotion when a pawn of the side to move stands on its seventh rank.
int nodeDeltaGain(const Position& pos) {
    Color us = pos.us(), them = ~us;
    int gain = pos.piecesOf(them, Queen) ? 1208 : pos.piecesOf(them, Rook) ? 532 : 344;
    if (hasPawnOnSeventh(pos, us)) gain += 1028;
    return gain;
}

struct StandPat {
    int best;
    bool fromTable;
};

// The value the node starts from: no stand pat when all evasions are searched
// (unless the table holds a searched score), otherwise the static evaluation
// or a usable stored score above it.
StandPat standPatValue(int mode, const TTEntry* entry, int ttScore, int staticEval, int ply) {
    bool usable = false;
    bool searched = entry && int(entry->depth) > 0;
    if (entry && (mode != AllEvasions || searched)) {
        int bound = entryBound(*entry);
        usable = bound == Exact || (bound == LowerBound && ttScore > staticEval) ||
                 (bound == UpperBound && ttScore < staticEval);
    }
    if (mode == AllEvasions) return usable ? StandPat{ttScore, true} : StandPat{ply - MateScore, false};
    if (usable && ttScore > staticEval) return StandPat{ttScore, true};
    return StandPat{staticEval, false};
}

}  // namespace

int qsearch(Position& pos, int alpha, int beta, int qdepth, SearchThread& t, int nodeKind, bool acceptAllChecks) {
    const int ply = int(pos.ply) - int(t.rootPly);
    PvMoves& pv = pvOf(t, ply);
    pv.length = 0;

    // 1. Mate-distance bounds.
    alpha = std::max(alpha, ply - MateScore);
    const int betaBound = std::min(beta, MateScore - 1 - ply);
    if (alpha >= betaBound) return alpha;
    const int entryAlpha = alpha;

    // 2. How checks are answered.
    const bool inCheck = pos.checkers != 0;
    PlyState& state = t.plyState(ply);
    int mode;
    if (!inCheck) {
        mode = qdepth < 6 ? CapturesAndChecks : RecapturesOnly;
    } else {
        if (isCheckmate(pos)) return ply - MateScore;
        if (qdepth <= 1)
            mode = AllEvasions;
        else if (qdepth == 2)
            mode = state.usefulCheck ? AllEvasions : CheckerCaptures;
        else if (qdepth == 3)
            mode = t.plyState(ply - 2).evasionCount <= (nodeKind != QsearchPv ? 1 : 2) ? AllEvasions : CheckerCaptures;
        else
            mode = CheckerCaptures;
    }

    // 3. The table.
    const int tableDepth = qsearchTableDepth(qdepth);
    TTEntry* entry = nullptr;
    int ttScore = NoScore;
    int staticEval = NoScore;
    if (t.useTT && t.tt && t.tt->buckets) {
        entry = probeTT(*t.tt, pos.hash);
        if (entry) {
            if (ttCutoff(entry, int16_t(alpha), int16_t(betaBound), tableDepth, ply, ttScore)) {
                if (nodeKind == QsearchPv && isRealMove(Move(entry->move))) setPv(pv, Move(entry->move), TtMarker);
                refreshTTGeneration(*entry, t.ttGeneration);
                return ttScore;
            }
            staticEval = int16_t(entry->staticEval);
        }
    }

    // 4. Static evaluation, kept in the entry at once.
    if (staticEval == NoScore) {
        staticEval = evaluateNode(pos, t, ply);
        if (t.useTT && t.tt && t.tt->buckets) {
            if (!entry) {
                entry = chooseTTSlot(t.tt->buckets[pos.hash & t.tt->mask], ttKey24(pos.hash), t.ttGeneration);
                writeTTPlaceholder(*entry, pos.hash, t.ttGeneration);
            }
            entry->staticEval = int16_t(staticEval);
            refreshTTGeneration(*entry, t.ttGeneration);
            if (int(entry->depth) == ReservedDepth) entry->score = int16_t(staticEval);
        }
    }

    // 5. Stand pat.
    StandPat standPat = standPatValue(mode, entry, ttScore, staticEval, ply);
    int best = standPat.best;
    if (standPat.fromTable && nodeKind == QsearchPv) setTablePv(pv, Move(entry->move));
    if (mode != AllEvasions) {
        if (best >= betaBound) return best;
        if (best > alpha)
            alpha = best;
        else
            best = alpha;
    }

    // 6. Quiet checks only in the first plies.
    const PlyState& parent = t.plyState(ply - 1);
    const bool quietChecks = qdepth <= 1 || (qdepth == 2 && (parent.evasionCount == 1 || nodeKind == QsearchPv));
    const int delta = piecesOnBoard(pos) >= 4 ? 220 : 1200;

    // 7. Without quiet checks: a mate in one answers at once, and a node too far
    //    below alpha for any capture returns.
    if (!quietChecks) {
        if (!inCheck && parent.evasionCount >= 1 && parent.evasionCount <= 3) {
            Move mate;
            if (findMateInOne(pos, pos.us(), mate)) {
                setPv(pv, mate);
                return MateScore - 1 - ply;
            }
        }
        if (standPat.best < alpha && staticEval + nodeDeltaGain(pos) + 100 + delta < alpha) {
            pv.length = 0;
            return std::max(standPat.best, staticEval);
        }
    }

    // 8. Ply limit.
    if (ply >= MaxSearchPly) return staticEval;

    // 9. Generation.
    MoveList list;
    if (mode == AllEvasions) {
        pos.sideToMove == White ? generateEvasionsWhite(pos, list) : generateEvasionsBlack(pos, list);
        state.evasionCount = list.count;
        orderMoves(list, t, pos, parent.contIndex, false);
    } else if (mode == CheckerCaptures) {
        state.evasionCount = 0;
        generateCheckerCaptures(pos, list);
        scoreCapturesForOrder(list, pos, t);
    } else {
        state.evasionCount = 0;
        generateOrderedCapturesAndPromotions(list, pos, t);
    }
    if (list.count == 0 && !quietChecks) return staticEval;

    // 10. The node joins the path for repetition tests.
    addRepetition(t.repetitions, pos.hash, 2);

    const Color us = pos.us();
    const CheckSquares checkSquares = computeCheckSquares(pos, us);
    const Position saved = pos;
    const int lastTo = parent.lastTo;
    Move deferred[MaxDeferred];
    int deferredCount = 0;
    Move bestMove = NullMove;
    bool done = false;

    // 11. Stages: the generated list, quiet checks, the deferred moves.
    for (int stage = GeneratedStage; stage <= DeferredStage && !done; stage++) {
        if (stage == QuietCheckStage) {
            if (inCheck || !quietChecks) continue;
            list.clear(QueenKnight);
            us == White ? generateChecksWhite(pos, list, ~pos.occupied, checkSquares, false)
                        : generateChecksBlack(pos, list, ~pos.occupied, checkSquares, false);
        }
        const int count = stage == DeferredStage ? deferredCount : list.count;
        for (int i = 0; i < count && !done; i++) {
            const Move move = stage == DeferredStage ? deferred[i] : list.moves[i];
            const int from = moveFrom(move), to = moveTo(move);

            // a. Checkers; legality outside check (evasions are legal already).
            const Bitboard checkers = computeMoveCheckers(pos, move, checkSquares);
            if (!inCheck && leavesKingInCheck(pos, move)) continue;
            const int victim = valueOn(pos, to);
            // An evasion is never dropped while every evasion so far leaves the side mated:
            // the node would otherwise report a mate that is not there.
            const bool mustSearch = mode == AllEvasions && best <= MatedRange;
            const bool earlyStage = stage != DeferredStage;

            if (!checkers) {
                // c. Quiet or capturing moves without check.
                if (!mustSearch) {
                    if (!captureMayRaiseAlpha(pos, from, to, staticEval, alpha - delta, victim)) continue;
                    if (earlyStage && !seeAtLeast(pos, move, SoundExchange)) {
                        bool defer = qdepth == 0 && piecesOnBoard(pos) <= 2 && stage == GeneratedStage &&
                                     !enemyPawnDefends(pos, to) && deferredCount < MaxDeferred;
                        if (defer) deferred[deferredCount++] = move;
                        continue;
                    }
                    if (mode == RecapturesOnly) {
                        bool promotionPush = pos.board[to] == EmptySquare && pieceTypeOf(pos.board[from]) == Pawn &&
                                             (squareBit(to) & relativeRankMask[us][8]);
                        if (to != lastTo && !promotionPush) continue;
                    }
                }
                t.plyState(ply + 1).usefulCheck = 0;
            } else {
                // d. A losing direct check is deferred only when it still threatens something.
                if (!mustSearch && earlyStage && checkers == squareBit(to) && !seeAtLeast(pos, move, SoundExchange)) {
                    if (qdepth > 0) continue;
                    bool worthDeferring =
                        victim >= (piecesOnBoard(pos) <= 2 ? 96 : 328) || clearsPromotionSquare(pos, from) ||
                        discoveredAttackTargets(pos, from, to, us,
                                                pos.colors[~us] & (pos.pieces[Queen] | pos.pieces[Rook]),
                                                pos.colors[us] & (pos.pieces[Bishop] | pos.pieces[Rook] | pos.pieces[Queen]));
                    if (worthDeferring && deferredCount < MaxDeferred) deferred[deferredCount++] = move;
                    continue;
                }
                // e. Usefulness.
                bool useful = acceptAllChecks || nodeKind == QsearchPv ||
                              isUsefulCheckFor(pos, move, staticEval + victim, alpha - delta, checkers, qdepth);
                if (!mustSearch) {
                    if (stage == QuietCheckStage && !useful) continue;
                    if (stage == DeferredStage) {
                        bool searchIt = quietChecks ? useful
                                                    : captureMayRaiseAlpha(pos, from, to, staticEval, alpha - delta, victim);
                        if (!searchIt) continue;
                    }
                }
                t.plyState(ply + 1).usefulCheck = useful;
            }

            // f. Search the move.
            countNode(t);
            countQsearchNode(t);
            makeMoveWithNet(pos, saved, move, t, ply, checkers);
            int value;
            if (isDrawInSearch(t, pos)) {
                pvOf(t, ply + 1).length = 0;
                value = int(nodesOf(t) % 4) - 1;
            } else {
                state.lastTo = to;
                value = -qsearch(pos, -betaBound, -alpha, qdepth + 1, t, nodeKind, false);
            }
            pos = saved;

            // g. Best so far.
            if (value > best) {
                best = value;
                if (value > alpha) {
                    bestMove = move;
                    alpha = value;
                    if (nodeKind == QsearchPv) setPv(pv, move, pvOf(t, ply + 1));
                }
            }
            if (value >= betaBound || value == MateScore - 1 - ply) done = true;
        }
    }

    // 13. Leave the path and store.
    removeRepetition(t.repetitions, pos.hash, 2);
    if (entry)
        storeTTEntry(entry, pos.hash, int16_t(entryAlpha), int16_t(beta), bestMove, best, tableDepth, ply,
                     t.ttGeneration, staticEval, 0);
    return best;
}
