// The benchmark driver and its report.
#include "engine/bench.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/position_list.h"
#include "engine/engine_threads.h"
#include "engine/hash_size.h"
#include "common/run_mode.h"
#include "search/search_clock.h"
#include "search/thread_counters.h"

namespace {

constexpr int BenchListCapacity = 100;
// Long enough that only the depth ends a benchmark search.
constexpr float BenchTargetSeconds = 10000.0f;
constexpr size_t BenchReportSize = 256;

uint64_t nodesPerSecond(uint64_t nodes, float seconds) {
    if (!(seconds > 0.0f)) return 0;
    double nps = std::trunc(double(nodes) / double(seconds));
    // Converting a value beyond the integer range would be undefined.
    return nps >= 9.2e18 ? uint64_t(INT64_MAX) : uint64_t(nps);
}

}  // namespace

uint64_t searchBenchPosition(EngineState& e, const Position& pos) {
    // Without an engine thread the request would never be taken.
    if (!e.threads[0].searchThread) return 0;
    startSearch(e, pos, SearchMode::Think);
    waitUntilRequestTaken(e);
    waitUntilIdle(e);
    uint64_t nodes = 0;
    for (int i = 0; i < e.threadCount && i < MaxSearchThreads; i++)
        if (const SearchThread* t = e.threads[i].searchThread) nodes += nodesOf(*t);
    return nodes;
}

std::string formatBenchReport(int positions, uint64_t nodes, float seconds) {
    char text[BenchReportSize];
    std::snprintf(text, sizeof text, "BENCH\nposCount %d\nnodes %" PRId64 "\nnps %" PRId64 "\n", positions,
                  int64_t(nodes), int64_t(nodesPerSecond(nodes, seconds)));
    return text;
}

std::string runBench() {
    PositionList list{};
    allocatePositionList(list, BenchListCapacity);
    for (const BenchPosition& b : BenchPositions) appendPositionText(list, b.fen, b.depth);

    clearHash(engine);
    SearchLimits saved = searchLimits;
    // Only the depth ends a benchmark search: a node limit, a move list or any
    // other limit left by an earlier "go" would cut it short or restrict it.
    searchLimits = SearchLimits{};
    uint64_t start = nowMs();
    uint64_t nodes = 0;
    for (int i = 0; i < list.count; i++) {
        const PositionRecord& record = list.records[i];
        // A position that does not read is skipped but still counted.
        if (!parseFen(currentPosition, record.text, currentCastling)) continue;
        searchLimits.targetTime = BenchTargetSeconds;
        searchLimits.maxDepth = int32_t(record.depth);
        nodes += searchBenchPosition(engine, currentPosition);
    }
    searchLimits = saved;
    float seconds = float(nowMs() - start) * 0.001f;

    std::string report = formatBenchReport(list.count, nodes, seconds);
    postStatusMessage(report);
    return report;
}
