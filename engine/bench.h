// The fixed benchmark: two positions searched to fixed depths as ordinary Think
// requests, reported as positions, nodes and nodes per second.
#pragma once

#include <cstdint>
#include <string>

#include "chess/position.h"
#include "search/engine_state.h"

struct BenchPosition {
    const char* fen;
    uint32_t depth;
};

constexpr BenchPosition BenchPositions[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 16},
    {"8/8/4kpp1/3p4/p6P/2B4P/8/6K1 b - - 0 2", 21},
};

// Runs the benchmark and answers its report ("BENCH", then the position count,
// nodes and nodes per second, a line each). The graphical mode also shows it as
// the status text; the protocol modes write nothing.
std::string runBench();

// One benchmark search of the position with the limits in searchLimits; answers
// the nodes of every search thread.
uint64_t searchBenchPosition(EngineState& engine, const Position& pos);

// The report text; nodes per second is 0 when no time was measured.
std::string formatBenchReport(int positions, uint64_t nodes, float seconds);
