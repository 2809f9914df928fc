// Network kernels: the scalar reference against an independent wide-integer
// model, and every vector set against the scalar reference, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "eval/nets/kernels.h"
#include "eval/nets/kernel_sets.h"
#include "tests/eval/net_test_helpers.h"

namespace {

// The scalar set is the reference: the model below checks it, and every vector set must then equal
// it bit for bit.
const KernelSet& Scalar = ScalarKernels;

std::vector<KernelSet> vectorSets() { return vectorKernelSets(); }

// --- Independent model: exact sums in 64 bits, reduced explicitly. ---

int16_t low16(int64_t v) {
    // C++ % keeps the sign of v, so adding 65536 and taking % again lands in 0..65535; the upper
    // half then maps to negatives, giving a two's-complement wrap, e.g. 40000 becomes -25536.
    int64_t m = ((v % 65536) + 65536) % 65536;
    return int16_t(m >= 32768 ? m - 65536 : m);
}

// Same wrap at 32 bits, used to model an int32 sum that overflows.
int32_t low32(int64_t v) {
    int64_t m = ((v % 4294967296LL) + 4294967296LL) % 4294967296LL;
    return int32_t(m >= 2147483648LL ? m - 4294967296LL : m);
}

// Floor division by 256, the effect of an arithmetic shift right by 8; plain / truncates toward
// zero, so negatives round away instead: -1 gives -((1 + 255) / 256) = -1, and -257 gives -((257 +
// 255) / 256) = -2.
int64_t floorDiv256(int64_t v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }

// Reference value of output o. The products are summed exactly in 64 bits, with negative inputs
// counted as 0 for an accumulator layer. The sum is wrapped to 32 bits, the bias is added scaled
// by 256 and the total wrapped again, then floor-divided by 256. A dense single linear output
// keeps only its low 16 bits. Every other output saturates to int16, and a non-linear dense layer
// also drops negatives to 0.
int16_t modelOutput(const NetLayer& layer, uint32_t o, const int16_t* in, bool accumulatorLayer) {
    int64_t sum = 0;
    for (uint32_t i = 0; i < layer.inputs; i++) {
        int64_t x = accumulatorLayer && in[i] < 0 ? 0 : in[i];
        sum += x * layer.denseRow(o)[i];
    }
    // Trace of "bias wraps the sum": 2 x 32767^2 = 2147352578 fits, adding 32767 x 256 exceeds
    // 2^31 - 1 and wraps to -2139226366; the floor division gives -8356353, which saturates to
    // -32768 or, kept as low 16 bits, is 32255.
    int32_t s = low32(int64_t(low32(sum)) + int64_t(layer.biasRow()[o]) * 256);
    int64_t v = floorDiv256(s);
    if (!accumulatorLayer && layer.linear && layer.outputs == 1) return low16(v);
    int64_t clamped = v < -32768 ? -32768 : v > 32767 ? 32767 : v;
    // Accumulator-layer outputs are never rectified, whatever the layer's linear flag.
    if (!accumulatorLayer && !layer.linear && clamped < 0) clamped = 0;
    return int16_t(clamped);
}

std::vector<int16_t> randomValues(TestRandom& random, size_t n, int limit, uint32_t extremesOneIn) {
    std::vector<int16_t> values(n);
    for (int16_t& v : values) v = random.withExtremes(limit, extremesOneIn);
    return values;
}

// --- Dense layers ---

struct DenseCase {
    TestLayerShape shape;
    int limit;  // magnitude of ordinary weights and inputs
};

// Every dense shape of the nets, plus odd sizes that reach the kernels' tails.
const DenseCase DenseCases[] = {
    {{320, 16, true, false}, 32767}, {{256, 16, false, false}, 32767}, {{320, 16, false, false}, 200},
    {{32, 16, false, false}, 32767}, {{16, 16, false, false}, 32767}, {{16, 1, true, false}, 32767},
    {{32, 16, true, false}, 300},    {{16, 1, true, false}, 150},     {{33, 9, false, false}, 32767},
    {{17, 3, true, false}, 32767},   {{7, 24, false, false}, 32767},  {{48, 1, false, false}, 32767},
};

// For each shape, 40 rounds of fresh weights and inputs; both forward kinds are checked against
// the model, first for the scalar set and then for each vector set, stopping at the first
// mismatch.
TEST(NetKernels, DenseLayersMatchModelAndAgreeAcrossSets) {
    TestRandom random(0x5EED0001);
    for (const DenseCase& c : DenseCases) {
        LayerStack stack;
        ASSERT_TRUE(buildTestStack(stack, {c.shape}));
        const NetLayer& layer = stack.layers[0];
        for (int round = 0; round < 40; round++) {
            fillRandomWeights(stack, random.next(), c.limit, round % 2 ? 8 : 0);
            std::vector<int16_t> in = randomValues(random, layer.inputs, c.limit, round % 2 ? 8 : 1000000);
            for (bool accumulatorLayer : {false, true}) {
                std::vector<int16_t> expected(layer.outputs), got(layer.outputs);
                for (uint32_t o = 0; o < layer.outputs; o++) expected[o] = modelOutput(layer, o, in.data(), accumulatorLayer);
                auto run = [&](const KernelSet& set) {
                    // The 0x5555 fill makes an output a kernel leaves unwritten show up as a
                    // mismatch, instead of a value left over from the set run before it.
                    std::fill(got.begin(), got.end(), int16_t(0x5555));
                    (accumulatorLayer ? set.accumulatorLayerForward : set.denseLayerForward)(layer, in.data(), got.data());
                    return got;
                };
                std::string where = std::to_string(c.shape.inputs) + "x" + std::to_string(c.shape.outputs) +
                                    (accumulatorLayer ? " accumulator" : " dense") + " round " + std::to_string(round);
                // Checking the scalar set first means that a disagreement with the model is
                // reported against the reference before any vector set is tried.
                ASSERT_EQ(run(Scalar), expected) << "scalar " << where;
                for (const KernelSet& set : vectorSets()) ASSERT_EQ(run(set), expected) << set.name << " " << where;
            }
        }
    }
}

// One layer of 16 outputs (and one of a single linear output) whose row o holds
// the given weights in its first inputs, all else zero; inputs likewise.
struct EdgeCase {
    const char* what;
    std::vector<int16_t> inputs;
    std::vector<int16_t> weights;
    // Raw bias; the model and kernels apply it scaled by 256, so it adds whole units after the
    // shift.
    int16_t bias;
    bool linear;
    int16_t expected16;        // output of the 16-output layer (dense)
    int16_t expectedSingle;    // output of a single-output layer with the same flags
};

// Trace of "low bits 65535": 2 x 32767 x 256 = 16776704, and the bias adds 256, so the shifted
// value is 65535. A 16-output layer saturates it to 32767, while a single linear output wraps it
// to -1.
const EdgeCase EdgeCases[] = {
    // Two products of -32768 x -32768 sum to 2^31, which wraps to -2^31.
    {"madd wrap", {-32768, -32768}, {-32768, -32768}, 0, true, -32768, 0},
    {"madd wrap relu", {-32768, -32768}, {-32768, -32768}, 0, false, 0, 0},
    // A shifted sum of 40000 is clamped to 32767, but a single linear output keeps its low 16 bits.
    {"clamp high", {20000, 20000}, {256, 256}, 0, true, 32767, int16_t(40000 - 65536)},
    {"low bits 65535", {32767, 32767}, {256, 256}, 1, true, 32767, -1},
    {"clamp low", {-20000, -20000}, {256, 256}, 0, true, -32768, int16_t(-40000 + 65536)},
    {"clamp low relu", {-20000, -20000}, {256, 256}, 0, false, 0, 0},
    // The shift is a floor division: -1 stays -1, -256 gives -1, -257 gives -2.
    {"floor -1", {-1}, {1}, 0, true, -1, -1},
    {"floor -257", {-257}, {1}, 0, true, -2, -2},
    // 2 x 32767^2 fits in int32, the bias (32767 x 256) pushes it over and it wraps.
    {"bias wraps the sum", {32767, 32767}, {32767, 32767}, 32767, true, -32768, 32255},
};

TEST(NetKernels, DenseEdgeValues) {
    for (const EdgeCase& c : EdgeCases) {
        for (uint32_t outputs : {16u, 1u}) {
            LayerStack stack;
            ASSERT_TRUE(buildTestStack(stack, {{32, outputs, c.linear, false}}));
            NetLayer& layer = stack.layers[0];
            // Weight rows are 32 inputs wide, so row o starts at o x 32. The biases sit at
            // biasOffset in the same array and are addressed relative to the weight block. Both
            // are written before updateLayerBiases is called.
            int16_t* block = layer.weights + layer.weightOffset;
            for (uint32_t o = 0; o < outputs; o++) {
                for (size_t i = 0; i < c.weights.size(); i++) block[o * 32 + i] = c.weights[i];
                block[layer.biasOffset - layer.weightOffset + o] = c.bias;
            }
            updateLayerBiases(layer);
            std::vector<int16_t> in(32, 0);
            std::copy(c.inputs.begin(), c.inputs.end(), in.begin());
            int16_t expected = outputs == 16 ? c.expected16 : c.expectedSingle;
            std::vector<KernelSet> sets = vectorSets();
            // Putting the scalar set at the front lets one loop check the reference and the vector
            // sets alike against the hand-worked value.
            sets.insert(sets.begin(), Scalar);
            for (const KernelSet& set : sets) {
                std::vector<int16_t> out(outputs, 0x5555);
                set.denseLayerForward(layer, in.data(), out.data());
                for (uint32_t o = 0; o < outputs; o++)
                    EXPECT_EQ(out[o], expected) << set.name << " " << c.what << " outputs " << outputs << " o " << o;
            }
        }
    }
}

// Trace for o = 3: input 0 is -5000, rectified to 0, and input 1 gives 10 x -768 = -7680, which
// shifts to -30. The result is negative even though the layer is non-linear, so outputs are not
// rectified.
TEST(NetKernels, AccumulatorLayerRectifiesInputsButNotOutputs) {
    LayerStack stack;
    ASSERT_TRUE(buildTestStack(stack, {{32, 16, false, false}}));
    NetLayer& layer = stack.layers[0];
    int16_t* block = layer.weights + layer.weightOffset;
    // Output o: weight 256 from input 0 (value -5000: contributes 0) and -256 x o from input 1 (value 10).
    for (uint32_t o = 0; o < 16; o++) {
        block[o * 32 + 0] = 256;
        block[o * 32 + 1] = int16_t(-256 * int(o));
    }
    updateLayerBiases(layer);
    std::vector<int16_t> acc(32, 0);
    acc[0] = -5000;
    acc[1] = 10;
    std::vector<KernelSet> sets = vectorSets();
    sets.insert(sets.begin(), Scalar);
    for (const KernelSet& set : sets) {
        std::vector<int16_t> out(16);
        set.accumulatorLayerForward(layer, acc.data(), out.data());
        for (int o = 0; o < 16; o++) EXPECT_EQ(out[o], -10 * o) << set.name << " o " << o;
    }
}

// --- Feature rows ---

TEST(NetKernels, FeatureRowsWrapAtSixteenBitsInEverySet) {
    LayerStack stack;
    ASSERT_TRUE(buildTestStack(stack, {{4, 640, false, true}}));
    NetLayer& layer = stack.layers[0];
    int16_t* block = layer.weights + layer.weightOffset;
    for (uint32_t j = 0; j < 640; j++) {
        block[0 * 640 + j] = 30000;
        block[1 * 640 + j] = 30000;
        block[layer.biasOffset - layer.weightOffset + j] = 32767;
    }
    std::vector<KernelSet> sets = vectorSets();
    sets.insert(sets.begin(), Scalar);
    for (const KernelSet& set : sets) {
        std::vector<int16_t> acc(640, 0);
        const uint32_t list[2] = {0, 1};
        // The three ranges together cover lanes 0 to 639. Each call fills only its own range, so
        // all three must run before the accumulator is complete.
        for (LaneRange r : {LaneRange::Lanes0To255, LaneRange::Lanes256To511, LaneRange::Lanes512To639})
            set.sumFeatureRows(list, 2, layer, acc.data(), r);
        // 32767 + 60000 = 92767, stored modulo 65536 as 27231.
        for (uint32_t j = 0; j < 640; j++) ASSERT_EQ(acc[j], 27231) << set.name << " lane " << j;
        // Subtracting and then re-adding row 1 must restore 27231, so the wrap has to be the same
        // in both directions in every set.
        set.subtractFeatureRow(layer, 1, acc.data());
        for (uint32_t j = 0; j < 640; j++) ASSERT_EQ(acc[j], -2769) << set.name << " lane " << j;  // 62767 - 65536
        set.addFeatureRow(layer, 1, acc.data());
        for (uint32_t j = 0; j < 640; j++) ASSERT_EQ(acc[j], 27231) << set.name << " lane " << j;
    }
}

// Reduces each exact lane sum to the int16 that the kernels store. Adding modulo 2^16 is
// order-free, so a single wrap at the end equals the kernels' wrap at every step.
std::vector<int16_t> wrapped(const std::vector<int64_t>& sums) {
    std::vector<int16_t> out;
    for (int64_t s : sums) out.push_back(low16(s));
    return out;
}

// A two-halved accumulator (as in the two-sided nets, or a plain 640-wide one
// with its second half unused): refresh of both halves, then incremental steps.
TEST(NetKernels, FeatureRowKernelsMatchModelAndAgreeAcrossSets) {
    TestRandom random(0x5EED0002);
    struct Width {
        uint32_t outputs;
        std::vector<LaneRange> ranges;  // together they cover the width
    };
    const Width widths[] = {
        {640, {LaneRange::Lanes0To255, LaneRange::Lanes256To511, LaneRange::Lanes512To639}},
        {320, {LaneRange::Lanes0To255, LaneRange::Lanes256To319}},
        {256, {LaneRange::Lanes0To255}},
    };
    // Feature indices are drawn below this count, so any row of the layer can be chosen.
    const uint32_t inputs = 705;
    for (const Width& w : widths) {
        LayerStack stack;
        ASSERT_TRUE(buildTestStack(stack, {{inputs, w.outputs, false, true}}));
        const NetLayer& layer = stack.layers[0];
        const uint32_t n = w.outputs;
        for (int round = 0; round < 20; round++) {
            fillRandomWeights(stack, random.next(), 32767, 4);
            std::vector<uint32_t> lists[2];
            for (auto& list : lists)
                for (uint32_t k = 0, count = random.below(49); k < count; k++) list.push_back(random.below(inputs));
            const uint32_t removed1 = random.below(inputs), removed2 = random.below(inputs), added = random.below(inputs);
            const uint16_t pairIn[2] = {uint16_t(random.below(inputs)), uint16_t(random.below(inputs))};
            const uint16_t pairOut[2] = {uint16_t(random.below(inputs)), uint16_t(random.below(inputs))};

            // The model starts each half from the bias, adds its listed rows and its own member of
            // each pair (pairIn added, pairOut subtracted). Only half 0 gets the single-row steps,
            // since addFeatureRow and subtractFeatureRow are given the start of the accumulator.
            std::vector<int64_t> model(2 * n);
            for (uint32_t h = 0; h < 2; h++)
                for (uint32_t j = 0; j < n; j++) {
                    int64_t& s = model[h * n + j];
                    s = layer.biasRow()[j];
                    for (uint32_t index : lists[h]) s += layer.featureRow(index)[j];
                    s += layer.featureRow(pairIn[h])[j] - layer.featureRow(pairOut[h])[j];
                    if (h == 0) s += layer.featureRow(added)[j] - layer.featureRow(removed1)[j] - layer.featureRow(removed2)[j];
                }

            auto run = [&](const KernelSet& set) {
                // The 0x3333 fill checks that sumFeatureRows overwrites its lanes from the bias
                // rather than adding to what was there.
                std::vector<int16_t> acc(2 * n, 0x3333);
                for (uint32_t h = 0; h < 2; h++)
                    for (LaneRange r : w.ranges)
                        set.sumFeatureRows(lists[h].data(), uint32_t(lists[h].size()), layer, acc.data() + h * n, r);
                set.subtractFeatureRow(layer, removed1, acc.data());
                // Pair element 0 updates lanes 0 to n - 1 and element 1 updates lanes n to 2n - 1,
                // so the stride n must equal the half width.
                set.addFeaturePair(layer, pairIn, acc.data(), n);
                set.subtractFeatureRow(layer, removed2, acc.data());
                set.subtractFeaturePair(layer, pairOut, acc.data(), n);
                set.addFeatureRow(layer, added, acc.data());
                return acc;
            };
            std::vector<int16_t> expected = wrapped(model);
            ASSERT_EQ(run(Scalar), expected) << "scalar width " << n << " round " << round;
            for (const KernelSet& set : vectorSets())
                ASSERT_EQ(run(set), expected) << set.name << " width " << n << " round " << round;
        }
    }
}

// Rows 1 and 2 hold j and -3j and row 0 stays zero. Adding the pair to a field of 7s must put row
// 1 in the first 256 lanes and row 2 in the second 256, and subtracting it must restore every lane
// to 7.
TEST(NetKernels, FeaturePairGoesToBothHalves) {
    LayerStack stack;
    ASSERT_TRUE(buildTestStack(stack, {{3, 256, false, true}}));
    NetLayer& layer = stack.layers[0];
    int16_t* block = layer.weights + layer.weightOffset;
    for (uint32_t j = 0; j < 256; j++) {
        block[1 * 256 + j] = int16_t(j);
        block[2 * 256 + j] = int16_t(-3 * int(j));
    }
    const uint16_t pair[2] = {1, 2};
    std::vector<KernelSet> sets = vectorSets();
    sets.insert(sets.begin(), Scalar);
    for (const KernelSet& set : sets) {
        std::vector<int16_t> acc(512, 7);
        set.addFeaturePair(layer, pair, acc.data(), 256);
        for (uint32_t j = 0; j < 256; j++) {
            ASSERT_EQ(acc[j], 7 + int(j)) << set.name;
            ASSERT_EQ(acc[256 + j], 7 - 3 * int(j)) << set.name;
        }
        set.subtractFeaturePair(layer, pair, acc.data(), 256);
        for (int16_t v : acc) ASSERT_EQ(v, 7) << set.name;
    }
}

}  // namespace
