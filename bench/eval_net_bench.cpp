// General-net speed over perft trees: at every node the accumulator is updated
// from its parent's and the position is scored with the pawn-structure outputs
// from the cache, as the search does. Reports evaluations per second for the
// kernel set of this build (eval-kernels-bench compares the sets one by one).
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/zobrist.h"
#include "eval/nets/chess_net.h"
#include "eval/nets/kernels.h"
#include "eval/nets/net_registry.h"
#include "eval/nets/pawn_structure_net.h"

namespace {

// Deepest ply the walk can reach: accumulators has one row for each ply from 0 to MaxDepth, so a
// case depth above it would index past the array.
constexpr int MaxDepth = 8;

// Walks the legal-move tree depth-first and scores every node, interior ones included, so
// evaluations is larger than the perft leaf count at the same depth.
struct TreeBench {
    const ChessBaseNet& net;
    const PawnStructureNet& pawnNet;
    PawnNetCache cache;
    // Row ply holds the accumulator of the position at that ply. A child's row is copied from its
    // parent's and then updated, so row 0 must be refreshed from the root before walk starts.
    alignas(64) int16_t accumulators[MaxDepth + 1][MaxAccumulatorLength];
    long evaluations = 0;
    long long checksum = 0;

    TreeBench(const ChessBaseNet& n, const PawnStructureNet& p) : net(n), pawnNet(p) {}

    // Takes the pawn-structure outputs for pos from the cache and scores the accumulator with
    // them; the score only feeds the checksum.
    void evaluate(const Position& pos, const int16_t* accumulator) {
        const PawnNetCacheEntry& entry = probePawnNetCache(cache, pawnNet, pos);
        checksum += net.evaluateWithPawnStructure(accumulator, entry.outputs);
        evaluations++;
    }

    void walk(const Position& pos, int ply, int depth) {
        evaluate(pos, accumulators[ply]);
        if (depth == 0) return;
        MoveList list;
        generateLegalMoves(pos, list);
        for (int k = 0; k < list.count; k++) {
            // Each move is made on a copy, so pos and accumulators[ply] stay intact for the next
            // sibling move.
            Position next = pos;
            makeMove(next, list.moves[k]);
            std::copy(accumulators[ply], accumulators[ply] + MaxAccumulatorLength, accumulators[ply + 1]);
            net.updateAccumulator(list.moves[k], pos, accumulators[ply + 1], next);
            walk(next, ply + 1, depth - 1);
        }
    }
};

// Fills every layer with uniform random weights in [-range, range], with range 300 for input-major
// layers and 40 for the others; range 40, for example, gives 81 possible values. The biases are
// then rebuilt from these weights.
void randomizeWeights(LayerStack& stack, uint64_t seed) {
    std::mt19937_64 random(seed);
    for (uint32_t k = 0; k < stack.layerCount; k++) {
        const NetLayer& layer = stack.layers[k];
        int range = layer.inputMajor ? 300 : 40;
        for (uint32_t i = 0; i < layer.blockSize(); i++)
            stack.weights[layer.weightOffset + i] = int16_t(int(random() % uint64_t(2 * range + 1)) - range);
    }
    updateLayerBiases(stack);
}

}  // namespace

int main() {
    initZobristKeys();
    initBoardTables();
    buildNeuralNets();
    const ChessBaseNet& general = *positionNets[GeneralNetIndex];
    const PawnStructureNet& pawnNet = *registeredPawnNet();
    // The weights are randomized after the nets are built, with the fixed seeds 1 and 2, so every
    // run scores with the same nets.
    randomizeWeights(positionNets[GeneralNetIndex]->layers, 1);
    randomizeWeights(pawnStructureNets[0]->layers, 2);

    struct Case {
        const char* name;
        const char* fen;
        int depth;
    } cases[] = {
        {"startpos", StartFen, 5},
        {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4},
        {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4},
    };
    std::printf("kernels: %s\n", kernels::ActiveKernelName);
    for (const Case& c : cases) {
        CastlingInfo castling{};
        Position root{};
        if (!parseFen(root, c.fen, castling)) return 1;
        // Each case gets a new bench, so the counters and checksum start at zero and the cache is
        // a new one.
        auto bench = std::make_unique<TreeBench>(general, pawnNet);
        general.refreshAccumulator(root, bench->accumulators[0]);
        auto start = std::chrono::steady_clock::now();
        bench->walk(root, 0, c.depth);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s depth %d: %ld evaluations in %.3f s, %.2f M evaluations/s (checksum %lld)\n", c.name,
                    c.depth, bench->evaluations, seconds, double(bench->evaluations) / seconds / 1e6, bench->checksum);
    }
    return 0;
}
