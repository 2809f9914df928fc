// The main search node: entry tests, the table, tablebases, the rules that may
// decide a node before its moves, the staged move loop with its per-move
// pruning, extensions and reductions, principal-variation re-searches, the root
// bookkeeping, and the store at the end.
#include "search/search.h"

#include <algorithm>
#include <cstdlib>

#include "chess/zobrist.h"
#include "search/engine_state.h"
#include "common/run_mode.h"
#include "eval/material_table.h"
#include "search/classify_move.h"
#include "search/draw_tests.h"
#include "search/exchange.h"
#include "search/history.h"
#include "search/iterative_deepening.h"
#include "search/mate_tests.h"
#include "search/move_ordering.h"
#include "search/node_eval.h"
#include "search/pv_lines.h"
#include "search/quiescence.h"
#include "search/reduction_tables.h"
#include "search/search_output.h"
#include "search/search_reports.h"
#include "search/search_switches.h"
#include "search/staged_moves.h"
#include "tablebase/tablebase_gates.h"
#include "search/thread_counters.h"
#include "search/threat_level.h"

namespace {

constexpr int StageRoot = -1;
constexpr int SoundExchange = -17;
// The clock and the GUI are consulted at most once per this many nodes.
constexpr uint64_t TimeCheckInterval = 2000;
constexpr uint64_t GuiRefreshMs = 125;
constexpr int SparePv = PvTableSize - 1;  // keeps the root line while a root move is re-searched

// ---- small position facts ----

int piecesOf(const Position& pos, Color c) { return pos.material[c] >> 12; }
int piecesOnBoard(const Position& pos) { return piecesOf(pos, White) + piecesOf(pos, Black); }
bool hasQueenOrRook(const Position& pos, Color c) { return pos.colors[c] & (pos.pieces[Queen] | pos.pieces[Rook]); }

bool takesEnemyPiece(const Position& pos, Move move) {
    PieceCode victim = pos.board[moveTo(move)];
    PieceCode mover = pos.board[moveFrom(move)];
    return victim != EmptySquare && colorOf(victim) != colorOf(mover);
}
bool isPromotionMove(const Position& pos, Move move) {
    // Pawns only reach the first or last rank by promoting, so the mask covers both back ranks for
    // either colour.
    return pieceTypeOf(pos.board[moveFrom(move)]) == Pawn && (squareBit(moveTo(move)) & (0xFFULL | 0xFFULL << 56));
}
// A table move that takes an enemy piece or promotes; a move that does not fit
// the position (no piece of the side to move on its from-square) is neither.
bool isTacticalTableMove(const Position& pos, Move move) {
    // The fit test runs first, because a stale table move may point at a square without a piece of
    // the side to move.
    return ttMoveFitsPosition(pos, move) && (takesEnemyPiece(pos, move) || isPromotionMove(pos, move));
}

// The first child's expected type alternates: PV stays PV, a cut node expects an all node, and an
// all node expects a cut node.
int childTypeOfFirstMove(int nodeType) { return nodeType == PvNode ? PvNode : nodeType == CutNode ? AllNode : CutNode; }
int reSearchType(int nodeType) { return nodeType != PvNode ? AllNode : PvNode; }

// ---- abort test ----

// The first iteration may stop too, once line 0 holds a searched move to play:
// on a short clock it can take longer than the whole move may.
bool searchMustStop(SearchThread& t) {
    // An external stop flag wins first. Helper threads stop only when the engine stops searching.
    // The main thread without a time limit never stops here.
    if (t.ownerStop && t.ownerStop->load(std::memory_order_relaxed)) return true;
    if (!t.isMainThread) return engine.searching == 0;
    if (!t.timedSearch) return false;
    bool firstIteration = depthOf(t) <= 1;
    if (firstIteration && !isRealMove(t.pvLines[0].bestMove)) return false;
    if (engine.stop != StopNone || engine.ponderState == PonderMiss) return true;
    uint64_t nodes = nodesOf(t);
    // The node limit is ignored in the first iteration, so at least one searched move exists.
    if (searchLimits.maxNodes != 0 && nodes >= searchLimits.maxNodes && !firstIteration) return true;
    // nextTimeCheck spaces the clock reads TimeCheckInterval nodes apart.
    if (nodes <= t.nextTimeCheck) return false;
    t.nextTimeCheck = nodes + TimeCheckInterval;
    uint64_t now = nowMs();
    if (runMode == Gui && engine.stop != StopAbort && now - t.lastGuiUpdateMs > GuiRefreshMs) {
        showSearchInfo(t);
        t.lastGuiUpdateMs = now;
    }
    // Pondering and analysis ignore the time limit but still honour the stop and ponder-miss tests
    // above.
    if (engine.ponderState == Pondering || engine.current.mode == SearchMode::Analyze) return false;
    return secondsSince(t.searchStartMs) > timeLimit(t);
}

// ---- the node's table facts ----

struct TableFacts {
    // These defaults mean "no entry": with bound NoValue, tableScoreUsable is false and every
    // bound test in the node fails.
    TTEntry* entry = nullptr;
    Move move = NullMove;
    int bound = NoValue;
    int flags = 0;
    int depth = ReservedDepth;
    int score = NoScore;
};

// The stored score can stand in for the static evaluation.
bool tableScoreUsable(const TableFacts& tt, int staticEval) {
    // A lower bound is taken only when it lies above the static evaluation, and an upper bound
    // only below it. With staticEval 50, a LowerBound score of 80 gives 80, while a LowerBound
    // score of 30 is not used.
    return tt.bound == Exact || (tt.bound == LowerBound && tt.score > staticEval) ||
           (tt.bound == UpperBound && tt.score < staticEval);
}

// ---- everything a node knows before its moves ----

struct Node {
    // ply is counted from the search root, not from the game start.
    Node(Position& p, SearchThread& thread, int a, int b, int d, int kind, int type, Move ex)
        : pos(p), t(thread), alpha(a), beta(b), depth(d), ply(int(p.ply) - int(thread.rootPly)), searchKind(kind),
          nodeType(type), excluded(ex), us(p.us()), inCheck(p.checkers != 0) {}

