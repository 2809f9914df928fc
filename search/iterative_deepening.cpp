// Iterative deepening, the root move list, aspiration windows, several lines in
// analysis, root unrest, Lazy SMP depth skipping and the main thread's stop rules.
#include "search/iterative_deepening.h"

#include <algorithm>

#include "chess/attacks.h"
#include "chess/make_move.h"
#include "chess/zobrist.h"
#include "search/engine_state.h"
#include "common/run_mode.h"
#include "eval/evaluate.h"
#include "search/move_ordering.h"
#include "search/node_eval.h"
#include "search/search.h"
#include "search/search_reports.h"
#include "tablebase/tablebase_gates.h"
#include "search/thread_counters.h"

namespace {

constexpr int WindowLimit = InfiniteScore;  // windows stay within -10001 .. 10001
constexpr int MateBound = MateRangeScore + 1;  // 9501
constexpr int FullWindowDelta = 20000;

int clampWindow(int v) { return std::clamp(v, -WindowLimit, WindowLimit); }

int piecesBesidesKings(const Position& pos) { return popCount(pos.occupied) - 2; }

// Neither side has pawns and one piece stands besides the kings, or two without
// queens and rooks: a tablebase move here is played without searching.
bool trivialTablebaseMaterial(const Position& pos) {
    if (pos.pieces[Pawn]) return false;
    int pieces = piecesBesidesKings(pos);
    return pieces == 1 || (pieces == 2 && !(pos.pieces[Queen] | pos.pieces[Rook]));
}

int nonPawnMaterial(const Position& pos, Color c) {
    int value = 0;
    for (PieceType type : {Knight, Bishop, Rook, Queen}) value += pieceValue[type] * popCount(pos.piecesOf(c, type));
    return value;
}

bool isHelper(const SearchThread& t) { return !t.isMainThread; }

// Lazy SMP: a helper leaves a depth to the others when the main thread is past
// it, or when more than half of the threads already search it.
bool helperSkipsDepth(const SearchThread& t, int d) {
    if (!isHelper(t) || d < 5) return false;
    const SearchThread* main = engine.threads[0].searchThread;
    if (!main || main == &t) return false;
    int mainDepth = depthOf(*main);
    if (d < mainDepth) return true;
    if (d > mainDepth) return false;
    int atDepth = 0;
    for (const ThreadSlot& slot : engine.threads)
        if (slot.searchThread && depthOf(*slot.searchThread) >= d) atDepth++;
    return atDepth > (engine.threadCount + 1) / 2;
}

// The steps of beginIteration, with the depth written so that other threads may read it.
void startIteration(SearchThread& t, int depth, int pvIndex) {
    setIterationDepth(t, depth);
    t.pvIndex = pvIndex;
    t.windowAtMateBound = 0;
    t.currMoveNumber = t.replyMoveNumber = 1;
    if (pvIndex != 0) return;
    t.bestMoveTime = 0;
    t.iterationStartMs = nowMs();
    for (PlyState& p : t.plyStack) {
        p.staticEval = 0;
        p.killers[0] = p.killers[1] = NullMove;
        p.mateThreat = NullMove;
        p.netIndex = NetNeverComputed;
        p.lastTo = -1;
        p.contIndex = p.threatLevel = p.pawnPushRank = p.evasionCount = p.extension = 0;
        p.nullMove = p.usefulCheck = 0;
    }
    for (PvMoves& pv : t.pvTable) {
        pv.moves[0] = NullMove;
        pv.length = 0;
    }
}

// Searches one line with aspiration windows; false when the search was stopped.
bool searchLine(SearchThread& t, int d) {
    PvLine& line = t.pvLines[t.pvIndex];
    const int previous = line.score;
    t.previousScore = previous;
    AspirationWindow w = firstAspirationWindow(previous, d);
    int searchDepth = d;
    const int floor = d - d / 6;
    for (;;) {
        bool atMateBound = w.alpha < -MateBound || w.beta > MateBound;
        t.windowAtMateBound = atMateBound;
        Position root = t.rootPosition;
        int v = search(root, w.alpha, w.beta, searchDepth, t, NoEarlyPruning, PvNode, NullMove);
        if (v == AbortScore) return false;
        line.score = v;
        line.pv = t.pvTable[0];
        publishFirstLine(t);
        if (v > w.alpha && isRealMove(line.bestMove)) moveToFront(t.rootMoves, line.bestMove, t.pvIndex);
        t.failLow = v < t.previousScore;
        if (v > w.alpha && v < w.beta) {
            if (searchDepth >= d) return true;
            searchDepth++;
        } else if (v >= w.beta) {
            searchDepth = std::max(searchDepth - 1, floor);
            widenAfterFailHigh(w, v);
        } else {
            widenAfterFailLow(w, v);
        }
        if (atMateBound) return true;
    }
}

// A line searched without the moves of the lines above it can still score
// higher than one of them, since each search sees other table entries and
// windows. Such a line moves up to its place, its root move with it, so that
// the lines and the root moves before the next line stay ordered by score.
void placeLineByScore(SearchThread& t, int pvIndex) {
    for (int i = pvIndex; i > 0 && t.pvLines[i].score > t.pvLines[i - 1].score; i--) {
        std::swap(t.pvLines[i], t.pvLines[i - 1]);
        std::swap(t.rootMoves.moves[i], t.rootMoves.moves[i - 1]);
    }
    publishFirstLine(t);
}

bool capturesMoreThanPawn(const Position& pos, Move move) {
    PieceCode victim = pos.board[moveTo(move)];
    PieceCode mover = pos.board[moveFrom(move)];
    return victim != EmptySquare && colorOf(victim) != colorOf(mover) && pieceValue[pieceTypeOf(victim)] > 96;
}

bool analysing() { return engine.current.mode == SearchMode::Analyze; }

// A tablebase move played without a search would leave the interface with no
// score at all: one report gives its result (won or lost, by the tables'
// distance), a one-ply line of that move and the probe as the tablebase hit.
void reportTablebaseMove(SearchThread& t) {
    if (!t.isMainThread) return;
    Move move = t.pvLines[0].bestMove;
    t.rootMoves.moves[0] = t.currMove = move;
    t.rootMoves.count = 1;
    t.currMoveNumber = t.replyMoveNumber = 1;
    setIterationDepth(t, 1);
    t.selDepth = 1;
    t.pvIndex = 0;
    t.pvLines[0].depth = 1;
    countTbHit(t);
    publishFirstLine(t);
    queueSearchReport(t, 0, true);
}

// Whether "searchmoves" leaves the move to the search (every move when it names none).
bool searchMovesAllow(Move move) {
    int n = std::min(int(searchLimits.searchMoveCount), MaxSearchMoves);
    return n <= 0 || std::find(searchLimits.searchMoves, searchLimits.searchMoves + n, move) != searchLimits.searchMoves + n;
}

}  // namespace

