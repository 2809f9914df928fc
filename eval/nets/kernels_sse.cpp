// SSE2 kernels: 128-bit vectors, results identical to the scalar reference.
#include "eval/nets/kernels.h"

#if defined(VELKIN_HAS_SSE_KERNELS)

#include <emmintrin.h>

#include "eval/nets/kernel_arithmetic.h"

namespace kernels::sse {

namespace {

constexpr uint32_t Lanes = 8;  // int16 values per vector
// 16 vectors of accumulator lanes stay in the 16 registers during a refresh.
constexpr uint32_t TileLanes = 128;

inline __m128i load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

template <bool Add>
void updateRow(const int16_t* row, int16_t* acc, uint32_t n) {
    uint32_t j = 0;
    for (; j + Lanes <= n; j += Lanes) {
        __m128i a = load(acc + j), r = load(row + j);
        store(acc + j, Add ? _mm_add_epi16(a, r) : _mm_sub_epi16(a, r));
    }
    for (; j < n; j++) acc[j] = Add ? wrapAdd16(acc[j], row[j]) : wrapSub16(acc[j], row[j]);
}

// Sums the bias and the listed rows over lanes [begin, begin + Vectors * 8) in registers.
template <uint32_t Vectors>
void sumTile(const uint32_t* list, uint32_t count, const NetLayer& layer, int16_t* out, uint32_t begin) {
    __m128i acc[Vectors];
    const int16_t* bias = layer.biasRow() + begin;
    for (uint32_t v = 0; v < Vectors; v++) acc[v] = load(bias + v * Lanes);
    for (uint32_t k = 0; k < count; k++) {
        const int16_t* row = layer.featureRow(list[k]) + begin;
        for (uint32_t v = 0; v < Vectors; v++) acc[v] = _mm_add_epi16(acc[v], load(row + v * Lanes));
    }
    for (uint32_t v = 0; v < Vectors; v++) store(out + begin + v * Lanes, acc[v]);
}

inline __m128i rectify(__m128i v) { return _mm_max_epi16(v, _mm_setzero_si128()); }

// Sum of the four 32-bit lanes of each vector: [sum a, sum b, sum c, sum d].
inline __m128i horizontalSums4(__m128i a, __m128i b, __m128i c, __m128i d) {
    __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
    __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(c, d), _mm_unpackhi_epi32(c, d));
    return _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
}

inline uint32_t horizontalSum(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(_mm_cvtsi128_si32(v));
}

template <bool RectifyInputs>
inline __m128i loadInput(const int16_t* p) {
    return RectifyInputs ? rectify(load(p)) : load(p);
}

template <bool RectifyInputs>
inline uint32_t scalarTail(const int16_t* in, const int16_t* row, uint32_t from, uint32_t n) {
    uint32_t sum = 0;
    for (uint32_t i = from; i < n; i++) sum += productBits(RectifyInputs && in[i] < 0 ? int16_t(0) : in[i], row[i]);
    return sum;
}

// Dot products of four rows with the input, in int32 lanes with wrap-around.
// The input goes in chunks of 32 values (16 when the layer has fewer than 32 inputs).
template <bool RectifyInputs>
__m128i dotProducts4(const NetLayer& layer, const int16_t* in, uint32_t firstOutput) {
    const uint32_t n = layer.inputs;
    const int16_t* rows[4];
    for (int r = 0; r < 4; r++) rows[r] = layer.denseRow(firstOutput + r);
    __m128i sum[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    uint32_t i = 0;
    if (n >= 32) {
        for (; i + 32 <= n; i += 32) {
            __m128i x[4];
            for (int c = 0; c < 4; c++) x[c] = loadInput<RectifyInputs>(in + i + c * Lanes);
            for (int r = 0; r < 4; r++)
                for (int c = 0; c < 4; c++) sum[r] = _mm_add_epi32(sum[r], _mm_madd_epi16(x[c], load(rows[r] + i + c * Lanes)));
        }
    }
    for (; i + 16 <= n; i += 16) {
        __m128i x0 = loadInput<RectifyInputs>(in + i), x1 = loadInput<RectifyInputs>(in + i + Lanes);
        for (int r = 0; r < 4; r++) {
            sum[r] = _mm_add_epi32(sum[r], _mm_madd_epi16(x0, load(rows[r] + i)));
            sum[r] = _mm_add_epi32(sum[r], _mm_madd_epi16(x1, load(rows[r] + i + Lanes)));
        }
    }
    __m128i sums = horizontalSums4(sum[0], sum[1], sum[2], sum[3]);
    if (i < n) {
        alignas(16) uint32_t tail[4];
        for (int r = 0; r < 4; r++) tail[r] = scalarTail<RectifyInputs>(in, rows[r], i, n);
        sums = _mm_add_epi32(sums, _mm_load_si128(reinterpret_cast<const __m128i*>(tail)));
    }
    return sums;
}

template <bool RectifyInputs>
uint32_t dotProduct(const int16_t* in, const int16_t* row, uint32_t n) {
    __m128i sum = _mm_setzero_si128();
    uint32_t i = 0;
    for (; i + Lanes <= n; i += Lanes) sum = _mm_add_epi32(sum, _mm_madd_epi16(loadInput<RectifyInputs>(in + i), load(row + i)));
    return horizontalSum(sum) + scalarTail<RectifyInputs>(in, row, i, n);
}

// AccumulatorLayer: rectified inputs, clamped outputs, no ReLU. Otherwise a dense
// layer: ReLU unless linear, and a linear single output keeps its low 16 bits.
template <bool AccumulatorLayer>
void forwardLayer(const NetLayer& layer, const int16_t* in, int16_t* out) {
    const bool reluOutputs = !AccumulatorLayer && !layer.linear;
    const bool clampAll = AccumulatorLayer || !(layer.linear && layer.outputs == 1);
    uint32_t o = 0;
    if (clampAll) {
        for (; o + 8 <= layer.outputs; o += 8) {
            __m128i lo = dotProducts4<AccumulatorLayer>(layer, in, o);
            __m128i hi = dotProducts4<AccumulatorLayer>(layer, in, o + 4);
            lo = _mm_srai_epi32(_mm_add_epi32(lo, _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer.bias + o))), 8);
            hi = _mm_srai_epi32(_mm_add_epi32(hi, _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer.bias + o + 4))), 8);
            __m128i packed = _mm_packs_epi32(lo, hi);  // saturation is the clamp to int16
            store(out + o, reluOutputs ? rectify(packed) : packed);
        }
    }
    for (; o < layer.outputs; o++) {
        uint32_t sum = dotProduct<AccumulatorLayer>(in, layer.denseRow(o), layer.inputs);
        out[o] = AccumulatorLayer ? finishAccumulatorOutput(layer, o, sum) : finishDenseOutput(layer, o, sum, reluOutputs);
    }
}

}  // namespace

#include "eval/nets/kernel_entry_points.inc"

}  // namespace kernels::sse

#endif
