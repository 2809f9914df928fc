// The transposition table as engine control sees it: resizing, clearing (with
// the search threads' learned tables) and the fill gauge.
#pragma once

#include <cstdint>

#include "search/engine_state.h"

// Resizes to MB megabytes and clears every search thread's history tables.
// False when the memory could not be had: the old table stays and the user is told.
bool setHashSize(EngineState& engine, int32_t megabytes);
// The table at start-up, where there is no table to keep: a size that cannot
// be had gives the settings' default (or the largest below it that can be had)
// and the problem, said in the greeting and to the protocol, is kept in
// engine.hashSizeProblem.
void makeStartTable(EngineState& engine, int32_t megabytes);
constexpr int32_t StartFallbackHashMB = 64;  // the default of "HashMB"
// Empties the table and each search thread's history, pawn hash and pawn-net cache.
void clearHash(EngineState& engine);
// Permill of sampled entries that belong to the current search; recomputed at
// most every HashFullIntervalMs.
int32_t hashFull(EngineState& engine);

constexpr uint64_t HashFullIntervalMs = 500;
constexpr uint64_t HashFullSampleBuckets = 1000;

// Every search thread's quiet, continuation and capture history and counter moves.
void clearAllHistoryTables(EngineState& engine);
