// Everything one searcher owns: the root, the result lines, the learning tables,
// the per-ply stack, the evaluation context, counters, timers and flags. Records
// are never shared; only the transposition table is.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "chess/movegen.h"
#include "chess/position.h"
#include "search/engine_state.h"
#include "search/search_clock.h"
#include "search/transposition_table.h"

// The evaluation's per-searcher state; built by the evaluation entry.
struct EvalContext;

constexpr int MaxPvLines = 20;
constexpr int MaxSearchPly = 128;
constexpr int PlyStackSize = 136;
// Search ply p uses plyStack[p + 4], so that plies -1 to -4 exist at the root.
constexpr int PlyStackOffset = 4;
constexpr int PvTableSize = 137;
constexpr int MaxPvMoves = 134;
constexpr int AccumulatorWidth = 640;
// netIndex of a ply whose accumulator was never computed (-1: no network).
constexpr int NetNeverComputed = -2;

struct PvMoves {
    Move moves[MaxPvMoves];
    uint32_t length;
};

struct PvLine {
    Move bestMove;
    int32_t score;
    PvMoves pv;
    int32_t depth;
};

// A line beyond the root's legal moves keeps its slot but has no move to show.
inline bool lineHoldsMove(const PvLine& line) { return line.pv.length > 0 && isRealMove(line.pv.moves[0]); }

struct PlyState {
    int32_t staticEval;
    Move killers[2];
    Move mateThreat;
    int16_t* accumulator;  // AccumulatorWidth values, 64-byte aligned, owned by the record
    int32_t accumulatorWidth;
    int32_t netIndex;
    int32_t lastTo;
    int32_t contIndex;
    int32_t threatLevel;
    int32_t pawnPushRank;
    int32_t evasionCount;
    int32_t extension;
    uint8_t nullMove;
    uint8_t usefulCheck;
};

struct SearchThread {
    TranspositionTable* tt{};
    Position rootPosition{};
    PvLine pvLines[MaxPvLines]{};
    // The first line's score as other threads may read it while the search
    // runs (the protocol thread weighing a draw offer); see publishFirstLine.
    std::atomic<int32_t> firstLineScore{0};
    RepetitionTable repetitions{};
    int16_t quietHistory[8][4096]{};
    int16_t captureHistory[7][768]{};
    // Indexed [context][piece-to of the move scored]: the context is the piece-to
    // of the move one ply up (0-767), or 768 plus that of the move two or four
    // plies up. A node scores all its moves under the same three contexts, so
    // they read neighbouring entries of three rows rather than a row each.
    int16_t continuationHistory[1536][768]{};
    Move counterMoves[768]{};
    // The record's own evaluation context, built in the constructor and freed in
    // the destructor (the type is large and only forward-declared here).
    EvalContext* evalContext{};
    MoveList rootMoves{};
    int32_t pvIndex{};
    int32_t bestMoveChanges{};
    int32_t instability{};
    uint8_t failLow{};
    float bestMoveTime{};
    int32_t depth{};
    int32_t currMoveNumber{1};
    int32_t replyMoveNumber{1};
    Move currMove{};
    uint64_t nodes{};
    uint64_t qsearchNodes{};
    uint64_t tbHits{};
    uint64_t nextTimeCheck{};
    uint32_t rootPly{};
    uint32_t ttGeneration{};
    int32_t previousScore{};
    int32_t lastSearchScore{};
    int32_t selDepth{};
    uint64_t searchStartMs{};
    uint64_t iterationStartMs{};
    uint64_t lastGuiUpdateMs{};
    PlyState plyStack[PlyStackSize]{};
    PvMoves pvTable[PvTableSize]{};
    uint8_t nullMoveAllowed{1};
    uint8_t standardThread{1};
    uint8_t windowAtMateBound{};
    uint8_t isMainThread{};
    uint8_t timedSearch{1};
    uint8_t useTT{1};
    // Raised by the searcher's owner when its work is given up: the search
    // ends at its next node whatever its depth or clock. None for the
    // engine's own threads, which the engine's stop signal ends.
    const std::atomic<bool>* ownerStop{nullptr};
    // Whether a position net was loaded when the search was prepared (its
    // material cache is emptied then too). Without one, every ply's network
    // is "none" and the move step skips the choice.
    uint8_t positionNetLoaded{1};

    SearchThread();
    ~SearchThread();
    SearchThread(const SearchThread&) = delete;
    SearchThread& operator=(const SearchThread&) = delete;

    // A record on the heap has pages of its own, which go back to the system
    // when it is deleted, whichever thread made it.
    static void* operator new(size_t bytes);
    static void operator delete(void* memory, size_t bytes);

    PlyState& plyState(int ply) { return plyStack[ply + PlyStackOffset]; }
    const PlyState& plyState(int ply) const { return plyStack[ply + PlyStackOffset]; }
};

// The contempt halves that the evaluation context takes from a packed score.
struct ContemptHalves {
    int16_t mg;
    int16_t eg;
};
ContemptHalves splitContempt(PackedScore contempt);

void prepareSearch(SearchThread& thread, const Position& root, TranspositionTable& table,
                   const RepetitionTable& repetitions, PackedScore contempt);
// Makes the first line's score readable by other threads; called wherever a
// root line changes.
inline void publishFirstLine(SearchThread& thread) {
    thread.firstLineScore.store(thread.pvLines[0].score, std::memory_order_relaxed);
}

void resetPvLines(SearchThread& thread);
void beginIteration(SearchThread& thread, int depth, int pvIndex);
// Quiet, capture and continuation history and the counter moves.
void clearHistoryTables(SearchThread& thread);
