// Reference kernels in plain C++: the results every vector set must reproduce.
#include <cassert>

// The reference stays plain scalar code: left to the compiler's vectoriser it
// would become one more vector set, a weaker cross-check for the vector kernels.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-vectorize")
#endif

#include "eval/nets/kernel_arithmetic.h"
#include "eval/nets/kernels.h"

namespace kernels::scalar {

namespace {

// Adds the row into the accumulator lane by lane through wrapAdd16, the same helper the vector
// kernels use for the lanes left over after their last full vector.
void addRow(const int16_t* row, int16_t* acc, uint32_t n) {
    for (uint32_t j = 0; j < n; j++) acc[j] = wrapAdd16(acc[j], row[j]);
}

void subtractRow(const int16_t* row, int16_t* acc, uint32_t n) {
    for (uint32_t j = 0; j < n; j++) acc[j] = wrapSub16(acc[j], row[j]);
}

// The sum is a uint32_t, so the total wraps modulo 2^32, like the vector kernels' int32 lanes.
// With rectifyInputs, a negative input counts as 0: an input of -5 against a weight of 3 adds
// productBits(0, 3).
uint32_t dotProduct(const int16_t* in, const int16_t* row, uint32_t n, bool rectifyInputs) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; i++) {
        int16_t x = rectifyInputs && in[i] < 0 ? int16_t(0) : in[i];
        sum += productBits(x, row[i]);
    }
    return sum;
}

}  // namespace

// Only lanes [begin, end) of out are written; lanes outside the range keep their values. Those
// lanes start from the bias row, and then each listed feature row is added. With count 0 they hold
// just the bias, and a feature listed twice is added twice.
void sumFeatureRows(const uint32_t* list, uint32_t count, const NetLayer& layer, int16_t* out, LaneRange range) {
    uint32_t begin = laneRangeBegin(range), end = laneRangeEnd(range);
    assert(end <= layer.outputs);
    const int16_t* bias = layer.biasRow();
    for (uint32_t j = begin; j < end; j++) out[j] = bias[j];
    for (uint32_t k = 0; k < count; k++) addRow(layer.featureRow(list[k]) + begin, out + begin, end - begin);
}

void addFeatureRow(const NetLayer& layer, uint32_t input, int16_t* acc) {
    addRow(layer.featureRow(input), acc, layer.outputs);
}

void subtractFeatureRow(const NetLayer& layer, uint32_t input, int16_t* acc) {
    subtractRow(layer.featureRow(input), acc, layer.outputs);
}

// Row pair[0] goes into acc and row pair[1] into acc + halfOffset, each over layer.outputs lanes.
// The two halves overlap when halfOffset is less than layer.outputs.
void addFeaturePair(const NetLayer& layer, const uint16_t* pair, int16_t* acc, uint32_t halfOffset) {
    addRow(layer.featureRow(pair[0]), acc, layer.outputs);
    addRow(layer.featureRow(pair[1]), acc + halfOffset, layer.outputs);
}

void subtractFeaturePair(const NetLayer& layer, const uint16_t* pair, int16_t* acc, uint32_t halfOffset) {
    subtractRow(layer.featureRow(pair[0]), acc, layer.outputs);
    subtractRow(layer.featureRow(pair[1]), acc + halfOffset, layer.outputs);
}

// Inputs are used as they are (no rectify), and the output ReLU flag is !layer.linear.
void denseLayerForward(const NetLayer& layer, const int16_t* in, int16_t* out) {
    for (uint32_t o = 0; o < layer.outputs; o++)
        out[o] = finishDenseOutput(layer, o, dotProduct(in, layer.denseRow(o), layer.inputs, false), !layer.linear);
}

// Inputs are rectified here, unlike in denseLayerForward, and no ReLU flag is passed on.
void accumulatorLayerForward(const NetLayer& layer, const int16_t* accumulator, int16_t* out) {
    for (uint32_t o = 0; o < layer.outputs; o++)
        out[o] = finishAccumulatorOutput(layer, o, dotProduct(accumulator, layer.denseRow(o), layer.inputs, true));
}

}  // namespace kernels::scalar
