// Net registry: order and parameters, the weights file round trip, start-up
// counts from the weights file and from text weights, the start-up line, and
// evaluation of a position by a chosen net.
#include "eval/nets/net_registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "chess/program_directory.h"
#include "eval/nets/weights_file.h"
#include "net_test_support.h"

namespace {

struct RegistryRow {
    const char* name;
    int32_t maxImbalance;
    int32_t outputScale;
    int exportMirrored;
    int pawnNetIndex;
    uint32_t inputCount;
    uint32_t accumulatorLength;
};

// The largest int32 value, used in the rows as the maxImbalance of nets without a smaller limit.
constexpr int32_t None = 2147483647;

TEST(NetRegistryTest, FixedOrderNamesAndParameters) {
    // Fourteen nets in a fixed order: the thirteen position nets, then the single pawn-structure
    // net, which registeredPawnNet must return as the last entry.
    const RegistryRow rows[] = {
        {"PawnKingEndgame", None, 21, 0, 0, 193, 512},
        {"RookEndgame", None, 21, 0, 0, 321, 512},
        {"OppositeBishopEndgame", None, 21, 1, 0, 321, 512},
        {"BishopEndgame", None, 21, 0, 0, 321, 512},
        {"QueenEndgame", 932, 21, 0, 0, 321, 512},
        {"KnightEndgame", None, 21, 0, 0, 321, 512},
        {"BishopKnightEndgame", None, 21, 1, 0, 449, 512},
        {"RookBishopEndgame", None, 21, 1, 0, 449, 512},
        {"RookKnightEndgame", None, 21, 1, 0, 449, 512},
        {"QueenRookEndgame", None, 21, 1, 0, 449, 512},
        {"GeneralQueenEndgame", None, 21, 1, 0, 705, 512},
        {"GeneralEndgame", None, 21, 1, 0, 578, 640},
        {"General", 532, 20, 1, 1, 705, 320},
        {"GeneralPawn", None, 21, 0, 0, 212, 512},
    };
    ensureNetRegistry();
    std::vector<NeuralNetBase*> nets = allRegisteredNets();
    ASSERT_EQ(positionNets.size(), 13u);
    ASSERT_EQ(pawnStructureNets.size(), 1u);
    ASSERT_EQ(nets.size(), std::size(rows));
    for (size_t i = 0; i < nets.size(); i++) {
        // Every registered net is read as a ChessBaseNet to reach its parameters.
        const auto& net = *static_cast<const ChessBaseNet*>(nets[i]);
        const RegistryRow& r = rows[i];
        EXPECT_EQ(net.name, r.name) << i;
        EXPECT_EQ(net.maxImbalance, r.maxImbalance) << r.name;
        EXPECT_EQ(net.outputScale, r.outputScale) << r.name;
        EXPECT_EQ(net.exportMirrored, r.exportMirrored) << r.name;
        EXPECT_EQ(net.pawnNetIndex, r.pawnNetIndex) << r.name;
        EXPECT_EQ(net.layers.inputCount, r.inputCount) << r.name;
        EXPECT_EQ(net.accumulatorLength, r.accumulatorLength) << r.name;
        EXPECT_EQ(net.weightsPath, std::string("Training/NN/") + r.name + "Weights.txt");
    }
    EXPECT_EQ(static_cast<const ChessBaseNet*>(nets.back()), registeredPawnNet());
    // The general net's total matches the layout checked in the layer stack tests.
    EXPECT_EQ(positionNets[GeneralNetIndex]->layers.totalWeights, 462657u);
}

// For each net, each layer's weights and biases are followed by its derived bias array read as
// 16-bit halves, so the round trip also checks that loading rebuilt the biases. Padding between
// layers is left out.
std::vector<std::vector<int16_t>> weightBlocks() {
    std::vector<std::vector<int16_t>> blocks;
    for (NeuralNetBase* net : allRegisteredNets()) {
        const LayerStack& s = net->layers;
        std::vector<int16_t> block;
        for (uint32_t k = 0; k < s.layerCount; k++) {
            const NetLayer& layer = s.layers[k];
            block.insert(block.end(), s.weights + layer.weightOffset, s.weights + layer.weightOffset + layer.blockSize());
            block.insert(block.end(), reinterpret_cast<const int16_t*>(layer.bias),
                         reinterpret_cast<const int16_t*>(layer.bias + layer.outputs));
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

std::string temporaryPath(const char* name) {
    // The process id prefix keeps concurrent test runs from sharing a file.
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + name)).string();
}

TEST(NetRegistryTest, WeightsFileRoundTripOfAllFourteenNets) {
    SavedNetState restore;
    randomizeRegisteredNets(23);
    std::vector<std::vector<int16_t>> written = weightBlocks();
    std::string path = temporaryPath("RoundTrip.nwt");
    ASSERT_TRUE(saveWeightsFile(path, allRegisteredNets()));
    // Overwriting with seed 29 and clearing every flag means only a real load can restore the
    // saved blocks and set all 14 flags.
    randomizeRegisteredNets(29);
    setAllLoaded(false);
    EXPECT_EQ(loadWeightsFile(path), 14);
    EXPECT_EQ(weightBlocks(), written);
    EXPECT_EQ(countLoadedNets(), 14);
    std::filesystem::remove(path);

    // A missing file loads nothing and changes no flag.
    setAllLoaded(false);
    // Net 3 is marked loaded beforehand, so an unchanged flag shows up in the count.
    positionNets[3]->loaded = 1;
    EXPECT_EQ(loadWeightsFile(path), -1);
    EXPECT_EQ(countLoadedNets(), 1);
}

// Exactly totalWeights numbers, all multiples of 1/8 so that they quantise exactly.
void writeTextWeights(const std::string& path, const LayerStack& stack) {
    std::ofstream out(path);
    // Values cycle from -3/8 to 3/8 in steps of 1/8, fifty per line. Index 0 gives -3/8, which
    // loads as -96.
    for (uint32_t i = 0; i < stack.totalWeights; i++) out << (int(i % 7) - 3) / 8.0 << ((i % 50 == 49) ? "\n" : " ");
}

std::string captureStartupLine(int netsLoaded) {
    // The start-up line goes to standard output, so it is captured with the gtest internal
    // capture.
    testing::internal::CaptureStdout();
    printNeuralNetsLoaded(netsLoaded);
    return testing::internal::GetCapturedStdout();
}

// The start-up as it runs on the program directory, here on a private one.
TEST(NetRegistryTest, StartUpCountsNetsFromWeightsFileAndTextWeights) {
    namespace fs = std::filesystem;
    const fs::path dir = temporaryPath("StartUp");
    // Leftovers of an earlier run are removed so the first phase starts from an empty folder.
    fs::remove_all(dir);
    fs::create_directories(dir / TrainingNetFolder);
    SavedNetState restore;

    // The complete weights file and no text weights.
    randomizeRegisteredNets(31);
    ASSERT_TRUE(saveWeightsFile((dir / WeightsFileName).string(), allRegisteredNets()));
    setAllLoaded(false);
    // dev starts at -1 so the test can see it was written. It is 0 when all 14 nets came from the
    // weights file, and 3 below when three came from text weights.
    int dev = -1;
    int loaded = initNeuralNetsIn(dir.string(), &dev);
    EXPECT_EQ(loaded, 14);
    EXPECT_EQ(dev, 0);
    EXPECT_EQ(captureStartupLine(loaded), "info string 14 neural nets loaded.\n");

    // No weights file, text weights for three nets.
    fs::remove(dir / WeightsFileName);
    setAllLoaded(false);
    const char* names[] = {"PawnKingEndgame", "RookEndgame", "GeneralPawn"};
    // weightsPath is relative, so each file lands under the private directory's training folder.
    for (const char* name : names) writeTextWeights((dir / netNamed(name)->weightsPath).string(), netNamed(name)->layers);
    loaded = initNeuralNetsIn(dir.string(), &dev);
    // The directory is removed before the checks, so a failed expectation leaves no files behind.
    fs::remove_all(dir);
    EXPECT_EQ(loaded, 3);
    EXPECT_EQ(dev, 3);
    const ChessBaseNet& rook = *netNamed("RookEndgame");
    // The text-loaded net carries both flags.
    EXPECT_TRUE(rook.loaded && rook.loadedFromText);
    EXPECT_EQ(rook.layers.weights[0], -96);  // -3/8 x 256
    // A net without text weights stays unloaded.
    EXPECT_FALSE(netNamed("General")->loaded);
}

TEST(NetRegistryTest, EvaluatesAPositionWithTheChosenNet) {
    SavedNetState restore;
    randomizeRegisteredNets(37);
    PawnNetCache cache;
    Position pos = positionFromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const ChessBaseNet& general = *positionNets[GeneralNetIndex];
    // 640 values with 64-byte alignment cover the largest accumulator in the registry.
    alignas(64) int16_t acc[640];
    general.refreshAccumulator(pos, acc);
    int16_t pawnOutputs[2][PawnNetOutputs];
    // The pawn net fills two rows of outputs, which evaluateWithPawnStructure combines with the
    // accumulator. This hand-run path gives the expected value.
    registeredPawnNet()->computeOutputs(pos, pawnOutputs);
    int32_t expected = general.evaluateWithPawnStructure(acc, pawnOutputs);
    EXPECT_EQ(evaluatePositionWithNet(general, pos, cache), expected);
    EXPECT_EQ(evaluatePositionWithNet(general, pos, cache), expected);  // now from the cache
    const ChessBaseNet& endgame = *netNamed("GeneralEndgame");
    // GeneralEndgame has pawnNetIndex 0 and must evaluate exactly as its own evaluatePosition
    // does.
    EXPECT_EQ(evaluatePositionWithNet(endgame, pos, cache), endgame.evaluatePosition(pos));
    EXPECT_NE(expected, 0);
}

}  // namespace
