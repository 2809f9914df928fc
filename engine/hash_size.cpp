// Resizing and clearing the transposition table and the fill gauge.
#include "engine/hash_size.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/protocol_output.h"
#include "common/run_mode.h"
#include "engine/settings.h"
#include "eval/evaluate.h"
#include "search/search_clock.h"
#include "search/search_thread.h"

namespace {

template <typename Action>
void forEachSearchThread(EngineState& engine, Action action) {
    for (ThreadSlot& slot : engine.threads)
        if (slot.searchThread) action(*slot.searchThread);
}

void clearEvaluationCaches(SearchThread& thread) {
    EvalContext* ctx = thread.evalContext;
    if (!ctx) return;
    ctx->pawnHash.clear();
    ctx->pawnNetCache.clear();
}

bool makeTable(TranspositionTable& table, int32_t megabytes) {
    uint64_t count = ttBucketCountFor(uint64_t(megabytes) << 20);
    return replaceTTBuckets(table, allocateTTBuckets(count), count);
}

}  // namespace

void makeStartTable(EngineState& engine, int32_t megabytes) {
    int32_t mb = clampHashMB(megabytes);
    engine.hashSizeProblem.clear();
    if (makeTable(engine.tt, mb)) return;
    std::string problem = "Not enough memory for a hash table of " + std::to_string(mb) + " MB";
    int32_t made = std::min(StartFallbackHashMB, mb / 2);
    while (made > 0 && !makeTable(engine.tt, made)) made /= 2;
    engine.hashSizeProblem = problem + (made > 0 ? "; " + std::to_string(made) + " MB made" : "");
    if (runMode != Gui) writeProtocolText("info string " + engine.hashSizeProblem + "\n");
}

void clearAllHistoryTables(EngineState& engine) { forEachSearchThread(engine, clearHistoryTables); }

bool setHashSize(EngineState& engine, int32_t megabytes) {
    // A negative size would turn into an enormous byte count.
    int32_t mb = clampHashMB(megabytes);
    bool resized = resizeTT(engine.tt, uint64_t(mb) << 20);
    // The graphical mode has already been told through the status text.
    if (!resized && runMode != Gui)
        writeProtocolText("info string Not enough memory for a hash table of " + std::to_string(mb) +
                          " MB; the table keeps its size\n");
    clearAllHistoryTables(engine);
    return resized;
}

void clearHash(EngineState& engine) {
    clearTT(engine.tt);
    forEachSearchThread(engine, [](SearchThread& thread) {
        clearHistoryTables(thread);
        clearEvaluationCaches(thread);
    });
}

int32_t hashFull(EngineState& engine) {
    uint64_t now = nowMs();
    if (engine.hashFullTime != 0 && now - engine.hashFullTime < HashFullIntervalMs) return engine.hashFullCache;
    const TranspositionTable& tt = engine.tt;
    // The smallest tables hold fewer buckets than the sample.
    uint64_t buckets = tt.buckets ? std::min<uint64_t>(HashFullSampleBuckets, tt.mask + 1) : 0;
    // An empty entry is all zero: it would pass for generation 0, which the low
    // byte of the counter reaches every 256 searches.
    uint64_t used = 0;
    int generation = int(engine.ttGeneration & 0xFF);
    for (uint64_t b = 0; b < buckets; b++)
        for (const TTEntry& e : tt.buckets[b].entries)
            if (uint32_t(e.check) != 0 && entryGeneration(e) == generation) used++;
    engine.hashFullCache = buckets ? int32_t(used * 1000 / (buckets * TTBucketEntries)) : 0;
    engine.hashFullTime = now;
    return engine.hashFullCache;
}
