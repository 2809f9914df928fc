// Perft speed: millions of leaf nodes per second on the standard positions.
#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/perft.h"
#include "chess/zobrist.h"

int main() {
    initZobristKeys();
    initBoardTables();
    // Each case pairs a position and a depth with its known leaf count, for example 119060324 for
    // the start position at depth 6.
    struct Case {
        const char* name;
        const char* fen;
        int depth;
        uint64_t expected;
    } cases[] = {
        {"startpos", StartFen, 6, 119060324ULL},
        {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690ULL},
    };
    int failures = 0;
    for (const Case& c : cases) {
        Position pos;
        parseFen(pos, c.fen, currentCastling);
        auto start = std::chrono::steady_clock::now();
        // A count that differs from the known value is flagged in the printed line and counted as
        // a failure, and any failure makes the exit status 1.
        uint64_t nodes = perft(pos, c.depth);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s depth %d: %" PRIu64 " nodes in %.3f s, %.1f Mnps%s\n", c.name, c.depth, nodes, seconds,
                    double(nodes) / seconds / 1e6, nodes == c.expected ? "" : "  WRONG COUNT");
        failures += nodes != c.expected;
    }
    return failures ? 1 : 0;
}
