// AVX2 kernels: 256-bit vectors, results identical to the scalar reference.
#include "eval/nets/kernels.h"

#if defined(VELKIN_HAS_AVX2_KERNELS)

#include <immintrin.h>

#include "eval/nets/kernel_arithmetic.h"

namespace kernels::avx2 {

namespace {

constexpr uint32_t Lanes = 16;  // int16 values per vector
// Accumulator tiles of 8 vectors: the compiler keeps them in registers, where
// 16-vector tiles get written back to the stack on every row.
constexpr uint32_t TileLanes = 128;

inline __m256i load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store(int16_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline __m256i loadBias(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

template <bool Add>
void updateRow(const int16_t* row, int16_t* acc, uint32_t n) {
    uint32_t j = 0;
    for (; j + Lanes <= n; j += Lanes) {
        __m256i a = load(acc + j), r = load(row + j);
        store(acc + j, Add ? _mm256_add_epi16(a, r) : _mm256_sub_epi16(a, r));
    }
    for (; j < n; j++) acc[j] = Add ? wrapAdd16(acc[j], row[j]) : wrapSub16(acc[j], row[j]);
}

template <uint32_t Vectors>
void sumTile(const uint32_t* list, uint32_t count, const NetLayer& layer, int16_t* out, uint32_t begin) {
    __m256i acc[Vectors];
    const int16_t* bias = layer.biasRow() + begin;
    for (uint32_t v = 0; v < Vectors; v++) acc[v] = load(bias + v * Lanes);
    for (uint32_t k = 0; k < count; k++) {
        const int16_t* row = layer.featureRow(list[k]) + begin;
        for (uint32_t v = 0; v < Vectors; v++) acc[v] = _mm256_add_epi16(acc[v], load(row + v * Lanes));
    }
    for (uint32_t v = 0; v < Vectors; v++) store(out + begin + v * Lanes, acc[v]);
}

inline __m256i rectify(__m256i v) { return _mm256_max_epi16(v, _mm256_setzero_si256()); }

// Sums of the eight 32-bit lanes of each of eight vectors, in order.
inline __m256i horizontalSums8(const __m256i s[8]) {
    __m256i t0 = _mm256_hadd_epi32(s[0], s[1]);
    __m256i t1 = _mm256_hadd_epi32(s[2], s[3]);
    __m256i t2 = _mm256_hadd_epi32(s[4], s[5]);
    __m256i t3 = _mm256_hadd_epi32(s[6], s[7]);
    __m256i u0 = _mm256_hadd_epi32(t0, t1);  // low half: sums 0-3 of the low lanes; high half: of the high lanes
    __m256i u1 = _mm256_hadd_epi32(t2, t3);
    return _mm256_add_epi32(_mm256_permute2x128_si256(u0, u1, 0x20), _mm256_permute2x128_si256(u0, u1, 0x31));
}

inline uint32_t horizontalSum(__m256i v) {
    __m128i x = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(_mm_cvtsi128_si32(x));
}

template <bool RectifyInputs>
inline __m256i loadInput(const int16_t* p) {
    return RectifyInputs ? rectify(load(p)) : load(p);
}

template <bool RectifyInputs>
inline uint32_t scalarTail(const int16_t* in, const int16_t* row, uint32_t from, uint32_t n) {
    uint32_t sum = 0;
    for (uint32_t i = from; i < n; i++) sum += productBits(RectifyInputs && in[i] < 0 ? int16_t(0) : in[i], row[i]);
    return sum;
}

// Dot products of eight rows with the input, in int32 lanes with wrap-around.
// The input goes in chunks of 32 values (16 when the layer has fewer than 32 inputs).
template <bool RectifyInputs>
__m256i dotProducts8(const NetLayer& layer, const int16_t* in, uint32_t firstOutput) {
    const uint32_t n = layer.inputs;
    const int16_t* rows[8];
    __m256i sum[8];
    for (int r = 0; r < 8; r++) {
        rows[r] = layer.denseRow(firstOutput + r);
        sum[r] = _mm256_setzero_si256();
    }
    uint32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i x0 = loadInput<RectifyInputs>(in + i), x1 = loadInput<RectifyInputs>(in + i + Lanes);
        for (int r = 0; r < 8; r++) {
            __m256i p = _mm256_add_epi32(_mm256_madd_epi16(x0, load(rows[r] + i)),
                                         _mm256_madd_epi16(x1, load(rows[r] + i + Lanes)));
            sum[r] = _mm256_add_epi32(sum[r], p);
        }
    }
    for (; i + 16 <= n; i += 16) {
        __m256i x = loadInput<RectifyInputs>(in + i);
        for (int r = 0; r < 8; r++) sum[r] = _mm256_add_epi32(sum[r], _mm256_madd_epi16(x, load(rows[r] + i)));
    }
    __m256i sums = horizontalSums8(sum);
    if (i < n) {
        alignas(32) uint32_t tail[8];
        for (int r = 0; r < 8; r++) tail[r] = scalarTail<RectifyInputs>(in, rows[r], i, n);
        sums = _mm256_add_epi32(sums, _mm256_load_si256(reinterpret_cast<const __m256i*>(tail)));
    }
    return sums;
}

template <bool RectifyInputs>
uint32_t dotProduct(const int16_t* in, const int16_t* row, uint32_t n) {
    __m256i sum = _mm256_setzero_si256();
    uint32_t i = 0;
    for (; i + Lanes <= n; i += Lanes)
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(loadInput<RectifyInputs>(in + i), load(row + i)));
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
        for (; o + 16 <= layer.outputs; o += 16) {
            __m256i lo = _mm256_add_epi32(dotProducts8<AccumulatorLayer>(layer, in, o), loadBias(layer.bias + o));
            __m256i hi = _mm256_add_epi32(dotProducts8<AccumulatorLayer>(layer, in, o + 8), loadBias(layer.bias + o + 8));
            // Saturating pack is the clamp to int16; it interleaves 128-bit halves, which the permute undoes.
            __m256i packed = _mm256_packs_epi32(_mm256_srai_epi32(lo, 8), _mm256_srai_epi32(hi, 8));
            packed = _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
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

}  // namespace kernels::avx2

#endif
