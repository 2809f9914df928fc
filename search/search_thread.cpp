// Search thread record: construction, the set-up before a search and before each
// iteration, and the learning-table reset.
#include "search/search_thread.h"

#include <cstring>
#include <new>

#include "eval/evaluate.h"
#include "eval/nets/net_registry.h"
#include "eval/packed_score.h"
#include "platform/platform.h"
#include "search/thread_counters.h"

namespace {

// The destructor must pass this same alignment to the aligned delete, or the release does not
// match the allocation.
constexpr std::align_val_t AccumulatorAlignment{64};

// One accumulator is AccumulatorWidth int16 values, 640 × 2 = 1280 bytes, zeroed before first use;
// aligned operator new throws rather than returning null.
int16_t* allocateAccumulator() {
    void* memory = ::operator new[](AccumulatorWidth * sizeof(int16_t), AccumulatorAlignment);
    std::memset(memory, 0, AccumulatorWidth * sizeof(int16_t));
    return static_cast<int16_t*>(memory);
}

// Clears every slot, including the four below the root, but keeps each slot's accumulator pointer
// and width, which live as long as the record.
void resetPlyStates(SearchThread& thread) {
    for (PlyState& p : thread.plyStack) {
        p.staticEval = 0;
        p.killers[0] = p.killers[1] = NullMove;
        p.mateThreat = NullMove;
        p.netIndex = NetNeverComputed;
        p.lastTo = -1;
        p.contIndex = 0;
        p.threatLevel = 0;
        p.pawnPushRank = 0;
        p.evasionCount = 0;
        p.extension = 0;
        p.nullMove = 0;
        p.usefulCheck = 0;
    }
}

// A row counts as empty from its zero length; the first move is cleared too.
void resetPvTable(SearchThread& thread) {
    for (PvMoves& pv : thread.pvTable) {
        pv.moves[0] = NullMove;
        pv.length = 0;
    }
}

}  // namespace

// Each ply slot gets its own accumulator, marked never computed so the first evaluation at that
// ply builds it from scratch.
SearchThread::SearchThread() {
    for (PlyState& p : plyStack) {
        p.accumulator = allocateAccumulator();
        p.accumulatorWidth = AccumulatorWidth;
        p.netIndex = NetNeverComputed;
    }
    evalContext = new EvalContext();
}

// A null from the platform allocator becomes std::bad_alloc, so new never hands out a null record.
void* SearchThread::operator new(size_t bytes) {
    void* memory = platform::allocateZeroedPages(bytes);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void SearchThread::operator delete(void* memory, size_t bytes) { platform::freeZeroedPages(memory, bytes); }

// Each accumulator is released with the alignment it was allocated with.
SearchThread::~SearchThread() {
    for (PlyState& p : plyStack) ::operator delete[](p.accumulator, AccumulatorAlignment);
    delete evalContext;
}

// An evaluation, contempt and all, must never be stored or reported as a mate.
static_assert(MaxEvaluation < TTMateRangeScore);

ContemptHalves splitContempt(PackedScore contempt) {
    return ContemptHalves{int16_t(mgOf(contempt)), int16_t(egOf(contempt))};
}

// recomputeState runs on the copied root before rootPly reads its ply. Contempt is split into
// middlegame and endgame halves for the evaluation context, and positionNetLoaded ends as 1 when
// at least one registered position net is loaded.
void prepareSearch(SearchThread& thread, const Position& root, TranspositionTable& table,
                   const RepetitionTable& repetitions, PackedScore contempt) {
    thread.tt = &table;
    thread.rootPosition = root;
    thread.repetitions = repetitions;
    recomputeState(thread.rootPosition);
    thread.searchStartMs = thread.lastGuiUpdateMs = nowMs();
    thread.rootPly = thread.rootPosition.ply;
    resetPlyStates(thread);
    resetPvTable(thread);
    // Other threads read these while this one may already be searching.
    clearSearchCounters(thread);
    setIterationDepth(thread, 0);
    thread.nextTimeCheck = 1000;
    thread.bestMoveChanges = thread.instability = 0;
    thread.selDepth = 0;
    // Besides clearing the lines this publishes score 0, so readers of firstLineScore do not see
    // the previous search's score.
    resetPvLines(thread);
    ContemptHalves halves = splitContempt(contempt);
    EvalContext& ctx = *thread.evalContext;
    ctx.contemptMg = halves.mg;
    ctx.contemptEg = halves.eg;
    ctx.accumulator = nullptr;
    ctx.engineColor = thread.rootPosition.sideToMove;
    ctx.pawnNet = registeredPawnNet();
    clearMaterialCache(ctx);
    thread.positionNetLoaded = 0;
    for (const ChessBaseNet* net : positionNets)
        if (net->loaded) thread.positionNetLoaded = 1;
}

// Every slot is reset, so a line beyond the root's legal moves holds no move and lineHoldsMove
// reports false for it.
void resetPvLines(SearchThread& thread) {
    for (PvLine& line : thread.pvLines) {
        line.bestMove = NullMove;
        line.score = 0;
        line.pv.moves[0] = NullMove;
        line.pv.length = 0;
        line.depth = 1;
    }
    publishFirstLine(thread);
}

// Only the first line of an iteration (pvIndex 0) restarts the iteration clock and clears ply
// states and the PV table; the later lines of the same depth keep what the earlier lines left.
void beginIteration(SearchThread& thread, int depth, int pvIndex) {
    thread.depth = depth;
    thread.pvIndex = pvIndex;
    thread.windowAtMateBound = 0;
    thread.currMoveNumber = thread.replyMoveNumber = 1;
    if (pvIndex != 0) return;
    thread.bestMoveTime = 0;
    thread.iterationStartMs = nowMs();
    resetPlyStates(thread);
    resetPvTable(thread);
}

// Zeroes the tables learned across searches; prepareSearch does not call this, so history carries
// over unless this runs.
void clearHistoryTables(SearchThread& thread) {
    std::memset(thread.quietHistory, 0, sizeof thread.quietHistory);
    std::memset(thread.captureHistory, 0, sizeof thread.captureHistory);
    std::memset(thread.continuationHistory, 0, sizeof thread.continuationHistory);
    std::memset(thread.counterMoves, 0, sizeof thread.counterMoves);
}
