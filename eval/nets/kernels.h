// Integer kernels of the networks: accumulator rows and dense layers. Every set
// (scalar, SSE, AVX2) gives bit-identical results; the build picks the active one.
//
// Arithmetic: feature rows are added and subtracted as int16 with wrap-around;
// dense sums are exact products summed in int32 with wrap-around, plus the bias
// (x256), shifted right by 8 (floor) and clamped to int16; the ReLU has no upper
// clamp; a linear layer with a single output keeps the low 16 bits unclamped.
#pragma once

#include <cstdint>

#include "eval/nets/layer_stack.h"

// Lane ranges of one full refresh: a 640-wide accumulator takes the first three,
// a 320-wide half takes 0-255 and 256-319.
enum class LaneRange : int { Lanes0To255, Lanes256To511, Lanes512To639, Lanes256To319 };

constexpr uint32_t laneRangeBegin(LaneRange r) {
    return r == LaneRange::Lanes0To255 ? 0 : r == LaneRange::Lanes512To639 ? 512 : 256;
}
constexpr uint32_t laneRangeEnd(LaneRange r) {
    return r == LaneRange::Lanes0To255 ? 256 : r == LaneRange::Lanes256To511 ? 512 : r == LaneRange::Lanes512To639 ? 640 : 320;
}

// Each kernel set declares the same functions:
//   sumFeatureRows: out[j] = bias row[j] + the rows of the listed inputs, for the lanes j of the range
//     (out is the accumulator, or the accumulator half, that the lanes index).
//   add/subtractFeatureRow: acc[j] +/-= row[j] for j < outputs.
//   add/subtractFeaturePair: pair[0]'s row into acc[0..outputs), pair[1]'s into acc[halfOffset..).
//   denseLayerForward: one dense layer; in[] holds `inputs` values, out[] receives `outputs`.
//   accumulatorLayerForward: as dense with every input taken as max(acc[i], 0); the outputs are
//     clamped to int16 and never rectified.

namespace kernels {

namespace scalar {
#include "eval/nets/kernel_set.inc"
}

#if defined(__SSE2__)
#define VELKIN_HAS_SSE_KERNELS 1
namespace sse {
#include "eval/nets/kernel_set.inc"
}
#endif

#if defined(__AVX2__)
#define VELKIN_HAS_AVX2_KERNELS 1
namespace avx2 {
#include "eval/nets/kernel_set.inc"
}
#endif

// The set the program runs with, fixed when it is compiled. The benchmark builds
// can force a narrower set to compare whole evaluations across the sets.
#if defined(VELKIN_FORCE_SCALAR_KERNELS)
namespace active = scalar;
constexpr const char* ActiveKernelName = "scalar";
#elif defined(VELKIN_FORCE_SSE_KERNELS) && defined(VELKIN_HAS_SSE_KERNELS)
namespace active = sse;
constexpr const char* ActiveKernelName = "sse";
#elif defined(VELKIN_HAS_AVX2_KERNELS)
namespace active = avx2;
constexpr const char* ActiveKernelName = "avx2";
#elif defined(VELKIN_HAS_SSE_KERNELS)
namespace active = sse;
constexpr const char* ActiveKernelName = "sse";
#else
namespace active = scalar;
constexpr const char* ActiveKernelName = "scalar";
#endif

}  // namespace kernels

// The program's kernels.
inline void sumFeatureRows(const uint32_t* list, uint32_t count, const NetLayer& layer, int16_t* out, LaneRange range) {
    kernels::active::sumFeatureRows(list, count, layer, out, range);
}
inline void addFeatureRow(const NetLayer& layer, uint32_t input, int16_t* acc) {
    kernels::active::addFeatureRow(layer, input, acc);
}
inline void subtractFeatureRow(const NetLayer& layer, uint32_t input, int16_t* acc) {
    kernels::active::subtractFeatureRow(layer, input, acc);
}
inline void addFeaturePair(const NetLayer& layer, const uint16_t* pair, int16_t* acc, uint32_t halfOffset) {
    kernels::active::addFeaturePair(layer, pair, acc, halfOffset);
}
inline void subtractFeaturePair(const NetLayer& layer, const uint16_t* pair, int16_t* acc, uint32_t halfOffset) {
    kernels::active::subtractFeaturePair(layer, pair, acc, halfOffset);
}
inline void denseLayerForward(const NetLayer& layer, const int16_t* in, int16_t* out) {
    kernels::active::denseLayerForward(layer, in, out);
}
inline void accumulatorLayerForward(const NetLayer& layer, const int16_t* accumulator, int16_t* out) {
    kernels::active::accumulatorLayerForward(layer, accumulator, out);
}

// ReLU in place, exact in every set. Every value is stored, with no branch, so
// that the compiler makes vector maxima of it: a branch per value mispredicts on
// about half of a network's activations, and that cost more than the layers.
inline void rectifyInPlace(int16_t* values, uint32_t count) {
    for (uint32_t j = 0; j < count; j++) values[j] = values[j] < 0 ? int16_t(0) : values[j];
}
