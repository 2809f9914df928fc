// The engine's shared state: the one `engine` record (request slots, stop and
// ponder signals, the transposition table, the search-thread slots, the game-wide
// engine settings), the per-search limits, the side the engine plays, and the
// repetition table that travels in requests and search threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "chess/position.h"
#include "search/transposition_table.h"

struct SearchThread;

// ---- the side the engine plays ----

enum EngineSide : int { EngineWhite = 0, EngineBlack = 1, EngineNone = 2, EngineBoth = 3 };

extern EngineSide engineSide;

// ---- search requests ----

enum class SearchMode : uint32_t { None = 0, Think = 1, Analyze = 2, Ponder = 3, Quit = 4 };

// Values of the stop signal: none, stop and report the best move, abort (outside
// UCI mode the result is not reported).
enum StopCode : uint32_t { StopNone = 0, StopAndReport = 1, StopAbort = 2 };
using StopSignal = std::atomic<uint32_t>;

enum PonderCode : uint32_t { NotPondering = 0, Pondering = 1, PonderHit = 2, PonderMiss = 3 };
using PonderState = std::atomic<uint32_t>;

// Earlier positions by hash with their number of occurrences; open addressing
// from slot key & 255, an empty slot holds key 0.
constexpr int RepetitionSlots = 256;

struct RepetitionTable {
    uint64_t key[RepetitionSlots];
    uint32_t count[RepetitionSlots];
};

void clearRepetitions(RepetitionTable& table);
// Adds n occurrences of the key; false when the table is full (or the key is 0,
// which marks empty slots) and nothing was added.
bool addRepetition(RepetitionTable& table, uint64_t key, uint32_t n = 1);
// Takes n occurrences away; at 0 the key is cleared. The search removes what it
// added in reverse order, so clearing never cuts another key's probe chain.
void removeRepetition(RepetitionTable& table, uint64_t key, uint32_t n);

// The probe visits each slot at most once, so a full table cannot loop forever.
inline int findRepetitionSlot(const RepetitionTable& table, uint64_t key) {
    if (key == 0) return -1;
    for (int i = 0, slot = int(key & (RepetitionSlots - 1)); i < RepetitionSlots;
         i++, slot = (slot + 1) & (RepetitionSlots - 1)) {
        if (table.key[slot] == key) return slot;
        if (table.key[slot] == 0) return -1;
    }
    return -1;
}

inline uint32_t repetitionsOf(const RepetitionTable& table, uint64_t key) {
    int slot = findRepetitionSlot(table, key);
    return slot < 0 ? 0 : table.count[slot];
}

struct SearchRequest {
    Position position;
    RepetitionTable repetitions;
    SearchMode mode;
    Move ponderMove;
    uint8_t pending;
};

// ---- search threads ----

constexpr int MaxSearchThreads = 256;

struct ThreadSlot {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wakeCv;
    std::condition_variable doneCv;
    SearchThread* searchThread = nullptr;
    uint8_t startFlag = 0;
};

// ---- the engine record ----

struct EngineState {
    SearchRequest pending;
    SearchRequest current;  // current.pending is the busy flag
    StopSignal stop{StopNone};
    PonderState ponderState{NotPondering};
    std::atomic<uint8_t> exitThreads{0};
    std::atomic<uint8_t> searching{0};
    TranspositionTable tt;
    ThreadSlot threads[MaxSearchThreads];
    int32_t lastScore[2];
    int32_t resignCount[2];
    // Written by the engine thread after each move, read by a draw offer at any time.
    std::atomic<uint8_t> drawAcceptable;
    uint8_t firstSearch;
    uint8_t debugLog;
    // Read by the engine thread as it reports, written by "hard" and "easy" at any time.
    std::atomic<uint32_t> ponderEnabled;
    uint32_t ttGeneration;
    int32_t multiPv;
    int32_t requestedThreads;
    std::string syzygyPath;
    int32_t syzygyProbeDepth;
    int32_t bitbasesLoaded;
    int32_t netsLoaded;
    int32_t devNetsLoaded;
    // What was wrong with a data file that was there at start-up but could not
    // be read whole; empty when it read whole or was missing.
    std::string bitbasesFileProblem;
    std::string netsFileProblem;
    // The hash size asked for at start-up when it could not be had, and what was made instead.
    std::string hashSizeProblem;
    int32_t contemptMid;
    int32_t contemptEnd;
    int32_t threadCount;
    std::condition_variable idleCv;
    std::condition_variable requestCv;
    std::mutex mutex;
    int32_t hashFullCache;
    uint64_t hashFullTime;

    EngineState();
    EngineState(const EngineState&) = delete;
    EngineState& operator=(const EngineState&) = delete;
};

extern EngineState engine;

// ---- per-search limits ----

constexpr int MaxMultiPv = 20;
constexpr int MaxSearchMoves = 384;
// The deepest iteration a search runs; also "no practical limit".
constexpr int MaxSearchDepth = 100;

struct SearchLimits {
    int32_t maxDepth;
    int32_t maxSecondsPerMove;
    uint64_t maxNodes;
    float targetTime;
    float extraTime;
    int32_t searchMoveCount;
    Move searchMoves[MaxSearchMoves];
    // UCI "mate": the search ends when it has found a mate in this many moves
    // or fewer; 0 for none.
    int32_t mateMoves;
};

extern SearchLimits searchLimits;

// Depths that come from outside ("go depth", "sd", dialogs, settings) are kept
// within 1 to MaxSearchDepth, so that every depth of the tree fits the table's
// 8-bit depth field.
constexpr int32_t clampSearchDepth(int64_t requested) {
    return requested < 1 ? 1 : requested > MaxSearchDepth ? MaxSearchDepth : int32_t(requested);
}

// The plies of a mate in that many moves.
constexpr int32_t matePlies(int32_t mateMoves) { return 2 * mateMoves - 1; }
// The iteration depth by which a search finds a mate in that many moves: the
// mate's plies and a margin for the reductions along the defender's moves.
constexpr int32_t MateDepthMargin = 4;
constexpr int32_t mateSearchDepth(int32_t mateMoves) {
    return clampSearchDepth(int64_t(matePlies(mateMoves)) + MateDepthMargin);
}