    Position& pos;
    SearchThread& t;
    int alpha, beta, depth, ply, searchKind, nodeType;
    Move excluded;
    Color us;
    bool inCheck;
    TableFacts tt;
    uint8_t nodeFlags = 0;
    bool ttPv = false;
    int staticEval = NoScore;
    int eval = NoScore;
    bool improving = false;
    int parentThreat = 0, parentPushRank = 0, parentExtension = 0;
    Move ownThreat = NullMove;  // the side to move's mating move found two plies up
    bool facingMateThreat = false;
    // c1, c2 and c4 are set from the continuation indices one, two and four plies up and index the
    // history tables.
    int c1 = 0, c2 = 0, c4 = 0;
    bool tablebaseResult = false;
    int bestScore = NoScore;
};

// Equal to AbortScore, so a caller testing a child's result for AbortScore also sees aborts raised
// by the pre-move rules.
constexpr int AbortedNode = AbortScore;
// Sentinel of the pre-move rules: the node goes on to its moves.
constexpr int NoDecision = NoScore - 1;

// ---- tablebases ----

int probeTablebases(Node& n) {
    const Position& pos = n.pos;
    // No probe at the root, after a non-reset half-move clock, with six or more pawns, or inside
    // an excluded-move search.
    if (n.ply == 0 || pos.halfMoveClock != 0 || popCount(pos.pieces[Pawn]) >= 6 || n.excluded) return NoDecision;
    WdlResult wdl = probeTablebaseWdl(pos, n.depth);
    if (wdl == WdlResult::NoResult) return NoDecision;
    countTbHit(n.t);
    setPv(pvOf(n.t, n.ply), TablebaseMarker);
    n.tablebaseResult = true;
    // d ranks wins by material. Being 800 up gives a win value of 900 + 100 = 1000.
    int d = (materialOf(pos, n.us) - materialOf(pos, ~n.us)) / 8;
    int value;
    bool decided;
    if (wdl == WdlResult::Win) {
        value = 900 + d;
        // A win decides only if it reaches beta and a loss only if it stays at or below alpha. Any
        // other result returns int(wdl) at once.
        decided = value >= n.beta;
    } else if (wdl == WdlResult::Loss) {
        value = -900 + d;
        decided = value <= n.alpha;
    } else {
        value = int(wdl);
        decided = true;
    }
    if (decided) {
        if (n.tt.entry)
            storeTTEntry(n.tt.entry, pos.hash, int16_t(n.alpha), int16_t(n.beta), NullMove, value, n.depth, n.ply,
                         n.t.ttGeneration, n.staticEval, n.nodeFlags);
        return value;
    }
    // An undecided win at a PV node raises alpha and the starting best score, so a searched move
    // must beat the tablebase value.
    if (value > 0 && n.nodeType == PvNode) {
        n.bestScore = value;
        n.alpha = std::max(n.alpha, value);
    }
    return NoDecision;
}

// ---- rules that may decide a node before its moves ----

int reverseFutility(const Node& n) {
    // Skipped near the root, for deep nodes, for mate-range windows, and when the parent's move
    // has pawnPushRank 7.
    if (!searchSwitches.futilityPruning || n.depth > 5 || n.ply < 2 || std::abs(n.beta) >= MateRangeScore ||
        n.parentPushRank == 7)
        return NoDecision;
    // At depth 3 the margin is 420, or 540 when improving. With fewer than 4 pieces 110 is added,
    // and for beta −800 another 60 is added.
    int margin = 120 * n.depth + 60;
    if (n.parentThreat >= 2)
        margin += 180;
    else if (n.improving)
        margin += 120;
    if (piecesOnBoard(n.pos) <= 4) margin += 110;
    if (n.beta < -500 && piecesOf(n.pos, ~n.us) >= 2) margin += (std::abs(n.beta) - 500) / 5;
    // Returns the static evaluation itself, not beta.
    return n.staticEval > n.beta + margin ? n.staticEval : NoDecision;
}

int nullMoveDepth(const Node& n) {
    const Position& pos = n.pos;
    Color them = ~n.us;
    // Depth 10 gives 10 − 2 − 3 = 5. Depth 2 gives −1, which makes the null move use qsearch
    // below.
    int nd = n.depth - (n.depth - 2) / 4 - 3;
    if (materialOf(pos, them) == 0) nd -= 2;
    int ownNonPawn = nonPawnMaterialOf(pos, n.us);
    if (piecesOf(pos, them) > 0) {
        if (ownNonPawn < 688) nd += 1;
    } else if (ownNonPawn >= 1028 && n.staticEval > n.beta + 300 && n.parentPushRank != 7) {
        nd -= 2;
    }
    // Falling means the static evaluation dropped more than 328 since this side's previous node.
    bool falling = n.ply > 2 && n.staticEval - n.t.plyState(n.ply - 2).staticEval < -328;
    if (falling || n.parentPushRank == 7 || n.ttPv) nd += 1;
    return nd;
}

int nullMove(Node& n) {
    SearchThread& t = n.t;
    // The null move is blocked two plies after another null move, without own pieces, when the
    // table evaluation is below the static one, and unless the static evaluation exceeds beta by
    // 10 per depth under 7 (beta + 40 at depth 3).
    if (!searchSwitches.nullMovePruning || !t.nullMoveAllowed || n.depth < 2 || n.beta >= MateRangeScore ||
        n.eval < n.staticEval || t.plyState(n.ply - 2).nullMove || piecesOf(n.pos, n.us) == 0 ||
        n.staticEval <= n.beta + 10 * std::max(0, 7 - n.depth))
        return NoDecision;
    int nd = nullMoveDepth(n);

    // The ply state records a null move: contIndex 0 gives the child no continuation context, and
    // nullMove = 1 blocks another null move two plies down.
    PlyState& state = t.plyState(n.ply);
    state.contIndex = 0;
    state.threatLevel = 0;
    state.pawnPushRank = 0;
    state.extension = 0;
    state.nullMove = 1;
    t.plyState(n.ply + 1).mateThreat = NullMove;
    // The en-passant square is saved because undoNullMove takes it back as an argument.
    int savedEnPassant = n.pos.enPassant;
    makeNullMoveWithNet(n.pos, t, n.ply);
    int value;
    if (nd < 0) {
        value = -qsearch(n.pos, -n.beta, -n.beta + 1, 0, t, QsearchNullOrProbCut, false);
    } else {
        // A non-negative reduced depth is raised to at least 1, so nd = 0 still searches one ply.
        int v = search(n.pos, -n.beta, -n.beta + 1, std::max(nd, 1), t, NullMoveReply, CutNode, NullMove);
        if (v == AbortScore) return AbortedNode;
        value = -v;
    }
    undoNullMove(n.pos, savedEnPassant);
    return value >= n.beta ? value : NoDecision;
}

int tableTacticalCut(const Node& n) {
    const TableFacts& tt = n.tt;
    // The entry must be at least 2 deep and at most 2 shallower than the node; at depth 8 that
    // means depth 6 or more. Its score must beat beta by more than 160, not as an upper bound,
    // with a tactical table move.
    bool cut = tt.depth >= 2 && tt.depth >= n.depth - 2 && tt.score > n.beta + 160 && tt.bound != UpperBound &&
               tt.bound != NoValue && n.parentPushRank != 7 && isTacticalTableMove(n.pos, tt.move);
    return cut ? tt.score : NoDecision;
}

int probCut(Node& n) {
    SearchThread& t = n.t;
    if (!searchSwitches.probCutPruning || n.depth < 6 || n.parentThreat >= 3 || n.beta >= MateRangeScore ||
        n.eval < n.beta)
        return NoDecision;
    // The probe bound sits 160 above beta, and a success returns this bound rather than the
    // searched value.
    const int pb = n.beta + 160;
    MoveList list;
    generateOrderedCaptures(list, n.pos, t);
    const Position saved = n.pos;
    const CheckSquares checkSquares = computeCheckSquares(n.pos, n.us);
    int tried = 0;
    // At most three captures are tried, counting only legal ones that keep at least 96 in the
    // exchange.
    for (int i = 0; i < list.count && tried < 3; i++) {
        Move m = list.moves[i];
        if (m == n.excluded || leavesKingInCheck(n.pos, m) || !seeAtLeast(n.pos, m, 96)) continue;
        tried++;
        PlyState& state = t.plyState(n.ply);
        // The ply state is filled as for an ordinary move, so the child reads this capture as its
        // continuation context.
        state.contIndex = pieceToIndex(n.pos.board[moveFrom(m)], moveTo(m));
        state.threatLevel = 0;
        state.pawnPushRank = 0;
        state.extension = 0;
        state.nullMove = 0;
        t.plyState(n.ply + 1).mateThreat = NullMove;
        makeMoveWithNet(n.pos, saved, m, t, n.ply, computeMoveCheckers(saved, m, checkSquares));
        // A cheap qsearch filters first. Only a capture that holds there gets the reduced search
        // at depth − 4.
        int value = -qsearch(n.pos, -pb, -pb + 1, 0, t, QsearchNullOrProbCut, false);
        if (value >= pb) {
            int v = search(n.pos, -pb, -pb + 1, n.depth - 4, t, NoEarlyPruning, CutNode, NullMove);
            if (v == AbortScore) return AbortedNode;
            value = -v;
        }
        n.pos = saved;
        if (value >= pb) return pb;
    }
    return NoDecision;
}

// The rules are tried in order; the first that decides returns its value.
int decideBeforeMoves(Node& n) {
    int v = reverseFutility(n);
    if (v != NoDecision) return v;
    if ((v = nullMove(n)) != NoDecision) return v;
    if ((v = tableTacticalCut(n)) != NoDecision) return v;
    return probCut(n);
}

// ---- the quick mate of stage 0 ----

bool findQuickMate(const Node& n, const CheckSquares& checkSquares, Move& mate) {
    const TableFacts& tt = n.tt;
    // Skipped in excluded or null-move-reply searches and when the table says the node had no good
    // checks.
    if (!searchSwitches.mateThreats || n.excluded || n.searchKind == NullMoveReply || (tt.flags & NoChecks)) return false;
    // A real table move suppresses the test, unless the entry is shallower than 3 while the node
    // is at least 3 deep.
    if (isRealMove(tt.move) && !(tt.depth < 3 && n.depth >= 3)) return false;
    // The mate threat found two plies up is played again if it still mates.
    if (n.ownThreat && isMatingMove(n.us, n.pos, n.ownThreat)) {
        mate = n.ownThreat;
        return true;
    }
    if (n.depth >= 3 && piecesOf(n.pos, n.us) >= 2 && hasQueenOrRook(n.pos, n.us))
        return findMatingCheck(n.pos, mate, checkSquares);
    return false;
}

// ---- flags of the move loop ----

struct LoopFlags {
    bool futileNode;
    bool moveCountPruning;
    int lmpCount;
    bool reductions;
    bool threatDetection;
    bool mateThreatDetection;
    bool noChecksShortcut;
};

LoopFlags loopFlags(const Node& n) {
    const Position& pos = n.pos;
    LoopFlags f;
    // The gap is 160 with four or more pieces, otherwise 1200.
    int futilityGap = piecesOnBoard(pos) >= 4 ? 160 : 1200;
    // In a futile node, non-checking moves from the killer stage through the set-aside stage are
    // skipped, and alpha stands in for their score.
    f.futileNode = n.nodeType != PvNode && n.ply > 1 && n.depth <= 1 && n.alpha > -MateRangeScore && !n.inCheck &&
                   n.staticEval < n.alpha - futilityGap;
    f.moveCountPruning = searchSwitches.lateMovePruning && n.depth <= 9 && n.ply > 1 && piecesOf(pos, n.us) > 0 &&
                         n.alpha > -MateRangeScore;
    // The depth is clamped to 1 through 9. At depth 3, not improving, moves past the sixth are
    // candidates.
    f.lmpCount = lateMoveCounts[n.improving][std::clamp(n.depth, 1, 9)];
    // At the root only a standard thread reduces.
    f.reductions = searchSwitches.lateMoveReductions && n.depth >= 3 && (n.ply != 0 || n.t.standardThread);
    f.threatDetection = searchSwitches.threatMoveDetection && n.depth >= 3 && materialOf(pos, White) > 0 &&
                        materialOf(pos, Black) > 0;
    f.mateThreatDetection = searchSwitches.mateThreats && n.depth >= 3 && !(n.tt.flags & NoMateThreat) &&
                            hasQueenOrRook(pos, n.us);
    // Lets the loop stop outright at shallow depth when the table reports no good checks.
    f.noChecksShortcut = n.depth < 3 && (n.tt.flags & NoChecks);
    return f;
}

// ---- per-move pruning ----

bool pruneMove(const Node& n, const LoopFlags& f, MoveInfo& info, Move move, int stage, int moveCount,
               int threatLevel, Move killer0) {
    // The first move, good checks and pawn pushes with pawnPushRank 6 or more are never pruned.
    if (!f.moveCountPruning || moveCount <= 1 || info.goodCheck || info.pawnPushRank >= 6) return false;
    const Position& pos = n.pos;
    const SearchThread& t = n.t;
    const int d1 = n.depth - 1;
    // In the set-aside stage a capture is pruned at d1 ≤ 3 when it loses more than 180 per depth
    // (−540 at depth 3). At d1 ≤ 1 it is also pruned when its capture history is below −64·d1²,
    // which is −64 at d1 = 1.
    if (stage == StageSetAside) {
        if (piecesOf(pos, ~n.us) < 2 || movedPieceThreatened(info, pos, move) || info.givesCheck || d1 > 3)
            return false;
        if (!seeAtLeast(pos, move, -180 * std::max(n.depth, 1))) return true;
        if (d1 <= 1) {
            int h = t.captureHistory[capturedTypeOf(pos, move)][pieceToIndex(PieceCode(info.moved), info.to)];
            return h < -64 * d1 * d1;
        }
        return false;
    }
    if (stage != StageKillers && stage != StageQuiets) return false;
    // Moves with threat level 2 or more and the first killer are kept.
    if (threatLevel >= 2 || move == killer0) return false;
    if (moveCount > f.lmpCount && !movedPieceThreatened(info, pos, move)) return true;
    // Futility: at depth 2 with threat 0, a move is pruned when alpha exceeds the better of eval
    // and staticEval by more than 440.
    if (d1 <= 5 && searchSwitches.futilityPruning &&
        n.alpha - std::max(n.eval, n.staticEval) > 220 * std::max(n.depth + threatLevel, 1))
        return true;
    // Both continuation histories must be below −64·d1², which is −256 at d1 = 2.
    if (d1 <= 3 && n.c1 != 0 && n.c2 != 0) {
        const int pieceTo = pieceToIndex(PieceCode(info.moved), info.to);
        int limit = -64 * d1 * d1;
        if (t.continuationHistory[n.c1][pieceTo] < limit && t.continuationHistory[768 + n.c2][pieceTo] < limit)
            return true;
    }
    // The exchange threshold tightens with depth: −96 at d1 = 2, −344 at d1 = 3.
    if (d1 <= 6 && !seeAtLeast(pos, move, exchangePruneThreshold[d1])) return true;
    return false;
}

// A pruned quiet piece move is searched after all when it repeats a position
// and the side is worse off than a draw.
bool pruningWouldMissRepetition(const Node& n, const MoveInfo& info, Move move, int bestScore) {
    // Only quiet non-pawn moves are checked, and only while the node scores below a draw.
    if (bestScore >= 0 || info.tactical || info.movedType == Pawn) return false;
    const Position& pos = n.pos;
    // The key moves the piece from its from-square to its to-square and flips the side. It matches
    // only when nothing is captured, which is why tactical moves were excluded above.
    uint64_t key = pos.hash ^ zobrist.pieceKeys[info.moved][moveFrom(move)] ^ zobrist.pieceKeys[info.moved][info.to] ^
                   zobrist.sideKey;
    return repetitionsOf(n.t.repetitions, key) >= 2;
}

// ---- extension and reduction ----

int extensionFor(const Node& n, const MoveInfo& info, Move move, bool singular, const Position& after) {
    if (!searchSwitches.extensions) return 0;
    // Each rule below adds at most one ply.
    if (singular) return 1;
    if (info.goodCheck && n.parentExtension == 0 && (n.depth < 7 || piecesOnBoard(after) <= 4)) return 1;
    // The rule for strong quiet moves on a PV-like node: both continuation histories must exceed
    // 2048.
    if (!info.tactical && n.parentExtension == 0 && n.ttPv && n.depth >= 3 && n.ply != 0 && n.c1 != 0 && n.c2 != 0) {
        const int pieceTo = pieceToIndex(PieceCode(info.moved), info.to);
        if (n.t.continuationHistory[n.c1][pieceTo] > 2048 && n.t.continuationHistory[768 + n.c2][pieceTo] > 2048)
            return 1;
    }
    // The table move is extended when the static evaluation is below alpha but the table
    // evaluation is more than 96 above it.
    if (n.depth <= 7 && n.parentExtension == 0 && n.staticEval < n.alpha && n.eval > n.staticEval + 96 &&
        move == n.tt.move)
        return 1;
    bool takesPiece = info.captured != EmptySquare && colorOf(PieceCode(info.captured)) != n.us &&
                      info.capturedType != Pawn;
    // A capture of a non-pawn enemy piece that leaves at most two pieces is extended.
    if (takesPiece && piecesOnBoard(after) <= 2) return 1;
    return 0;
}

struct ReductionInputs {
    int newDepth, moveCount, threatLevel, stage;
    bool ttTactical, threatensMate, singularTtMove;
    Move killer0;
};

int lateMoveReduction(const Node& n, const MoveInfo& info, Move move, const ReductionInputs& in) {
    // Checking tactical moves are not reduced. Underpromotions get the table value plus 3. Other
    // captures get 1 from the fourth move on, or from the third when the table move is tactical.
    if (info.tactical) {
        if (info.givesCheck) return 0;
        if (info.promotion && movePromotion(move) != PromoteQueen) return reductionFor(in.newDepth, in.moveCount) + 3;
        return int(in.ttTactical) + in.moveCount > 3 ? 1 : 0;
    }
    // At the root, the first two moves and good checks are searched at full depth.
    if (n.ply == 0 && (info.goodCheck || in.moveCount <= 2)) return 0;
    int r = reductionFor(in.newDepth, in.moveCount);
    if (in.threatLevel < 0 || in.ttTactical) r++;
    if (n.parentThreat < 2) {
        if (!n.improving) r++;
        if (n.nodeType == CutNode) r++;
    }
    int h = quietHistoryScore(n.t, PieceCode(info.moved), move, n.c1, n.c2, n.c4);
    // A history below −2048 adds a ply; a history of 2731 or more removes one.
    if (2 * h < -4096)
        r++;
    else if (3 * h > 8192)
        r--;
    if (n.ttPv)
        r--;
    else if (!isRealMove(n.tt.move) && in.moveCount <= 3)
        r--;
    // The first killer and mate-threatening moves are capped: r = 4 becomes 1, and r = 2 becomes
    // 0.
    if (move == in.killer0 || in.threatensMate)
        r = std::min(r - 2, 1);
    else if (info.goodCheck || info.pawnPushRank == 7)
        r -= 2;
    else if (in.threatLevel >= 2 || info.escapesThreat || info.givesCheck || in.stage == StageKillers ||
             in.singularTtMove)
        r--;
    // The result may be zero or negative; the caller clamps the reduced depth to between 1 and
    // newDepth.
    return r;
}

// ---- root bookkeeping ----

void recordRootLine(SearchThread& t, Move move, int value, int depth) {
    // The root line is this move followed by ply 1's line, copied into the current multi-PV slot.
    PvMoves& rootPv = pvOf(t, 0);
    setPv(rootPv, move, pvOf(t, 1));
    PvLine& line = t.pvLines[t.pvIndex];
    line.bestMove = move;
    line.score = value;
    line.depth = depth;
    line.pv = rootPv;
    publishFirstLine(t);
}

void countRootUnrest(SearchThread& t, int value, int alpha, int beta) {
    int lineScore = t.pvLines[0].score;
    if (value < lineScore - 60)
        t.bestMoveChanges += 3;
    else if (value < lineScore - 28 || value <= alpha)
        t.bestMoveChanges += 1;
    else if (value >= beta && t.bestMoveChanges < 2)
        t.bestMoveChanges += 1;
}

void earlyStatistics(Node& n, Move move, const Position& pos) {
    SearchThread& t = n.t;
    // d4 = depth / 4. Counter moves need d4 > 2, that is depth 12 or more.
    int d4 = n.depth / 4;
    bool quiet = isQuietForHistory(pos, move);
    if (quiet) {
        recordKiller(t.plyState(n.ply), move);
        if (n.c1 != 0 && d4 > 2 && !n.inCheck) t.counterMoves[n.c1] = move;
    }
    // History bonuses apply only for d4 from 2 to 16. At depth 12 (d4 = 3) the bonus is 90.
    if (d4 < 2 || d4 > 16) return;
    PieceCode moved = pos.board[moveFrom(move)];
    if (quiet) {
        updateQuietHistory(t, move, moved, 10 * std::min(d4 * d4, 169), n.c1, n.c2, n.c4);
    } else {
        applyHistoryBonus(t.captureHistory[capturedTypeOf(pos, move)][pieceToIndex(moved, moveTo(move))],
                          10 * std::min(d4 * d4, 100));
    }
}

// The lists have fixed capacity; moves beyond it are silently left out.
void addTried(TriedMoves& tried, Move move, bool tactical) {
    if (tactical) {
        if (tried.captureCount < MaxTriedCaptures) tried.captures[tried.captureCount++] = move;
    } else if (tried.quietCount < MaxTriedQuiets) {
        tried.quiets[tried.quietCount++] = move;
    }
}

}  // namespace