AspirationWindow firstAspirationWindow(int prev, int d) {
    AspirationWindow w;
    int sq = prev * prev;
    w.deltaLow = (prev >= 0 ? sq / 10000 : sq / 5000) + 24;
    if (d < 4 || prev < -9000) w.deltaLow = FullWindowDelta;
    w.alpha = clampWindow(prev - w.deltaLow);
    if (prev < -2200) w.alpha = std::min(w.alpha, -MateBound);
    w.deltaHigh = (prev > 0 ? sq / 5000 : sq / 10000) + 24;
    if (d < 4 || prev > 9000) w.deltaHigh = FullWindowDelta;
    w.beta = clampWindow(prev + w.deltaHigh);
    if (prev > 2200) w.beta = std::max(w.beta, MateBound);
    return w;
}

void widenAfterFailHigh(AspirationWindow& w, int v) {
    w.deltaHigh *= 2;
    if (v > MateRangeScore) {
        w.alpha = MateBound;
        w.beta = WindowLimit;
    } else if (v > 2200) {
        w.beta = MateBound;
    } else {
        w.beta = std::min(w.beta + w.deltaHigh, WindowLimit);
    }
}

void widenAfterFailLow(AspirationWindow& w, int v) {
    w.deltaLow *= 2;
    w.beta = (w.alpha + w.beta) / 2;
    if (v < -MateRangeScore) {
        w.alpha = -WindowLimit;
        w.beta = -MateBound;
    } else if (v < -2200) {
        w.alpha = -MateBound;
    } else {
        w.alpha = std::max(w.alpha - w.deltaLow, -WindowLimit);
    }
}

float timeLimit(const SearchThread& t) {
    float unrest = float(std::max(t.bestMoveChanges, t.instability)) * 0.25f + (t.failLow ? 0.125f : 0.0f);
    return std::min(unrest, 1.0f) * searchLimits.extraTime + searchLimits.targetTime;
}

