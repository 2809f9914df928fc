// The kernel sets the build has, as tables of function pointers, so that a test
// can run one computation through each and compare them bit for bit, and a
// benchmark can time each. The program itself calls the active set directly.
#pragma once

#include <string>
#include <vector>

#include "eval/nets/kernels.h"

struct KernelSet {
    std::string name;
    decltype(&kernels::scalar::sumFeatureRows) sumFeatureRows;
    decltype(&kernels::scalar::addFeatureRow) addFeatureRow;
    decltype(&kernels::scalar::subtractFeatureRow) subtractFeatureRow;
    decltype(&kernels::scalar::addFeaturePair) addFeaturePair;
    decltype(&kernels::scalar::subtractFeaturePair) subtractFeaturePair;
    decltype(&kernels::scalar::denseLayerForward) denseLayerForward;
    decltype(&kernels::scalar::accumulatorLayerForward) accumulatorLayerForward;
};

#define VELKIN_KERNEL_SET(ns)                                                                                    \
    KernelSet {                                                                                                  \
        #ns, kernels::ns::sumFeatureRows, kernels::ns::addFeatureRow, kernels::ns::subtractFeatureRow,           \
            kernels::ns::addFeaturePair, kernels::ns::subtractFeaturePair, kernels::ns::denseLayerForward,       \
            kernels::ns::accumulatorLayerForward                                                                 \
    }

inline const KernelSet ScalarKernels = VELKIN_KERNEL_SET(scalar);

// The SSE and AVX2 sets the build has; AVX2 only where the processor runs it.
inline std::vector<KernelSet> vectorKernelSets() {
    std::vector<KernelSet> sets;
#if defined(VELKIN_HAS_SSE_KERNELS)
    sets.push_back(VELKIN_KERNEL_SET(sse));
#endif
#if defined(VELKIN_HAS_AVX2_KERNELS)
    if (__builtin_cpu_supports("avx2")) sets.push_back(VELKIN_KERNEL_SET(avx2));
#endif
    return sets;
}

// The scalar reference first, then the vector sets.
inline std::vector<KernelSet> allKernelSets() {
    std::vector<KernelSet> sets = {ScalarKernels};
    for (const KernelSet& set : vectorKernelSets()) sets.push_back(set);
    return sets;
}
