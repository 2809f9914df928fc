// Hand-crafted evaluation speed: every position of the sample games scored in
// turn, reported as evaluations per second.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "chess/zobrist.h"
#include "eval/eval_params.h"
#include "eval/evaluate.h"
#include "eval/nets/net_registry.h"
#include "tools/game_positions.h"

// Scores every position of the two sample PGN files with the evaluator, repeating whole passes
// over the list until at least two seconds of wall time have passed, then prints the rate. The
// games directory comes from the first argument or defaults to the test data, and an empty
// position list exits with status 1 before any timing.
int main(int argc, char** argv) {
    std::string games = argc > 1 ? argv[1] : VELKIN_TESTDATA "/games";
    initZobristKeys();
    initBoardTables();
    initEvalParams();
    buildNeuralNets();  // no weights: every position takes the hand-crafted path
    GamePositions sample;
    appendPositionsOfFile(sample, games + "/sf-eth.pgn");
    appendPositionsOfFile(sample, games + "/sf-eth-frc.pgn");
    std::vector<Position>& positions = sample.positions;
    if (positions.empty()) {
        std::printf("no positions found under %s\n", games.c_str());
        return 1;
    }
    auto ctx = std::make_unique<EvalContext>();
    long long checksum = 0, evaluations = 0;
    auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    // The loop runs at least one full pass even when a pass takes over two seconds, so evaluations
    // is always a whole multiple of the position count.
    do {
        for (Position& pos : positions) checksum += evaluate(pos, *ctx);
        evaluations += (long long)positions.size();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < 2.0);
    std::printf("hand-crafted evaluation: %zu positions, %lld evaluations in %.2f s, %.2f M evals/s (checksum %lld)\n",
                positions.size(), evaluations, seconds, double(evaluations) / seconds / 1e6, checksum);
    return 0;
}