bool rootTablebaseMove(const Position& pos, PvLine& out) {
    Move move;
    WdlResult wdl;
    uint32_t dtz = 0;
    probeTablebaseRoot(move, pos, wdl, dtz);
    if (!isRealMove(move) || wdl == WdlResult::NoResult || wdl == WdlResult::Draw) return false;
    int base;
    if (trivialTablebaseMaterial(pos)) {
        base = MateScore;
    } else {
        bool won = wdl == WdlResult::Win || wdl == WdlResult::CursedWin;
        int difference = std::abs(nonPawnMaterial(pos, White) + 96 * popCount(pos.piecesOf(White, Pawn)) -
                                  nonPawnMaterial(pos, Black) - 96 * popCount(pos.piecesOf(Black, Pawn)));
        bool convertible = difference == 496 || difference == 188 || difference == 204;
        bool balanced = nonPawnMaterial(pos, White) == nonPawnMaterial(pos, Black) &&
                        popCount(pos.piecesOf(White, Pawn)) < 2 && popCount(pos.piecesOf(Black, Pawn)) < 2;
        if (!won || !(convertible || balanced)) return false;
        base = 1200;
    }
    out.bestMove = move;
    out.score = tablebaseRootScore(wdl, dtz, base);
    out.pv.moves[0] = move;
    out.pv.length = 1;
    return true;
}

void buildRootMoves(SearchThread& t) {
    const Position& root = t.rootPosition;
    MoveList list;
    list.clear(AllPromotions);
    if (root.checkers) {
        root.sideToMove == White ? generateEvasionsWhite(root, list) : generateEvasionsBlack(root, list);
    } else if (root.sideToMove == White) {
        generateMovesWhite(root, list, ~Bitboard(0), ~root.colors[White]);
        generateCastlingWhite(root, list);
    } else {
        generateMovesBlack(root, list, ~Bitboard(0), ~root.colors[Black]);
        generateCastlingBlack(root, list);
    }
    int kept = 0;
    for (int i = 0; i < list.count; i++) {
        Move m = list.moves[i];
        if (leavesKingInCheck(root, m)) continue;
        if (searchLimits.searchMoveCount > 0) {
            int n = std::min(int(searchLimits.searchMoveCount), MaxSearchMoves);
            if (std::find(searchLimits.searchMoves, searchLimits.searchMoves + n, m) == searchLimits.searchMoves + n)
                continue;
        }
        list.moves[kept++] = m;
    }
    list.count = kept;
    orderMoves(list, t, root, 0, true);

    // Tablebase results of the moves; only the best of them are kept.
    constexpr int NoTableResult = -100;
    int results[MaxMoves];
    int best = NoTableResult;
    for (int i = 0; i < list.count; i++) {
        Position after = root;
        makeMove(after, list.moves[i]);
        Move reply;
        WdlResult wdl;
        uint32_t dtz = 0;
        probeTablebaseRoot(reply, after, wdl, dtz);
        results[i] = wdl == WdlResult::NoResult ? NoTableResult : -int(wdl);
        best = std::max(best, results[i]);
    }
    t.rootMoves.clear(AllPromotions);
    for (int i = 0; i < list.count; i++)
        if (results[i] == NoTableResult || results[i] == best) t.rootMoves.moves[t.rootMoves.count++] = list.moves[i];

    if (t.tt && t.tt->buckets && t.useTT) {
        const TTEntry* entry = probeTT(*t.tt, root.hash);
        if (entry && isRealMove(Move(entry->move))) moveToFront(t.rootMoves, Move(entry->move), 0);
    }
}

