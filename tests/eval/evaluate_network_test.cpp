// The network path of the evaluation entry, on weights whose scores follow by
// hand: a weights file in which every weight is zero except each net's output
// bias, so that a net answers its bias for every position. What the entry adds
// to that (the net's output scale, the material term, the sign for the side to
// move, the rounding) shows on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "eval/eval_params.h"
#include "eval/evaluate.h"
#include "eval/nets/weights_file.h"
#include "net_test_support.h"

namespace {

constexpr int16_t GeneralBias = 1001;  // x 20 / 32 = 625.6, truncated to 625
constexpr int16_t RookEndgameBias = -100;  // x 21 / 32 = -65.6, truncated toward zero to -65

// Every weight of every net zero; each net's output biases set to its own value,
// so that a position given to the wrong net scores differently.
void setOutputBiasesOnly() {
    std::vector<NeuralNetBase*> nets = allRegisteredNets();
    for (size_t i = 0; i < nets.size(); i++) {
        LayerStack& stack = nets[i]->layers;
        for (uint32_t k = 0; k < stack.layerCount; k++) {
            NetLayer& layer = stack.layers[k];
            std::fill(layer.weights + layer.weightOffset, layer.weights + layer.weightOffset + layer.blockSize(), 0);
        }
        const auto& net = *static_cast<const ChessBaseNet*>(nets[i]);
        int16_t bias = net.name == "General" ? GeneralBias : net.name == "RookEndgame" ? RookEndgameBias : int16_t(300 + 8 * i);
        NetLayer& output = stack.layers[stack.layerCount - 1];
        std::fill(output.weights + output.biasOffset, output.weights + output.biasOffset + output.outputs, bias);
        updateLayerBiases(stack);
    }
}

void zeroAllWeights() {
    for (NeuralNetBase* net : allRegisteredNets()) {
        LayerStack& stack = net->layers;
        for (uint32_t k = 0; k < stack.layerCount; k++) {
            NetLayer& layer = stack.layers[k];
            std::fill(layer.weights + layer.weightOffset, layer.weights + layer.weightOffset + layer.blockSize(), 0);
        }
        updateLayerBiases(stack);
    }
}

struct Case {
    const char* fen;
    EvalPath path;
    int score;
    const char* why;
};

// v = bias x scale / 32 (toward zero) from White's view; plus the material
// difference / 20 when it exceeds a pawn; negated with Black to move; then
// rounded to a multiple of 4. No contempt.
const Case Cases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", EvalPath::Network, 624, "general net: 625"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", EvalPath::Network, -624, "Black to move: -625"},
    {"r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", EvalPath::Network, 640,
     "White a knight up: 625 + 328 / 20 = 641"},
    {"r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", EvalPath::Network, -640, "the same, Black to move"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1", EvalPath::Network, 608,
     "Black a knight up: 625 - 16 = 609"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKBNR b KQkq - 0 1", EvalPath::Network, -608, "the same, Black to move"},
    {"rnbqkbnr/pppppppp/8/8/8/8/1PPPPPPP/RNBQKBNR w KQkq - 0 1", EvalPath::Network, 624,
     "a pawn's difference adds nothing"},
    {"4k3/pp1r4/8/8/8/8/PPPR4/4K3 w - - 0 1", EvalPath::Network, -64, "rook endgame net: -65, a pawn up"},
    {"4k3/pp1r4/8/8/8/8/PPPR4/4K3 b - - 0 1", EvalPath::Network, 64, "the same, Black to move"},
    {"4k3/p2r4/8/8/8/8/PPPR4/4K3 w - - 0 1", EvalPath::Network, -56, "two pawns up: -65 + 192 / 20 = -56"},
    {"4k3/p2r4/8/8/8/8/PPPR4/4K3 b - - 0 1", EvalPath::Network, 56, "the same, Black to move"},
};

TEST(EvaluateNetworkPath, ScoresFollowFromTheOutputBiases) {
    SavedNetState restore;
    initEvalParams();
    // The weights reach the nets through a weights file, as at start-up.
    setOutputBiasesOnly();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("OutputBiases" + std::to_string(::getpid()) + ".nwt")).string();
    ASSERT_TRUE(saveWeightsFile(path, allRegisteredNets()));
    zeroAllWeights();
    setAllLoaded(false);
    ASSERT_EQ(loadWeightsFile(path), 14);
    std::filesystem::remove(path);

    for (const Case& c : Cases) {
        auto ctx = std::make_unique<EvalContext>();
        Position pos = positionFromFen(c.fen);
        EXPECT_EQ(evaluate(pos, *ctx), c.score) << c.why;
        EXPECT_EQ(ctx->lastPath, c.path) << c.why;
    }

    // A material difference at the general net's limit (a rook) goes to the
    // hand-crafted terms instead.
    auto ctx = std::make_unique<EvalContext>();
    Position rookUp = positionFromFen("1nbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQk - 0 1");
    evaluate(rookUp, *ctx);
    EXPECT_EQ(ctx->lastPath, EvalPath::HandCrafted);
}

}  // namespace
