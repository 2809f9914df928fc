// Layer stack layout, the generic forward chain and the text summary of a net.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "tests/chess/test_setup.h"
#include "tests/eval/net_test_helpers.h"

namespace {

// The five general-net layers pack back to back: 705 x 640 = 451200 weights, then 640 biases
// ending at 451840, where layer 1 starts. Each 320 x 16 layer takes 5136 values, the 32 x 16 layer
// 528 and the output layer 17, so the last block ends at 462657. Output offsets advance by output
// counts: 640, then 16 per layer.
TEST(NetLayerStack, GeneralNetLayout) {
    LayerStack stack;
    ASSERT_TRUE(buildTestStack(stack, generalNetShape()));
    EXPECT_EQ(stack.totalWeights, 462657u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stack.weights) % 64, 0u);
    struct Expected {
        uint32_t weightOffset, biasOffset, outputOffset;
    } expected[] = {{0, 451200, 0}, {451840, 456960, 640}, {456976, 462096, 656}, {462112, 462624, 672}, {462640, 462656, 688}};
    for (uint32_t k = 0; k < 5; k++) {
        EXPECT_EQ(stack.layers[k].weightOffset, expected[k].weightOffset) << k;
        EXPECT_EQ(stack.layers[k].biasOffset, expected[k].biasOffset) << k;
        EXPECT_EQ(stack.specs[k].outputOffset, expected[k].outputOffset) << k;
        // Every layer points into the one shared block instead of owning its own.
        EXPECT_EQ(stack.layers[k].weights, stack.weights);
    }
    // The block is zero after allocation, the spare values at the end included.
    for (uint32_t i = 0; i < stack.totalWeights + 5 * 31; i++) ASSERT_EQ(stack.weights[i], 0) << i;
}

TEST(NetLayerStack, LayersStartOnSixteenValueBoundaries) {
    LayerStack stack;
    // 3 x 5 + 5 = 20 values: the next layer starts at 32, not 20.
    ASSERT_TRUE(buildTestStack(stack, {{3, 5, false, true}, {5, 1, true, false}, {7, 3, false, false}}));
    EXPECT_EQ(stack.layers[1].weightOffset, 32u);
    EXPECT_EQ(stack.layers[2].weightOffset, 48u);  // 32 + 6 rounded up
    // totalWeights sums the unpadded blocks (20 + 6 + 24 = 50); it is not the end of the last
    // block, which lies at 48 + 24 = 72.
    EXPECT_EQ(stack.totalWeights, 20u + 6u + 24u);
    EXPECT_EQ(stack.specs[1].outputOffset, 16u);  // layer 0's 5 outputs rounded up
    // Layer 1's single output takes 16 + 1 = 17 values, rounded up to 32.
    EXPECT_EQ(stack.specs[2].outputOffset, 32u);
}

// A layer with more than 640 outputs, or with zero inputs or outputs, is refused, and the failed
// build leaves no layer declared and no block allocated.
TEST(NetLayerStack, RefusesShapesBeyondTheLimits) {
    struct Case {
        const char* what;
        std::vector<TestLayerShape> shape;
    } cases[] = {
        {"641 outputs", {{10, 641, false, true}}},
        {"no outputs", {{10, 0, false, true}}},
        {"no inputs", {{0, 16, false, true}}},
    };
    for (const Case& c : cases) {
        LayerStack stack;
        EXPECT_FALSE(buildTestStack(stack, c.shape)) << c.what;
        EXPECT_EQ(stack.layerCount, 0u) << c.what;
        EXPECT_EQ(stack.weights, nullptr) << c.what;
    }
    LayerStack stack;
    // A stack holds at most six layers: the seventh declaration fails and the count stays at six.
    for (int k = 0; k < 6; k++) EXPECT_TRUE(declareLayer(stack, 16, 16, false, false));
    EXPECT_FALSE(declareLayer(stack, 16, 16, false, false));
    EXPECT_EQ(stack.layerCount, 6u);
}

// The chain of a symmetric-net shape against the kernels run by hand.
TEST(NetLayerStack, ForwardLayersRunsTheChain) {
    StackNet chain({{64, 32, false, true}, {32, 16, false, false}, {16, 16, false, false}, {16, 1, true, false}});
    chain.setupTopology();
    TestRandom random(0x5EED0003);
    // Each of twenty rounds draws fresh weights, about one in 50 of them an int16 extreme, to
    // reach the wrap-around cases of the kernels.
    for (int round = 0; round < 20; round++) {
        fillRandomWeights(chain.layers, random.next(), 3000, 50);
        alignas(32) int16_t acc[32];
        for (int16_t& v : acc) v = random.inRange(20000);
        int16_t rectified[32], a[16], b[16], c[1];
        // Reference rectifier: negatives become zero and positives pass unchanged. Layer 0 is the
        // accumulator itself, so the hand-run kernels start at layer 1.
        for (int j = 0; j < 32; j++) rectified[j] = acc[j] < 0 ? 0 : acc[j];
        kernels::scalar::denseLayerForward(chain.layers.layers[1], rectified, a);
        kernels::scalar::denseLayerForward(chain.layers.layers[2], a, b);
        kernels::scalar::denseLayerForward(chain.layers.layers[3], b, c);
        alignas(32) int16_t before[32];
        std::memcpy(before, acc, sizeof acc);
        // evaluateAccumulator must match the hand-run chain and leave acc intact. Only then is
        // forwardLayers, which rectifies acc in place, run on the same values.
        EXPECT_EQ(chain.evaluateAccumulator(acc), int32_t(c[0]));
        EXPECT_EQ(std::memcmp(before, acc, sizeof acc), 0) << "the caller's accumulator must not change";
        EXPECT_EQ(chain.forwardLayers(acc), int32_t(c[0]));
        EXPECT_EQ(std::memcmp(rectified, acc, sizeof acc), 0) << "forwardLayers rectifies in place";
    }
}

