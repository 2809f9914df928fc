// The network class tree's two shared bases: NeuralNetBase (layer stack, file
// names, generic forward pass, weights serialisation) and ChessBaseNet (feature
// table, accumulator bookkeeping, loading flags, text weights).
//
// The nets are created once at start-up and live until the process ends, so the
// family has no virtual destructor; the bases' destructors are protected so that
// a net cannot be deleted through them.
//
// ChessBaseNet's buildFeatureTable, updateAccumulator and toggleSideToMove are
// the general net's forms and are defined with the general net.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "chess/position.h"
#include "chess/types.h"
#include "eval/nets/bit_buffer.h"
#include "eval/nets/layer_stack.h"

// Values of the pawn-structure net that the general net adds per perspective.
constexpr int PawnNetOutputs = 14;

// Active inputs of one position; a list ignores entries beyond its capacity.
template <uint32_t Capacity>
struct FeatureListOf {
    uint32_t count = 0;
    uint32_t index[Capacity];

    void add(uint32_t input) {
        if (count < Capacity) index[count++] = input;
    }
};
constexpr uint32_t MaxPerspectiveFeatures = 48;
constexpr uint32_t MaxChessNetFeatures = 96;
using FeatureList = FeatureListOf<MaxPerspectiveFeatures>;
using ChessNetFeatureList = FeatureListOf<MaxChessNetFeatures>;

// A two-sided net's active inputs: White's perspective, then Black's.
struct FeatureLists {
    FeatureList white;
    FeatureList black;
};

// Mode argument of serializeBlob and serializeRecord: 1 writes, anything else reads.
constexpr int SerializeRead = 0;
constexpr int SerializeWrite = 1;

class NeuralNetBase {
public:
    LayerStack layers;
    std::string weightsPath;
    std::string pawnWeightsPath;
    std::string binaryPath;
    std::string dataPath;
    std::string labelsPath;
    std::string structPath;
    std::string name;
    std::string trainCommand;
    std::string retrainCommand;

    // Declares the layers, builds the feature table, allocates the weights;
    // returns the accumulator length.
    virtual uint32_t setupTopology() = 0;
    virtual bool isApplicable(const Position& pos) const = 0;
    virtual void refreshAccumulator(const Position& pos, int16_t* accumulator) const = 0;
    // Scores a copy of the accumulator; the caller's values are not changed.
    virtual int32_t evaluateAccumulator(const int16_t* accumulator) const;
    virtual int32_t evaluateWithPawnStructure(const int16_t* accumulator,
                                              const int16_t pawnOutputs[2][PawnNetOutputs]) const;
    // Runs the layers after the feature layer; rectifies the activations in place.
    virtual int32_t forwardLayers(int16_t* activations) const;
    virtual int32_t evaluatePosition(const Position& pos) const;
    virtual void setName(const std::string& netName);
    virtual bool loadTextWeights();
    // The net's packed weights, from the start of the buffer (mode SerializeWrite
    // writes, any other mode reads; a failed read changes nothing).
    virtual bool serializeBlob(BitBuffer& buffer, int mode);
    // One record of the weights file at the stream's position.
    virtual bool serializeRecord(std::FILE* file, int mode);

    NeuralNetBase(const NeuralNetBase&) = delete;
    NeuralNetBase& operator=(const NeuralNetBase&) = delete;

protected:
    NeuralNetBase() = default;
    ~NeuralNetBase() = default;
    // Values the generic evaluateAccumulator copies: the feature layer's outputs.
    uint32_t activationCount() const { return layers.layerCount ? layers.layers[0].outputs : 0; }
};

class ChessBaseNet : public NeuralNetBase {
public:
    uint32_t hiddenPerSide = 0;
    int32_t maxImbalance = 2147483647;
    int32_t outputScale = 21;
    uint32_t ownFeatureCount = 0;
    uint32_t otherFeatureCount = 0;
    uint32_t accumulatorLength = 0;
    uint8_t loaded = 0;
    uint8_t loadedFromText = 0;
    int32_t pawnNetIndex = 0;
    uint8_t twoSided = 0;
    uint8_t exportMirrored = 0;
    // Input indices by PieceCode row, square and mirror variant (rows 6 and 7 stay zero).
    alignas(64) uint16_t featureTable[14][512] = {};

    // Sets accumulatorLength (layer 1's inputs, doubled when twoSided) and returns it.
    // Subclasses call it at the end of their own setupTopology.
    uint32_t setupTopology() override;
    int32_t evaluateAccumulator(const int16_t* accumulator) const override;
    // Program directory + "/" + weightsPath.
    bool loadTextWeights() override;

    virtual void fillFeatureVector(const Position& pos, int16_t* out) const = 0;
    virtual void buildFeatureTable();
    // On entry the accumulator holds the values of `before`, on return those of `after`.
    virtual void updateAccumulator(Move move, const Position& before, int16_t* accumulator,
                                   const Position& after) const;
    virtual void toggleSideToMove(bool blackToMove, int16_t* accumulator) const;
    virtual uint32_t featureIndex(PieceType type, Color color, SquareIndex square, bool mirror) const = 0;

    // The body of loadTextWeights for an explicit file: the weights change, and
    // the flags are raised, only when the file holds exactly totalWeights numbers.
    // loadedFromText is set to the result; loaded is raised on success only.
    bool loadTextWeightsFrom(const std::string& path);
    // The same; when a file that is there is refused, *rejection says why
    // (cannot be read, a line with a token that is not a number, no numbers,
    // another count than the net's weights).
    bool loadTextWeightsFrom(const std::string& path, std::string* rejection);
    // Why loadTextWeightsFrom would refuse the file (a missing one too), read
    // without touching the net; empty when the net would take it.
    std::string textWeightsRefusal(const std::string& path) const;

protected:
    ChessBaseNet() = default;
    ~ChessBaseNet() = default;
};
