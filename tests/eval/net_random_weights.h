// Random weights for the network tests and the model driver, sized so that
// every layer stays in its working range (no dead and no saturated layers).
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "eval/nets/net_registry.h"

// Feature rows of a few hundred and dense weights shrinking with the fan-in keep
// accumulators near a thousand and the hidden layers busy.
inline void fillRandomWeights(LayerStack& stack, uint64_t seed) {
    std::mt19937_64 random(seed);
    for (uint32_t k = 0; k < stack.layerCount; k++) {
        NetLayer& layer = stack.layers[k];
        int range = layer.inputMajor ? 300 : int(512.0 / std::sqrt(double(layer.inputs)));
        std::uniform_int_distribution<int> weight(-range, range);
        std::uniform_int_distribution<int> bias(-400, 400);
        int16_t* block = stack.weights + layer.weightOffset;
        uint32_t weightCount = layer.inputs * layer.outputs;
        for (uint32_t i = 0; i < weightCount; i++) block[i] = int16_t(weight(random));
        for (uint32_t o = 0; o < layer.outputs; o++) block[weightCount + o] = int16_t(bias(random));
    }
    updateLayerBiases(stack);
}

inline void randomizeRegisteredNets(uint64_t seed) {
    std::vector<NeuralNetBase*> nets = allRegisteredNets();
    for (size_t i = 0; i < nets.size(); i++) fillRandomWeights(nets[i]->layers, seed * 131 + i);
}