TEST(NetLayerStack, LinearFeatureLayerIsNotRectified) {
    StackNet net({{4, 16, true, true}, {16, 1, true, false}});
    net.setupTopology();
    NetLayer& out = net.layers.layers[1];
    out.weights[out.weightOffset + 0] = 256;  // output = activation 0
    // Only acc[0] is nonzero, and every other weight and the output bias are still zero from
    // allocation, so the output is just activation 0. A rectified feature layer would have turned
    // -77 into 0.
    alignas(32) int16_t acc[16] = {-77};
    EXPECT_EQ(net.forwardLayers(acc), -77);
    // The linear feature layer leaves the negative value in place instead of clearing it.
    EXPECT_EQ(acc[0], -77);
}

TEST(NetLayerStack, EvaluatePositionUsesTheRefreshedAccumulator) {
    StackNet net({{64, 32, false, true}, {32, 16, false, false}, {16, 1, true, false}});
    net.setupTopology();
    fillRandomWeights(net.layers, 0x5EED0004, 2000);
    Position pos = positionFromFen(StartFen);
    alignas(32) int16_t acc[32];
    net.refreshAccumulator(pos, acc);
    // evaluatePosition must equal a refresh followed by evaluateAccumulator. The nonzero check
    // keeps an all-zero result from passing trivially.
    EXPECT_EQ(net.evaluatePosition(pos), net.evaluateAccumulator(acc));
    EXPECT_NE(net.evaluatePosition(pos), 0);
}

TEST(NetLayerStack, SetNameDerivesTheFileNames) {
    StackNet net({{4, 16, false, true}});
    net.setName("RookEndgame");
    EXPECT_EQ(net.name, "RookEndgame");
    EXPECT_EQ(net.weightsPath, "Training/NN/RookEndgameWeights.txt");
    EXPECT_EQ(net.pawnWeightsPath, "Training/NN/RookEndgamePawnWeights.txt");
    EXPECT_EQ(net.binaryPath, "Training/NN/RookEndgameWeights.bin");
    EXPECT_EQ(net.dataPath, "Training/NN/RookEndgameData.dat");
    EXPECT_EQ(net.labelsPath, "Training/NN/RookEndgameLabels.dat");
    EXPECT_EQ(net.structPath, "Training/NN/RookEndgameStruct.txt");
    EXPECT_EQ(net.trainCommand, "python trainNet.py RookEndgame");
    EXPECT_EQ(net.retrainCommand, "python reTrainNet.py RookEndgame");
}

TEST(NetLayerStack, AccumulatorLengthOfOneAndTwoSidedNets) {
    StackChessNet general(generalNetShape());
    // The general net reports 320 accumulator values although its feature layer has 640 outputs.
    EXPECT_EQ(general.setupTopology(), 320u);
    StackChessNet sym(symNetShape(193, 320));
    // twoSided is set before setupTopology, so the 320 hidden values per side double to 640, which
    // also lands in accumulatorLength.
    sym.twoSided = 1;
    EXPECT_EQ(sym.setupTopology(), 640u);
    EXPECT_EQ(sym.accumulatorLength, 640u);
}

TEST(NetLayerStack, DescribeEmptyNet) {
    LayerStack stack;
    std::string text;
    describeNet(stack, text);
    // An empty stack still writes the header, the shape line and the value statistics, each ended
    // by CR LF, followed by a blank line.
    EXPECT_EQ(text, "layerCount : 0  weightCount : 0  size : 0\r\n0\r\n8-bit values : 0 / 0  maxValue : 0  zeroValues : 0\r\n\r\n");
}

TEST(NetLayerStack, DescribePrintsEveryLayerInputMajor) {
    LayerStack stack;
    ASSERT_TRUE(buildTestStack(stack, {{2, 2, false, true}, {2, 1, true, false}}));
    int16_t* w = stack.weights;
    // Feature layer, input-major: input 0 -> (1, -2), input 1 -> (300, 0), biases (5, -128).
    const int16_t feature[6] = {1, -2, 300, 0, 5, -128};
    std::memcpy(w + stack.layers[0].weightOffset, feature, sizeof feature);
    // Dense layer, one row per output: output 0 <- (7, -32768), bias 127.
    const int16_t dense[3] = {7, -32768, 127};
    std::memcpy(w + stack.layers[1].weightOffset, dense, sizeof dense);
    std::string text = "before\r\n";
    // describeNet appends after the text already present.
    describeNet(stack, text);
    // Both layers print one bracketed row per input, so the dense layer's single output row (7,
    // -32768) comes out as two lines. Size is 9 values x 2 bytes, and maxValue is the largest
    // magnitude, 32768 from -32768.
    EXPECT_EQ(text,
              "before\r\n"
              "layerCount : 2  weightCount : 9  size : 18\r\n"
              "2 -> 2 -> 1\r\n"
              "8-bit values : 6 / 9  maxValue : 32768  zeroValues : 1\r\n\r\n"
              "Transform 1  ( 2 inputs 2 outputs )\r\n(weights)\r\n[1, -2]\r\n[300, 0]\r\n(biases)\r\n[5, -128]\r\n\r\n"
              "Transform 2  ( 2 inputs 1 outputs )\r\n(weights)\r\n[7]\r\n[-32768]\r\n(biases)\r\n[127]\r\n\r\n");
}

}  // namespace
