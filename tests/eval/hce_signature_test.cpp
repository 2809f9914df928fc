// The evaluation of every position of the sample games, without networks,
// summed and hashed into a signature that is pinned: any change of a
// hand-crafted term, of the parameters or of the positions' material and
// piece-square sums shows here.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "chess/game_positions.h"
#include "eval/eval_params.h"
#include "eval/evaluate.h"
#include "eval/nets/net_registry.h"

namespace {

// Update these deliberately, in the commit that changes the evaluation, with
// the figures this test prints when it fails; the commit message says why the
// scores changed. They are the scores with every network unloaded and no
// contempt, over the positions of both sample files in file order.
constexpr size_t PinnedPositions = 21089;
constexpr int64_t PinnedScoreSum = -687733;
constexpr uint64_t PinnedScoreHash = 0x636b81a91fd5c766;

struct Signature {
    size_t positions = 0;
    size_t handCrafted = 0;
    int64_t sum = 0;
    uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a over the scores in order

    void add(int score) {
        positions++;
        sum += score;
        uint32_t bits = uint32_t(score);
        for (int i = 0; i < 4; i++) {
            hash ^= (bits >> (8 * i)) & 0xFF;
            hash *= 0x100000001b3ULL;
        }
    }
};

TEST(EvaluationSignature, SampleGamesScoreAsPinned) {
    initChessOnce();
    initEvalParams();
    buildNeuralNets();
    for (ChessBaseNet* net : positionNets) ASSERT_FALSE(net->loaded) << net->name << ": the signature is the hand-crafted one";
    const GamePositions& games = sampleGamePositions();
    auto ctx = std::make_unique<EvalContext>();
    Signature s;
    for (Position pos : games.positions) {
        recomputeState(pos);  // the piece-square sums of the filled table
        s.add(evaluate(pos, *ctx));
        s.handCrafted += ctx->lastPath == EvalPath::HandCrafted;
    }
    // Most positions take the hand-crafted path; the rest are the pawnless and
    // bitbase endings of the games.
    EXPECT_GT(s.handCrafted, s.positions * 9 / 10);
    char figures[160];
    std::snprintf(figures, sizeof figures, "positions %zu, sum %" PRId64 ", hash 0x%016" PRIx64, s.positions, s.sum,
                  s.hash);
    ASSERT_EQ(s.positions, PinnedPositions) << "the sample games read differently: " << figures;
    EXPECT_EQ(s.sum, PinnedScoreSum) << figures;
    EXPECT_EQ(s.hash, PinnedScoreHash) << figures;
}

}  // namespace
