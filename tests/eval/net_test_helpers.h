// Shared helpers for the network tests: a fixed-seed generator for weights and
// inputs, layer stacks of given shapes, and a minimal concrete net over a stack.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "eval/nets/kernels.h"
#include "eval/nets/layer_stack.h"
#include "eval/nets/neural_net_base.h"

// Deterministic on every platform: only the raw 64-bit draws of mt19937_64 are used.
class TestRandom {
public:
    explicit TestRandom(uint64_t seed) : engine_(seed) {}

    uint64_t next() { return engine_(); }
    uint32_t below(uint32_t n) { return uint32_t(next() % n); }
    // Uniform in [-limit, limit].
    int16_t inRange(int limit) { return int16_t(int(below(uint32_t(2 * limit + 1))) - limit); }
    int16_t anyInt16() { return int16_t(uint16_t(next())); }
    // Mostly in [-limit, limit], with about one value in `oneIn` drawn from the
    // int16 extremes (-32768, -32767, 32767) to reach the wrap-around cases.
    int16_t withExtremes(int limit, uint32_t oneIn) {
        if (below(oneIn) == 0) {
            static constexpr int16_t Extremes[3] = {-32768, -32767, 32767};
            return Extremes[below(3)];
        }
        return inRange(limit);
    }

private:
    std::mt19937_64 engine_;
};

struct TestLayerShape {
    uint32_t inputs;
    uint32_t outputs;
    bool linear;
    bool inputMajor;
};

// Layer shapes of the registry's nets (general net, two-sided endgame nets, pawn net).
inline std::vector<TestLayerShape> generalNetShape() {
    return {{705, 640, false, true}, {320, 16, true, false}, {320, 16, true, false}, {32, 16, false, false}, {16, 1, true, false}};
}
inline std::vector<TestLayerShape> symNetShape(uint32_t inputs, uint32_t hidden) {
    return {{inputs, hidden, false, true}, {hidden, 16, false, false}, {32, 16, false, false}, {16, 1, true, false}};
}
inline std::vector<TestLayerShape> pawnNetShape() { return {{212, 256, false, true}, {256, 16, true, false}}; }

// The fourteen nets of the weights file, in registry order.
inline std::vector<std::vector<TestLayerShape>> registryShapes() {
    std::vector<std::vector<TestLayerShape>> shapes = {symNetShape(193, 256)};
    for (int i = 0; i < 5; i++) shapes.push_back(symNetShape(321, 256));
    for (int i = 0; i < 4; i++) shapes.push_back(symNetShape(449, 256));
    shapes.push_back(symNetShape(705, 256));
    shapes.push_back(symNetShape(578, 320));
    shapes.push_back(generalNetShape());
    shapes.push_back(pawnNetShape());
    return shapes;
}

inline bool buildTestStack(LayerStack& stack, const std::vector<TestLayerShape>& shape) {
    stack.layerCount = 0;
    for (const TestLayerShape& s : shape) declareLayer(stack, s.inputs, s.outputs, s.linear, s.inputMajor);
    stack.inputCount = shape.empty() ? 0 : shape[0].inputs;
    return allocateWeights(stack);
}

// Every weight and bias of the stack drawn from the generator; bias[] follows.
inline void fillRandomWeights(LayerStack& stack, uint64_t seed, int limit = 32767, uint32_t extremesOneIn = 0) {
    TestRandom random(seed);
    for (uint32_t k = 0; k < stack.layerCount; k++) {
        const NetLayer& layer = stack.layers[k];
        int16_t* block = layer.weights + layer.weightOffset;
        for (uint32_t i = 0; i < layer.blockSize(); i++)
            block[i] = extremesOneIn ? random.withExtremes(limit, extremesOneIn) : random.inRange(limit);
    }
    updateLayerBiases(stack);
}

inline std::vector<int16_t> weightBlockOf(const LayerStack& stack) {
    std::vector<int16_t> values;
    for (uint32_t k = 0; k < stack.layerCount; k++) {
        const NetLayer& layer = stack.layers[k];
        values.insert(values.end(), layer.weights + layer.weightOffset, layer.weights + layer.weightOffset + layer.blockSize());
    }
    return values;
}

inline std::vector<int32_t> biasesOf(const LayerStack& stack) {
    std::vector<int32_t> values;
    for (uint32_t k = 0; k < stack.layerCount; k++)
        values.insert(values.end(), stack.layers[k].bias, stack.layers[k].bias + stack.layers[k].outputs);
    return values;
}

// A net that is nothing but its layer stack, for the generic forward chain and
// the weights file. Its accumulator is the feature layer over the occupied squares.
class StackNet final : public NeuralNetBase {
public:
    explicit StackNet(std::vector<TestLayerShape> shape) : shape_(std::move(shape)) {}

    uint32_t setupTopology() override {
        buildTestStack(layers, shape_);
        return layers.layerCount ? layers.layers[0].outputs : 0;
    }
    bool isApplicable(const Position&) const override { return true; }
    void refreshAccumulator(const Position& pos, int16_t* accumulator) const override {
        const NetLayer& layer = layers.layers[0];
        for (uint32_t j = 0; j < layer.outputs; j++) accumulator[j] = layer.biasRow()[j];
        for (int sq = 0; sq < 64; sq++)
            if (pos.board[sq] != EmptySquare && uint32_t(sq) < layer.inputs) addFeatureRow(layer, uint32_t(sq), accumulator);
    }

private:
    std::vector<TestLayerShape> shape_;
};

// A ChessBaseNet over a plain stack, for the text weights and their flags.
class StackChessNet final : public ChessBaseNet {
public:
    explicit StackChessNet(std::vector<TestLayerShape> shape) : shape_(std::move(shape)) {}

    uint32_t setupTopology() override {
        buildTestStack(layers, shape_);
        return ChessBaseNet::setupTopology();
    }
    bool isApplicable(const Position&) const override { return true; }
    void refreshAccumulator(const Position&, int16_t*) const override {}
    void fillFeatureVector(const Position&, int16_t*) const override {}
    void buildFeatureTable() override {}
    void updateAccumulator(Move, const Position&, int16_t*, const Position&) const override {}
    void toggleSideToMove(bool, int16_t*) const override {}
    uint32_t featureIndex(PieceType, Color, SquareIndex, bool) const override { return 0; }

private:
    std::vector<TestLayerShape> shape_;
};
