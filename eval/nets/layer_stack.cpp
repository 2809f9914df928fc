// Weight block layout of a net's layer stack and the text summary of its weights.
#include "eval/nets/layer_stack.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Adds 15 and clears the low four bits. For example, 17 becomes 32, while 32 and 0 stay as they
// are.
constexpr uint32_t roundUp16(uint32_t n) { return (n + 15) & ~15u; }

// Checks each declared layer: it needs at least one input, between 1 and MaxLayerOutputs outputs,
// and at most 65536 inputs. The layer count is checked too, although declareLayer alone never goes
// past MaxNetLayers.
bool shapeIsValid(const LayerStack& stack) {
    if (stack.layerCount > MaxNetLayers) return false;
    for (uint32_t k = 0; k < stack.layerCount; k++) {
        const LayerSpec& s = stack.specs[k];
        if (s.inputs == 0 || s.outputs == 0 || s.outputs > MaxLayerOutputs) return false;
        // Keeps every block offset within u32 (the largest net holds well under a million values).
        if (s.inputs > (1u << 16)) return false;
    }
    return true;
}

void appendNumber(std::string& out, long long value) { out += std::to_string(value); }

}  // namespace

// The stack owns its block, and copying is deleted, so two stacks never free the same block.
LayerStack::~LayerStack() { releaseWeights(*this); }

// outputOffset starts at 0 and is filled in by allocateWeights.
bool declareLayer(LayerStack& stack, uint32_t inputs, uint32_t outputs, bool linear, bool inputMajor) {
    if (stack.layerCount >= MaxNetLayers) return false;
    stack.specs[stack.layerCount++] = LayerSpec{inputs, outputs, linear ? 1u : 0u, inputMajor ? 1u : 0u, 0};
    return true;
}

// The aligned delete matches the 64-byte aligned new in allocateWeights. Clearing each layer's
// pointer keeps no layer pointing into a freed block. A second call finds weights null and frees
// nothing.
void releaseWeights(LayerStack& stack) {
    if (stack.weights) ::operator delete[](stack.weights, std::align_val_t(64));
    stack.weights = nullptr;
    stack.totalWeights = 0;
    for (NetLayer& layer : stack.layers) layer.weights = nullptr;
}

// Releases any earlier block first, so calling this again replaces the block instead of keeping
// two. On a bad shape the specs stay, but layerCount drops to 0.
bool allocateWeights(LayerStack& stack) {
    releaseWeights(stack);
    if (!shapeIsValid(stack)) {
        stack.layerCount = 0;
        return false;
    }
    uint32_t total = 0;
    for (uint32_t k = 0; k < stack.layerCount; k++) total += (stack.specs[k].inputs + 1) * stack.specs[k].outputs;
    // The extra 31 values per layer cover the rounding of each layer's start to 16 values.
    size_t count = size_t(stack.layerCount) * 31 + total;
    stack.weights = static_cast<int16_t*>(::operator new[](count * sizeof(int16_t), std::align_val_t(64)));
    std::memset(stack.weights, 0, count * sizeof(int16_t));
    stack.totalWeights = total;

    uint32_t offset = 0;
    for (uint32_t k = 0; k < stack.layerCount; k++) {
        LayerSpec& spec = stack.specs[k];
        // Each layer's outputs start at a 16-value boundary in the scratch activations. For
        // example, a first layer with 20 outputs puts the second layer's outputs at roundUp16(0 +
        // 20) = 32.
        spec.outputOffset = k == 0 ? 0 : roundUp16(stack.specs[k - 1].outputOffset + stack.specs[k - 1].outputs);
        NetLayer& layer = stack.layers[k];
        layer.inputs = spec.inputs;
        layer.outputs = spec.outputs;
        layer.linear = spec.linear;
        layer.inputMajor = spec.inputMajor;
        layer.weights = stack.weights;
        layer.weightOffset = offset;
        layer.biasOffset = offset + spec.inputs * spec.outputs;
        // The int32 biases stay zero until updateLayerBiases runs after the weights are loaded.
        std::memset(layer.bias, 0, sizeof layer.bias);
        // Worked example: a layer with 10 inputs and 20 outputs uses (10 + 1) * 20 = 220 values,
        // so the next layer starts at 224.
        offset = roundUp16(offset + (spec.inputs + 1) * spec.outputs);
    }
    return true;
}

void updateLayerBiases(NetLayer& layer) {
    const int16_t* row = layer.biasRow();
    // The factor 256 matches the shift right by 8 that the kernels apply after adding the bias: a
    // bias of 3 becomes 768.
    for (uint32_t o = 0; o < layer.outputs; o++) layer.bias[o] = int32_t(row[o]) * 256;
}

void updateLayerBiases(LayerStack& stack) {
    for (uint32_t k = 0; k < stack.layerCount; k++) updateLayerBiases(stack.layers[k]);
}

// small counts values with |v| <= 127, zeros counts exact zeros, and maxAbs is the largest
// magnitude, all over every layer's weights and biases.
void describeNet(const LayerStack& stack, std::string& out) {
    // Counted over the layers' blocks, so the padding between layers never counts.
    uint32_t small = 0, zeros = 0, maxAbs = 0;
    for (uint32_t k = 0; k < stack.layerCount; k++) {
        const NetLayer& layer = stack.layers[k];
        for (uint32_t i = 0; i < layer.blockSize(); i++) {
            int v = layer.weights[layer.weightOffset + i];
            uint32_t a = uint32_t(v < 0 ? -v : v);
            small += a <= 127;
            zeros += v == 0;
            if (a > maxAbs) maxAbs = a;
        }
    }
    out += "layerCount : ";
    appendNumber(out, stack.layerCount);
    out += "  weightCount : ";
    appendNumber(out, stack.totalWeights);
    out += "  size : ";
    // Each weight is an int16, so the size is two bytes per weight.
    appendNumber(out, 2LL * stack.totalWeights);
    out += "\r\n";
    appendNumber(out, stack.inputCount);
    for (uint32_t k = 0; k < stack.layerCount; k++) {
        out += " -> ";
        appendNumber(out, stack.layers[k].outputs);
    }
    out += "\r\n8-bit values : ";
    appendNumber(out, small);
    out += " / ";
    appendNumber(out, stack.totalWeights);
    out += "  maxValue : ";
    appendNumber(out, maxAbs);
    out += "  zeroValues : ";
    appendNumber(out, zeros);
    out += "\r\n\r\n";

    for (uint32_t k = 0; k < stack.layerCount; k++) {
        const NetLayer& layer = stack.layers[k];
        out += "Transform ";
        appendNumber(out, k + 1);
        out += "  ( ";
        appendNumber(out, layer.inputs);
        out += " inputs ";
        appendNumber(out, layer.outputs);
        out += " outputs )\r\n(weights)\r\n";
        // Both layouts print one bracketed line per input, listing that input's weight for every
        // output in turn. inputMajor only picks which row accessor reaches the same value.
        for (uint32_t i = 0; i < layer.inputs; i++) {
            out += "[";
            for (uint32_t o = 0; o < layer.outputs; o++) {
                if (o) out += ", ";
                appendNumber(out, layer.inputMajor ? layer.featureRow(i)[o] : layer.denseRow(o)[i]);
            }
            out += "]\r\n";
        }
        out += "(biases)\r\n[";
        for (uint32_t o = 0; o < layer.outputs; o++) {
            if (o) out += ", ";
            appendNumber(out, layer.biasRow()[o]);
        }
        out += "]\r\n\r\n";
    }
}
