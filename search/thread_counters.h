// The few fields of a search thread's record that other threads read while it
// searches: its node and tablebase-hit counters (summed for reports) and its
// iteration depth (read by helpers to choose their depths). The owner writes
// them, and everyone reads them, through these relaxed atomic accesses, so that a
// stale value is possible but a data race is not.
#pragma once

#include <atomic>
#include <cstdint>

#include "search/search_thread.h"

namespace threadcounters {

template <class T>
inline T load(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
template <class T>
inline void store(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

}  // namespace threadcounters

inline uint64_t nodesOf(const SearchThread& t) { return threadcounters::load(t.nodes); }
inline uint64_t qsearchNodesOf(const SearchThread& t) { return threadcounters::load(t.qsearchNodes); }
inline uint64_t tbHitsOf(const SearchThread& t) { return threadcounters::load(t.tbHits); }
inline int depthOf(const SearchThread& t) { return threadcounters::load(t.depth); }

// Only the owning thread counts, so a load and a store make the increment.
inline void countNode(SearchThread& t) { threadcounters::store(t.nodes, nodesOf(t) + 1); }
inline void countQsearchNode(SearchThread& t) { threadcounters::store(t.qsearchNodes, qsearchNodesOf(t) + 1); }
inline void countTbHit(SearchThread& t) { threadcounters::store(t.tbHits, tbHitsOf(t) + 1); }
inline void setIterationDepth(SearchThread& t, int depth) { threadcounters::store(t.depth, int32_t(depth)); }

// A search's counters start from zero, before any report sums them.
inline void clearSearchCounters(SearchThread& t) {
    threadcounters::store(t.nodes, uint64_t(0));
    threadcounters::store(t.qsearchNodes, uint64_t(0));
    threadcounters::store(t.tbHits, uint64_t(0));
}
