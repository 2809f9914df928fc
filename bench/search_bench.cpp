// Search speed: nodes per second of one thread over a fixed set of middlegame
// and endgame positions, and the time to a fixed depth with 1, 2, 4 and 8
// threads (Lazy SMP: the main thread and helpers sharing one table).
//
// Usage: search-bench [NPS_DEPTH [SMP_DEPTH [ROUNDS]]]. Each figure is the best of
// ROUNDS rounds over all positions, since other work on the machine only slows
// a round down.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "chess/board_tables.h"
#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/zobrist.h"
#include "search/engine_state.h"
#include "eval/eval_params.h"
#include "eval/evaluate.h"
#include "eval/nets/net_registry.h"
#include "search/iterative_deepening.h"
#include "search/reduction_tables.h"
#include "search/search_thread.h"
#include "search/thread_counters.h"

namespace {

const char* const Positions[] = {
    // middlegames
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2r3k1/1q3pp1/p3p2p/1p1nP3/3P4/P2Q1N2/1P3PPP/2R3K1 b - - 0 25",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - - 6 8",
    // endgames
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4k3/3p4/3P1K2/8/5P2/8 w - - 0 1",
    "6k1/5ppp/8/8/2r5/8/5PPP/3R2K1 w - - 0 1",
    "8/5pk1/6p1/8/8/3B1PK1/6P1/8 w - - 0 1",
};

struct Worker {
    std::unique_ptr<SearchThread> record = std::make_unique<SearchThread>();
};

struct RunResult {
    double seconds;
    uint64_t nodes;
};

// What a new game clears, so that no measured run starts with what an earlier
// round or thread count learned: the table and every record's history tables.
void startAsNewGame(std::vector<Worker>& workers, TranspositionTable& table) {
    clearTT(table);
    for (Worker& w : workers) clearHistoryTables(*w.record);
    engine.ttGeneration += 2;
    engine.lastScore[White] = engine.lastScore[Black] = NoScore;
}

// One search to the depth on `count` threads as the first search of a new game,
// run the way the engine runs it: the main thread in slot 0, helpers in the slots
// after it.
// The helpers get no depth limit of their own, as in a timed search, where the
// main thread alone decides when the search ends: with the same limit they would
// run out of depths to search while the main thread finishes its last iteration.
RunResult searchOnThreads(std::vector<Worker>& workers, int count, TranspositionTable& table, const Position& root,
                          int depth) {
    startAsNewGame(workers, table);
    RepetitionTable empty;
    clearRepetitions(empty);
    engine.ttGeneration++;
    for (int i = 0; i < count; i++) {
        SearchThread& t = *workers[size_t(i)].record;
        prepareSearch(t, root, table, empty, 0);
        t.isMainThread = i == 0;
        t.timedSearch = 1;
        t.standardThread = i != 6;
        engine.threads[i].searchThread = &t;
    }
    engine.threadCount = count;
    engine.current.mode = SearchMode::Think;
    engine.stop = StopNone;
    engine.searching = 1;

    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> helpers;
    std::vector<Move> helperBest(size_t(count), NullMove);
    for (int i = 1; i < count; i++)
        helpers.emplace_back(
            [&, i] { iterativeDeepening(helperBest[size_t(i)], MaxSearchDepth, *workers[size_t(i)].record); });
    Move best = NullMove;
    iterativeDeepening(best, depth, *workers[0].record);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    engine.searching = 0;
    for (std::thread& h : helpers) h.join();

    uint64_t nodes = 0;
    for (int i = 0; i < count; i++) {
        nodes += nodesOf(*workers[size_t(i)].record);
        engine.threads[i].searchThread = nullptr;
    }
    engine.threadCount = 1;
    return {seconds, nodes};
}

}  // namespace

int main(int argc, char** argv) {
    const int npsDepth = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 40) : 13;
    const int smpDepth = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 40) : 15;
    const int rounds = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 20) : 3;
    initZobristKeys();
    initBoardTables();
    initEvalParams();
    int fromText = 0;
    initNeuralNets(&fromText);
    initReductionTables();
    searchLimits.targetTime = 1e9f;  // the depth ends every search
    searchLimits.extraTime = 0;

    std::vector<Position> roots;
    for (const char* fen : Positions) {
        Position pos;
        if (!parseFen(pos, fen, currentCastling)) {
            std::fprintf(stderr, "bad position %s\n", fen);
            return 1;
        }
        roots.push_back(pos);
    }
    TranspositionTable table;
    if (!resizeTT(table, uint64_t(64) << 20)) return 1;
    std::vector<Worker> workers(8);

    // The best of the rounds over all positions.
    auto bestRound = [&](int count, int depth) {
        RunResult best{1e30, 0};
        for (int round = 0; round < rounds; round++) {
            RunResult total{0, 0};
            for (const Position& root : roots) {
                RunResult r = searchOnThreads(workers, count, table, root, depth);
                total.seconds += r.seconds;
                total.nodes += r.nodes;
            }
            if (total.seconds < best.seconds) best = total;
        }
        return best;
    };

    // Node rate of one thread.
    RunResult single = bestRound(1, npsDepth);
    std::printf("1 thread, depth %d: %" PRIu64 " nodes in %.3f s, %.0f knps\n", npsDepth, single.nodes,
                single.seconds, double(single.nodes) / single.seconds / 1e3);

    // Time to depth and node rate with more threads.
    double baseTime = 0, baseRate = 0;
    for (int count : {1, 2, 4, 8}) {
        RunResult r = bestRound(count, smpDepth);
        double seconds = r.seconds;
        double rate = double(r.nodes) / seconds;
        if (count == 1) {
            baseTime = seconds;
            baseRate = rate;
        }
        std::printf("%d thread%s, depth %d: %.3f s (%.2fx faster), %.0f knps (%.2fx the node rate)\n", count,
                    count == 1 ? " " : "s", smpDepth, seconds, baseTime / seconds, rate / 1e3, rate / baseRate);
    }
    return 0;
}
