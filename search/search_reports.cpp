// Search reports: protocol printing, the status snapshot and the report queue.
#include "search/search_reports.h"

#include <algorithm>

#include "search/engine_state.h"
#include "common/run_mode.h"
#include "search/search_output.h"
#include "search/thread_counters.h"

// Latest status snapshot of the search, written by showSearchInfo under statusMutex together with
// statusState.
SearchInfo searchInfoSnapshot{};
// Reports for the interface, appended under searchInfoQueueMutex and only in the graphical mode
// while search information is shown.
std::deque<SearchReport> searchInfoQueue;
std::mutex searchInfoQueueMutex;
uint32_t searchInfoQueueStarts = 0;

namespace {

// Floor on the elapsed seconds, so a report made right at the start never carries zero time.
constexpr float MinimumSeconds = 0.000001f;

// Only Analyze mode reports several lines: multiPv is clamped to 1..MaxPvLines, so multiPv 0 gives
// 1; every other mode gives 1.
int reportedLineCount() {
    return engine.current.mode == SearchMode::Analyze ? std::clamp(int(engine.multiPv), 1, MaxPvLines) : 1;
}

}  // namespace

// Adds up the counters of each registered thread slot up to threadCount, skipping empty slots; the
// reporter is added afterwards only if no slot held it, so it is counted exactly once.
ThreadSums sumThreadCounters(const SearchThread& reporter) {
    ThreadSums sums{0, 0, 0};
    bool reporterCounted = false;
    int count = std::clamp(int(engine.threadCount), 0, MaxSearchThreads);
    for (int i = 0; i < count; i++) {
        const SearchThread* t = engine.threads[i].searchThread;
        if (!t) continue;
        sums.nodes += nodesOf(*t);
        sums.qsearchNodes += qsearchNodesOf(*t);
        sums.tbHits += tbHitsOf(*t);
        reporterCounted |= t == &reporter;
    }
    if (!reporterCounted) {
        sums.nodes += nodesOf(reporter);
        sums.qsearchNodes += qsearchNodesOf(reporter);
        sums.tbHits += tbHitsOf(reporter);
    }
    return sums;
}

void fillSearchInfo(SearchInfo& out, const SearchThread& thread) {
    ThreadSums sums = sumThreadCounters(thread);
    // The clamp keeps an out-of-range pvIndex reading a real line.
    const PvLine& line = thread.pvLines[std::clamp(int(thread.pvIndex), 0, MaxPvLines - 1)];
    out.seconds = std::max(secondsSince(thread.searchStartMs), MinimumSeconds);
    out.nodes = sums.nodes;
    out.qsearchNodes = sums.qsearchNodes;
    out.score = line.score;
    // Exact by default; buildSearchReport overwrites it with the bound it is given.
    out.bound = 0;
    out.depth = thread.depth;
    out.selDepth = thread.selDepth;
    out.bestMove = line.bestMove;
    out.currMove = thread.currMove;
    // A ponder move is reported only while Ponder mode is actually pondering.
    bool pondering = engine.current.mode == SearchMode::Ponder && engine.ponderState == Pondering;
    out.ponderMove = pondering ? engine.current.ponderMove : NullMove;
    out.currMoveNumber = thread.currMoveNumber;
    out.replyMoveNumber = thread.replyMoveNumber;
    out.rootMoveCount = thread.rootMoves.count;
    out.hashFull = runMode == Gui ? hashFull(engine) : 0;
    out.rootPosition = thread.rootPosition;
}

void buildSearchReport(SearchReport& out, const SearchThread& thread, uint32_t bound) {
    fillSearchInfo(out.info, thread);
    out.info.bound = bound;
    out.pvIndex = thread.pvIndex;
    out.lineCount = reportedLineCount();
    for (int i = 0; i < MaxPvLines; i++) {
        out.lines[i] = thread.pvLines[i];
        if (i >= out.lineCount) {
            out.lines[i].pv.moves[0] = NullMove;
            out.lines[i].pv.length = 0;
        }
    }
}

// The graphical mode prints nothing here.
void reportSearchInfo(SearchThread& thread, uint32_t bound) {
    if (runMode == Uci) {
        ThreadSums sums = sumThreadCounters(thread);
        uciSendInfo(&thread, sums.nodes, sums.tbHits, bound, false);
    } else if (runMode == WinBoard) {
        wbSendThinking(&thread, sumThreadCounters(thread).nodes, bound);
    }
}

void showSearchInfo(SearchThread& thread) {
    if (runMode != Gui || !searchInfoShown()) return;
    SearchInfo info;
    fillSearchInfo(info, thread);
    std::lock_guard<std::mutex> lock(statusMutex);
    searchInfoSnapshot = info;
    statusState = StatusSearchInfo;
}

void queueSearchReport(SearchThread& thread, uint32_t bound, bool print) {
    // Printing does not depend on the interface check that follows.
    if (print) reportSearchInfo(thread, bound);
    if (runMode != Gui || !searchInfoShown()) return;
    SearchReport report;
    buildSearchReport(report, thread, bound);
    std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
    searchInfoQueue.push_back(report);
}
