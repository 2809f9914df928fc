// The integer arithmetic every kernel set shares, written without undefined
// behaviour: int16 and int32 sums wrap around as two's complement.
#pragma once

#include <cstdint>

#include "eval/nets/layer_stack.h"

namespace kernels {

inline int16_t wrapAdd16(int16_t a, int16_t b) { return int16_t(uint16_t(uint16_t(a) + uint16_t(b))); }
inline int16_t wrapSub16(int16_t a, int16_t b) { return int16_t(uint16_t(uint16_t(a) - uint16_t(b))); }

// A dense sum is kept as uint32, where overflow is defined to wrap.
inline uint32_t productBits(int16_t a, int16_t b) { return uint32_t(int32_t(a) * int32_t(b)); }

inline int16_t clampToInt16(int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Bias, shift by 8 (floor), clamp or keep the low 16 bits, ReLU: the end of one output.
inline int16_t finishDenseOutput(const NetLayer& layer, uint32_t output, uint32_t sum, bool rectify) {
    int32_t s = int32_t(sum + uint32_t(layer.bias[output]));
    int32_t v = s >> 8;
    if (layer.linear && layer.outputs == 1) return int16_t(uint16_t(uint32_t(v)));
    int16_t out = clampToInt16(v);
    return rectify && out < 0 ? int16_t(0) : out;
}

// The output of a dense layer is rectified unless the layer is linear; the
// accumulator layer never rectifies and always clamps.
inline int16_t finishAccumulatorOutput(const NetLayer& layer, uint32_t output, uint32_t sum) {
    int32_t s = int32_t(sum + uint32_t(layer.bias[output]));
    return clampToInt16(s >> 8);
}

}  // namespace kernels
