// Layer shapes, the per-layer run-time records and the one int16 weight block
// that every network keeps, with their allocation and the text summary of a net.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t MaxNetLayers = 6;
constexpr uint32_t MaxLayerOutputs = 640;
// Widest accumulator of any net (the general net's 640 values; two-sided nets use 2 x 256 or 2 x 320).
constexpr uint32_t MaxAccumulatorLength = 640;
// Scratch activations of the generic forward chain: every layer region rounded up to 16 values.
constexpr uint32_t MaxScratchActivations = MaxNetLayers * MaxLayerOutputs;

// Declared shape of one layer.
struct LayerSpec {
    uint32_t inputs;
    uint32_t outputs;
    uint32_t linear;        // 1 = no ReLU on the outputs
    uint32_t inputMajor;    // 1 = one row of `outputs` weights per input (feature layers)
    uint32_t outputOffset;  // start of the layer's outputs in the scratch activations
};

// Run-time record of one layer inside the stack's weight block.
struct NetLayer {
    uint32_t inputs;
    uint32_t outputs;
    int16_t* weights;       // the whole weight block of the stack
    uint32_t weightOffset;  // first weight of the layer, a multiple of 16
    uint32_t biasOffset;    // weightOffset + inputs * outputs: the int16 bias row
    int32_t bias[MaxLayerOutputs];  // each int16 bias times 256
    uint32_t linear;
    uint32_t inputMajor;

    const int16_t* featureRow(uint32_t input) const { return weights + weightOffset + size_t(input) * outputs; }
    const int16_t* denseRow(uint32_t output) const { return weights + weightOffset + size_t(output) * inputs; }
    const int16_t* biasRow() const { return weights + biasOffset; }
    uint32_t blockSize() const { return (inputs + 1) * outputs; }
};

// Embedded first in every net. Owns its 64-byte aligned weight block.
struct LayerStack {
    LayerSpec specs[MaxNetLayers] = {};
    NetLayer layers[MaxNetLayers] = {};
    uint32_t layerCount = 0;
    uint32_t inputCount = 0;
    int16_t* weights = nullptr;
    uint32_t totalWeights = 0;

    LayerStack() = default;
    LayerStack(const LayerStack&) = delete;
    LayerStack& operator=(const LayerStack&) = delete;
    ~LayerStack();
};

// Appends a layer to the declared shapes (outputOffset is derived when the block is allocated).
// False, with nothing changed, when the stack already has MaxNetLayers layers.
bool declareLayer(LayerStack& stack, uint32_t inputs, uint32_t outputs, bool linear, bool inputMajor);

// Sizes, zeroes and lays out the weight block from the specs. False (and an empty
// stack) when a shape is out of range: more than MaxNetLayers layers, or a layer
// without inputs or outputs or with more than MaxLayerOutputs outputs.
bool allocateWeights(LayerStack& stack);
void releaseWeights(LayerStack& stack);

// Recomputes every layer's bias[] (bias row times 256) from the weight block.
void updateLayerBiases(LayerStack& stack);
void updateLayerBiases(NetLayer& layer);

// Appends the text summary of the weights to `out`.
void describeNet(const LayerStack& stack, std::string& out);