Move iterativeDeepening(Move& best, int maxDepth, SearchThread& t) {
    maxDepth = std::min(maxDepth, int(MaxSearchDepth));  // every depth must fit the table's 8-bit field
    Position& root = t.rootPosition;

    // 1. Clocks, generation, previous score, lines.
    t.searchStartMs = nowMs();
    t.ttGeneration = engine.ttGeneration;
    if (t.tt) t.tt->generation = uint8_t(engine.ttGeneration & 0xFF);
    t.lastSearchScore = engine.lastScore[root.sideToMove & 1];
    resetPvLines(t);

    // 2. The root itself.
    t.nullMoveAllowed = root.pieces[Pawn] != 0;
    root.hash = computeHash(root.board, root.sideToMove, root.enPassant, root.castlingRights);
    root.pawnKingHash = computePawnKingHash(root.board);
    addRepetition(t.repetitions, root.hash, 2);
    evalContextOf(t).accumulator = nullptr;
    t.rootMoves.clear(AllPromotions);

    // 3. Root moves, or a tablebase move played at once when "searchmoves" allows it.
    bool fromTablebase = rootTablebaseMove(root, t.pvLines[0]);
    if (fromTablebase && !searchMovesAllow(t.pvLines[0].bestMove)) {
        fromTablebase = false;
        resetPvLines(t);
    }
    if (!fromTablebase || analysing()) {
        buildRootMoves(t);
        if (fromTablebase) moveToFront(t.rootMoves, t.pvLines[0].bestMove, 0);
    } else if (trivialTablebaseMaterial(root)) {
        reportTablebaseMove(t);
        best = t.pvLines[0].bestMove;
        return best;
    } else {
        t.rootMoves.moves[0] = t.pvLines[0].bestMove;
        t.rootMoves.count = 1;
    }

    // 4. Nothing to play.
    if (t.rootMoves.count == 0) {
        best = NullMove;
        return best;
    }

    const bool mainTimed = t.isMainThread && t.timedSearch;
    int bestMoveChangesSinceThree = 0;
    Move previousBest = NullMove;
    for (int d = 1; d <= maxDepth; d++) {
        // a. Helpers leave crowded depths to others.
        if (helperSkipsDepth(t, d)) continue;

        // b. Each line with its aspiration windows.
        int lines = analysing() ? std::clamp(int(engine.multiPv), 1, MaxPvLines) : 1;
        lines = std::min(lines, t.rootMoves.count);
        bool aborted = false;
        for (int pvIndex = 0; pvIndex < lines && !aborted; pvIndex++) {
            startIteration(t, d, pvIndex);
            aborted = !searchLine(t, d);
            if (!aborted) placeLineByScore(t, pvIndex);
        }

        // c. Stability of the root.
        Move lineBest = t.pvLines[0].bestMove;
        if (d >= 3 && lineBest != previousBest) bestMoveChangesSinceThree++;
        previousBest = lineBest;
        int instability = t.bestMoveChanges;
        if (t.lastSearchScore != NoScore) {
            int fall = t.lastSearchScore - t.pvLines[0].score;
            if (fall > 100)
                instability += 4;
            else if (fall > 40)
                instability += 2;
        }
        t.instability = std::min(instability, 6);
        t.bestMoveChanges = 0;

        // d. Whether to stop.
        bool stop = aborted || (engine.searching == 0 && t.timedSearch);
        if (!mainTimed) {
            if (stop) break;
            continue;
        }

        // e. The main thread's clock.
        if (!analysing() && engine.ponderState != Pondering) {
            if (aborted) {
                stop = true;
                if (engine.ponderState == PonderHit) reportSearchInfo(t, 0);
            } else if (d >= 4) {
                if (t.rootMoves.count == 1 && !fromTablebase) stop = true;
                float remaining = timeLimit(t) - secondsSince(t.searchStartMs);
                if (remaining < t.bestMoveTime || (remaining < 1.5f * t.bestMoveTime && t.instability == 0))
                    stop = true;
                if (capturesMoreThanPawn(root, lineBest) && bestMoveChangesSinceThree == 0 &&
                    secondsSince(t.searchStartMs) > 0.4f * searchLimits.targetTime)
                    stop = true;
            } else if (secondsSince(t.searchStartMs) > timeLimit(t)) {
                // On a short clock: the next iteration could only be aborted.
                stop = true;
            }
        }

        // f. A mate found ends the search.
        int score = t.pvLines[0].score;
        bool severalLines = analysing() && engine.multiPv >= 2;
        if (!aborted && !severalLines && score != AbortScore &&
            (score - 8 >= MateScore - d || score + 8 < d - MateScore))
            stop = true;
        // So does a mate within the moves that the search was asked to find.
        if (!aborted && !severalLines && searchLimits.mateMoves > 0 && score != AbortScore &&
            score >= MateScore - matePlies(searchLimits.mateMoves))
            stop = true;

        // g. Reports.
        if (runMode == Gui && !aborted) showSearchInfo(t);
        if (stop && !aborted) queueSearchReport(t, 0, false);
        if (maxDepth <= 2) queueSearchReport(t, 0, false);

        // h.
        if (stop) break;
    }

    best = t.pvLines[0].bestMove;
    return best;
}
