// The engine record's initial values, the per-search limits and the repetition
// table's operations.
#include "search/engine_state.h"

#include <cstring>

EngineState engine;
EngineSide engineSide = EngineNone;
SearchLimits searchLimits{};

// Both request slots start with mode None and the last scores start as NoScore; one line and one
// thread are the defaults.
EngineState::EngineState()
    : pending{},
      current{},
      lastScore{NoScore, NoScore},
      resignCount{0, 0},
      drawAcceptable(0),
      firstSearch(0),
      debugLog(0),
      ponderEnabled(0),
      ttGeneration(0),
      multiPv(1),
      requestedThreads(1),
      syzygyProbeDepth(2),
      bitbasesLoaded(0),
      netsLoaded(0),
      devNetsLoaded(0),
      contemptMid(0),
      contemptEnd(0),
      threadCount(1),
      hashFullCache(0),
      hashFullTime(0) {
    pending.mode = SearchMode::None;
    current.mode = SearchMode::None;
}

void clearRepetitions(RepetitionTable& table) { std::memset(&table, 0, sizeof table); }

bool addRepetition(RepetitionTable& table, uint64_t key, uint32_t n) {
    // Key 0 marks an empty slot, so it is never stored.
    if (key == 0) return false;
    for (int i = 0, slot = int(key & (RepetitionSlots - 1)); i < RepetitionSlots;
         i++, slot = (slot + 1) & (RepetitionSlots - 1)) {
        // An empty slot met on the probe chain is claimed for the key before any later slot is
        // looked at; the count then grows by n, so the root added with n = 2 counts as two
        // occurrences at once.
        if (table.key[slot] == 0) table.key[slot] = key;
        if (table.key[slot] == key) {
            table.count[slot] += n;
            return true;
        }
    }
    return false;
}

void removeRepetition(RepetitionTable& table, uint64_t key, uint32_t n) {
    int slot = findRepetitionSlot(table, key);
    if (slot < 0) return;
    // Taking away at least as many occurrences as were counted empties the slot altogether.
    if (table.count[slot] > n) {
        table.count[slot] -= n;
    } else {
        table.count[slot] = 0;
        table.key[slot] = 0;
    }
}