int search(Position& pos, int alpha, int beta, int depth, SearchThread& t, int searchKind, int nodeType,
           Move excluded) {
    // 1. Abort test.
    if (searchMustStop(t)) return AbortScore;

    // 2. Ply, line, killers below, contexts.
    Node n(pos, t, alpha, beta, depth, searchKind, nodeType, excluded);
    const int ply = n.ply;
    PvMoves& pv = pvOf(t, ply);
    // At the root the line starts with the slot's current best move, so an aborted iteration still
    // holds a move to play.
    if (ply == 0)
        setPv(pv, t.pvLines[t.pvIndex].bestMove);
    else
        pv.length = 0;
    PlyState& state = t.plyState(ply);
    // The child ply's killers are cleared so stale killers from another subtree are not used.
    t.plyState(ply + 1).killers[0] = t.plyState(ply + 1).killers[1] = NullMove;
    n.c1 = t.plyState(ply - 1).contIndex;
    n.c2 = t.plyState(ply - 2).contIndex;
    n.c4 = t.plyState(ply - 4).contIndex;
    t.selDepth = std::max(int(t.selDepth), ply);

    // 3. Ply limit.
    if (ply >= MaxSearchPly) return evaluateNode(pos, t, ply);

    // 4. Mate distance.
    n.alpha = std::max(n.alpha, ply - MateScore);
    if (n.alpha >= std::min(n.beta, MateScore - 1 - ply)) return n.alpha;

    // 5. The table.
    TriedMoves noneTried;
    // An excluded-move search neither reads nor reserves an entry, so tt.entry stays null and it
    // never stores.
    if (t.useTT && t.tt && t.tt->buckets && !excluded) {
        TTEntry* entry = probeTT(*t.tt, pos.hash);
        if (entry) {
            n.tt.entry = entry;
            n.tt.move = entry->move;
            n.tt.bound = entryBound(*entry);
            n.tt.flags = entryFlagBits(*entry);
            n.tt.depth = int8_t(entry->depth);
            bool cut = ttCutoff(entry, int16_t(n.alpha), int16_t(n.beta), depth, ply, n.tt.score);
            // Cutoffs are refused at PV nodes, in the first two plies, and when the half-move
            // clock is past 99.
            if (cut && nodeType != PvNode && ply > 2 && pos.halfMoveClock <= 99) {
                setTablePv(pv, n.tt.move);
                if (isRealMove(n.tt.move) && n.tt.bound != UpperBound && n.tt.score >= n.beta) {
                    // extra is 1 when the score beats beta by 96 or more, or when the entry
                    // carries the Pv flag.
                    int extra = n.tt.score >= n.beta + 96 || (n.tt.flags & Pv);
                    updateCutoffStats(t, n.tt.move, pos, depth, extra, ply, n.c1, n.c2, n.c4, noneTried, true);
                }
                refreshTTGeneration(*entry, t.ttGeneration);
                return n.tt.score;
            }
            // A mate-range lower or exact score at or above beta returns even at PV nodes or when
            // the depth is too shallow.
            if (ply != 0 && n.tt.score >= n.beta && n.tt.score >= MateRangeScore &&
                (n.tt.bound == LowerBound || n.tt.bound == Exact))
                return n.tt.score;
            n.staticEval = int16_t(entry->staticEval);
        } else {
            n.tt.entry = reserveTTEntry(*t.tt, pos.hash);
        }
    }

    // 6. Node flags.
    n.nodeFlags = uint8_t(n.tt.flags & ~ProvenMate);
    if (nodeType == PvNode && depth >= 3) n.nodeFlags |= Pv;
    n.ttPv = nodeType == PvNode || (n.tt.flags & Pv);

    // 7. Static evaluation.
    if (n.staticEval == NoScore) n.staticEval = evaluateNode(pos, t, ply);
    // Stored so that nodes two plies down can compute improving and falling.
    state.staticEval = n.staticEval;

    // 8. Tablebases.
    int decided = probeTablebases(n);
    if (decided != NoDecision) return decided;

    // 9. What the node knows about itself and its parent.
    n.improving = ply < 2 || n.staticEval > t.plyState(ply - 2).staticEval;
    n.eval = tableScoreUsable(n.tt, n.staticEval) ? n.tt.score : n.staticEval;
    const PlyState& parent = t.plyState(ply - 1);
    n.parentThreat = parent.threatLevel;
    n.parentPushRank = parent.pawnPushRank;
    n.parentExtension = parent.extension;
    n.ownThreat = parent.mateThreat;
    n.facingMateThreat = state.mateThreat != NullMove;

    // 10. Rules that may decide the node before its moves.
    if (!n.inCheck && nodeType != PvNode && ply != 0 && searchKind == OrdinaryChild && !n.facingMateThreat) {
        decided = decideBeforeMoves(n);
        if (decided != NoDecision) return decided;
    }

    // 11. Internal iterative deepening.
    if ((nodeType == PvNode || n.eval > n.alpha) && ply != 0 && !n.tablebaseResult && depth > depth / 3 + 3 &&
        !isRealMove(n.tt.move) && !excluded) {
        int v = search(pos, n.alpha, n.beta, depth - depth / 3 - 2, t, NoEarlyPruning, nodeType, NullMove);
        if (v == AbortScore) return AbortScore;
        if (pv.length > 0 && isRealMove(pv.moves[0])) n.tt.move = pv.moves[0];
    }

    // 12. Preparation of the move loop.
    const LoopFlags flags = loopFlags(n);
    const CheckSquares checkSquares = computeCheckSquares(pos, n.us);
    // Each move is undone by assigning this copy back.
    const Position saved = pos;
    // Read once, because earlyStatistics can rewrite this ply's killers during the loop.
    const Move killer0 = state.killers[0];
    const int entryAlpha = n.alpha;
    int bestScore = n.bestScore;
    Move bestMove = NullMove;
    TriedMoves tried;
    bool anyGoodCheck = false, anyMateThreat = false;
    bool ttTactical = false, singularTtMove = false;
    int moveCount = 0;
    Move ttMove = n.tt.move;

    StagedMoves staged;
    const bool atRoot = ply == 0;
    // The root walks rootMoves from pvIndex on, so moves already placed in earlier multi-PV lines
    // are skipped.
    int rootIndex = t.pvIndex;
    if (!atRoot) {
        startStagedMoves(staged, pos, t, ply, ttMove, n.c1, n.c2, n.c4);
        if (!n.inCheck) {
            Move mate;
            // A quick mate is stored with an infinite window and returned as mate in one.
            if (findQuickMate(n, checkSquares, mate)) {
                setPv(pv, mate);
                if (n.tt.entry)
                    storeTTEntry(n.tt.entry, pos.hash, -InfiniteScore, InfiniteScore, mate, MateScore - 1 - ply, depth,
                                 ply, t.ttGeneration, n.staticEval, 0);
                return MateScore - 1 - ply;
            }
            ttTactical = isRealMove(ttMove) && isMoveLegal(pos, ttMove, false, KindAny) && isTacticalTableMove(pos, ttMove);
        }
    }

    // 13-22. The moves.
    for (;;) {
        Move move;
        int stage;
        if (atRoot) {
            if (rootIndex >= t.rootMoves.count) break;
            move = t.rootMoves.moves[rootIndex++];
            stage = StageRoot;
        } else {
            move = nextStagedMove(staged, pos, t, stage);
            if (move == NullMove) break;
        }
        // 14. Skips and counters.
        if (move == excluded) continue;
        moveCount++;
        if (atRoot) {
            t.currMoveNumber = moveCount;
            t.currMove = move;
            // Current-move info is sent only after 1.5 seconds at depths above 8.
            if (depthOf(t) > 8 && t.isMainThread && runMode == Uci && secondsSince(t.searchStartMs) > 1.5f) {
                ThreadSums sums = sumThreadCounters(t);
                uciSendInfo(&t, sums.nodes, sums.tbHits, 3, true);
            }
        }
        if (ply == 1 && !excluded) t.replyMoveNumber = moveCount;

        // 15. Singular test.
        bool singular = false;
        if (move == ttMove && n.tt.score != NoScore && ply != 0 && !excluded && searchSwitches.singularExtension) {
            // A stored Singular flag is trusted unless the window is at a mate bound. A lone
            // evasion in check at depth 7 or more also counts as singular.
            if (((n.tt.flags & Singular) && !t.windowAtMateBound) ||
                (n.inCheck && depth >= 7 && state.evasionCount == 1)) {
                singular = true;
            } else if (n.tt.bound != UpperBound && n.tt.bound != NoValue && depth >= 7 && n.tt.depth >= depth - 2) {
                // With table score 100 and depth 10 the bound is 72. A null-window search at half
                // depth without the table move that stays below 72 makes the move singular.
                // Reaching beta there instead returns beta at once.
                int sb = std::max(n.tt.score - 2 * n.tt.depth - 8, -MateScore);
                int v = search(pos, sb - 1, sb, depth / 2, t, NoEarlyPruning, CutNode, ttMove);
                if (v == AbortScore) return AbortScore;
                if (v < sb)
                    singular = true;
                else if (v >= n.beta && n.beta < MateRangeScore)
                    return n.beta;
            }
            if (singular) singularTtMove = true;
        }

        MoveInfo info;
        classifyMove(info, move, pos, n.us, checkSquares, n.facingMateThreat, stage == StageCaptures);

        // Per-move decisions.
        if (flags.futileNode && stage >= StageKillers && stage <= StageSetAside && !info.givesCheck &&
            info.pawnPushRank != 7) {
            bestScore = std::max(bestScore, n.alpha);
            continue;
        }
        int threatLevel = flags.threatDetection && !info.tactical ? moveThreatLevel(pos, move, info) : 0;
        // Threat level −1 turns off the mate-threat test for the move.
        bool tryMateThreat = flags.mateThreatDetection && !info.givesCheck && threatLevel != -1;
        if (info.goodCheck) anyGoodCheck = true;

        bool onlyForMateTest = false;
        // A pruned move is still made when a mate-threat test is due; it is kept only if that test
        // finds a threat.
        if (pruneMove(n, flags, info, move, stage, moveCount, threatLevel, killer0) &&
            !pruningWouldMissRepetition(n, info, move, bestScore)) {
            if (searchSwitches.mateThreats && (tryMateThreat || n.ownThreat)) {
                onlyForMateTest = true;
            } else {
                bestScore = std::max(bestScore, n.alpha);
                // With the no-checks shortcut, pruning past the late-move count ends the loop.
                if (flags.noChecksShortcut && moveCount >= flags.lmpCount) break;
                continue;
            }
        }

        // 16. Make the move; the mate-threat test.
        PlyState& child = t.plyState(ply + 1);
        // Cleared before the move, so a stale threat never reaches the child.
        child.mateThreat = NullMove;
        makeMoveWithNet(pos, saved, move, t, ply, info.checkers);
        if (searchSwitches.mateThreats) {
            Move threat;
            if (tryMateThreat) {
                // A mating reply for us after this move becomes the child's mateThreat. Two plies
                // down it comes back as ownThreat.
                if (findMateInOne(pos, n.us, threat)) child.mateThreat = threat;
            } else if (n.ownThreat && isMatingMove(n.us, pos, n.ownThreat)) {
                child.mateThreat = n.ownThreat;
            }
            if (child.mateThreat) {
                anyMateThreat = true;
                if (move == ttMove) ttTactical = true;
            }
        }
        if (onlyForMateTest && !child.mateThreat) {
            pos = saved;
            bestScore = std::max(bestScore, n.alpha);
            continue;
        }

        // 17. Extension and the ply's record of the move.
        int e = extensionFor(n, info, move, singular, pos);
        int newDepth = depth - 1 + e;
        // Recorded before the child runs, because the child reads its c1 and its parent facts from
        // this ply's state.
        state.contIndex = pieceToIndex(PieceCode(info.moved), info.to);
        state.threatLevel = threatLevel;
        state.pawnPushRank = info.pawnPushRank;
        state.extension = e;
        state.nullMove = 0;
        countNode(t);

        // 18. Value.
        int value;
        if (isDrawInSearch(t, pos)) {
            setPv(pvOf(t, ply + 1), DrawMarker);
            // A draw scores −1 to 2, taken from the node count.
            value = int(nodesOf(t) % 4) - 1;
        } else if (newDepth <= 0) {
            value = -qsearch(pos, -n.beta, -n.alpha, 0, t, nodeType != PvNode ? QsearchNonPv : QsearchPv, false);
        } else {
            // Only main-search children enter the repetition path here; qsearch adds its own.
            addRepetition(t.repetitions, pos.hash, 2);
            if (moveCount == 1) {
                int v = search(pos, -n.beta, -n.alpha, newDepth, t, OrdinaryChild, childTypeOfFirstMove(nodeType),
                               NullMove);
                if (v == AbortScore) return AbortScore;
                value = -v;
            } else {
                int r = 0;
                if (flags.reductions) {
                    // The reduction reads the escape test, which needs the position before the move.
                    movedPieceThreatened(info, saved, move);
                    ReductionInputs in{newDepth, moveCount, threatLevel, stage, ttTactical,
                                       child.mateThreat != NullMove, singularTtMove, killer0};
                    r = lateMoveReduction(n, info, move, in);
                }
                // newDepth 6 with r = 8 gives 1, and with r = −1 gives 6.
                int reduced = std::clamp(newDepth - r, 1, newDepth);
                int v = search(pos, -n.alpha - 1, -n.alpha, reduced, t, OrdinaryChild, CutNode, NullMove);
                if (v == AbortScore) return AbortScore;
                value = -v;
                // A reduced fail high is first confirmed with a null window at full depth.
                if (value > n.alpha && reduced < newDepth) {
                    v = search(pos, -n.alpha - 1, -n.alpha, newDepth, t, OrdinaryChild, reSearchType(nodeType), NullMove);
                    if (v == AbortScore) return AbortScore;
                    value = -v;
                }
                // At a root PV node the new best move is published before its full-window search.
                // The old line waits in SparePv and is restored if the search falls back to alpha
                // or below.
                if (value > n.alpha) {
                    Move previousBest = NullMove;
                    bool rootPvSearch = atRoot && nodeType == PvNode;
                    if (rootPvSearch) {
                        PvLine& line = t.pvLines[t.pvIndex];
                        previousBest = line.bestMove;
                        t.bestMoveChanges++;
                        t.pvTable[SparePv] = pvOf(t, 0);
                        setPv(pvOf(t, 0), move);
                        line.bestMove = move;
                        line.score = value;
                        line.depth = depth;
                        line.pv = pvOf(t, 0);
                        publishFirstLine(t);
                        if (depth >= 3) moveToFront(t.rootMoves, move, t.pvIndex + 1);
                        if (depth >= 6 && t.isMainThread) queueSearchReport(t, 1, true);
                    }
                    earlyStatistics(n, move, saved);
                    // A null-window value at or above beta stands without a full-window search.
                    if (value < n.beta) {
                        v = search(pos, -n.beta, -n.alpha, newDepth, t, NoEarlyPruning, reSearchType(nodeType), NullMove);
                        if (v == AbortScore) return AbortScore;
                        value = -v;
                        if (rootPvSearch && value <= n.alpha) {
                            PvLine& line = t.pvLines[t.pvIndex];
                            pvOf(t, 0) = t.pvTable[SparePv];
                            line.pv = t.pvTable[SparePv];
                            line.score = n.alpha;
                            line.bestMove = previousBest;
                            publishFirstLine(t);
                            if (depth >= 6 && t.isMainThread) queueSearchReport(t, 0, false);
                        }
                    }
                }
            }
            removeRepetition(t.repetitions, pos.hash, 2);
        }

        // 19. Unmake.
        pos = saved;

        // 20. Root bookkeeping.
        if (atRoot && nodeType == PvNode) {
            bool first = moveCount == 1;
            if (first) {
                // Only the first root move updates the unrest count and the best-move time.
                countRootUnrest(t, value, n.alpha, n.beta);
                t.bestMoveTime = secondsSince(t.iterationStartMs);
            }
            if (value > n.alpha || first) recordRootLine(t, move, value, depth);
            if (t.isMainThread && ((value > n.alpha && depth >= 3) || (first && depth >= 2)))
                queueSearchReport(t, value <= n.alpha ? 2 : value >= n.beta ? 1 : 0, true);
        }

        // 21. Best move; 23. cutoff.
        if (value > bestScore) {
            bestScore = value;
            // A mate in one also ends the loop, since no move can score higher.
            if (value >= n.beta || value == MateScore - 1 - ply) {
                uint8_t storeFlags = uint8_t((n.nodeFlags & ~Singular) | (move == ttMove && singularTtMove ? Singular : 0));
                if (!excluded) {
                    int extra = value >= n.beta + 96 || n.staticEval < n.alpha;
                    updateCutoffStats(t, move, pos, depth, extra, ply, n.c1, n.c2, n.c4, tried, true);
                    if (!atRoot && n.tt.entry)
                        storeTTEntry(n.tt.entry, pos.hash, int16_t(entryAlpha), int16_t(n.beta), move, value, depth,
                                     ply, t.ttGeneration, n.staticEval, storeFlags);
                } else if (isQuietForHistory(pos, move) && move != state.killers[0] && excluded != state.killers[0]) {
                    recordKiller(state, move);
                }
                setPv(pv, move);
                return value;
            }
            if (value > n.alpha) {
                bestMove = move;
                n.alpha = value;
                if (nodeType == PvNode) setPv(pv, move, pvOf(t, ply + 1));
            }
        }

        // 22. Tried lists.
        addTried(tried, move, info.tactical);
    }

    // 24. No move searched.
    if (moveCount == 0) {
        // moveCount also counts pruned moves, so zero means no legal move: mate in check,
        // otherwise a stalemate draw. An excluded-move search returns alpha instead.
        if (excluded) {
            bestScore = n.alpha;
        } else if (n.inCheck) {
            bestScore = ply - MateScore;
        } else {
            bestScore = 0;
            setPv(pv, DrawMarker);
        }
    }

    // 25. Statistics of the best move.
    if (isRealMove(bestMove) && !excluded) {
        int extra = n.staticEval < n.alpha;
        updateCutoffStats(t, bestMove, pos, depth, extra, ply, n.c1, n.c2, n.c4, tried, true);
    }

    // 26. Store.
    if (n.tt.entry && !(atRoot && t.pvIndex > 0)) {
        uint8_t storeFlags = uint8_t(n.nodeFlags & ~(Singular | NoMateThreat | NoChecks));
        if (bestMove == ttMove && isRealMove(bestMove) && singularTtMove) storeFlags |= Singular;
        // These flags are read back by loopFlags and findQuickMate to skip mate and check tests on
        // later visits.
        if (!anyMateThreat && depth >= 3) storeFlags |= NoMateThreat;
        if (!anyGoodCheck) storeFlags |= NoChecks;
        storeTTEntry(n.tt.entry, pos.hash, int16_t(entryAlpha), int16_t(n.beta), bestMove, bestScore, depth, ply,
                     t.ttGeneration, n.staticEval, storeFlags);
    }
    return bestScore;
}
