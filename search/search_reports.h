// Progress reports of a running search: the protocol printing, the snapshot for
// the interface's status display, and the queue of reports (snapshot plus
// principal lines) for its analysis display. Only the main search thread reports.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

#include "chess/position.h"
#include "search/search_thread.h"

struct SearchInfo {
    float seconds;  // at least 0.000001
    uint64_t nodes;
    uint64_t qsearchNodes;
    int32_t score;
    uint32_t bound;  // 0 exact, 1 lower bound, 2 upper bound
    int32_t depth;
    int32_t selDepth;
    Move bestMove;
    Move currMove;
    Move ponderMove;
    int32_t currMoveNumber;
    int32_t replyMoveNumber;
    int32_t rootMoveCount;
    int32_t hashFull;
    Position rootPosition;
};

struct SearchReport {
    SearchInfo info;
    PvLine lines[MaxPvLines];
    int32_t pvIndex;
    int32_t lineCount;
};

// Guarded by statusMutex.
extern SearchInfo searchInfoSnapshot;
// Guarded by searchInfoQueueMutex on every side.
extern std::deque<SearchReport> searchInfoQueue;
extern std::mutex searchInfoQueueMutex;
// The searches that emptied the queue as they started, guarded by the same
// mutex: a report taken from the queue belongs to the search of this count.
extern uint32_t searchInfoQueueStarts;

// Nodes, quiescence nodes and tablebase hits summed over the engine's search
// threads (and the reporting thread when it is none of them).
struct ThreadSums {
    uint64_t nodes;
    uint64_t qsearchNodes;
    uint64_t tbHits;
};
ThreadSums sumThreadCounters(const SearchThread& reporter);

void fillSearchInfo(SearchInfo& out, const SearchThread& thread);
void buildSearchReport(SearchReport& out, const SearchThread& thread, uint32_t bound);
void reportSearchInfo(SearchThread& thread, uint32_t bound);
void showSearchInfo(SearchThread& thread);
void queueSearchReport(SearchThread& thread, uint32_t bound, bool print);
