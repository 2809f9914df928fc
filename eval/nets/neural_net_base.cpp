// NeuralNetBase: the generic forward chain, evaluation from an accumulator or a
// position, the net's file names and its weights record.
#include "eval/nets/neural_net_base.h"

#include <cstring>
#include <vector>

#include "chess/program_directory.h"
#include "eval/nets/kernels.h"
#include "eval/nets/weights_file.h"

// The copy lets forwardLayers rectify in place without changing the caller's values. Only
// activationCount() values are copied, so layer 0's output count must not exceed
// MaxAccumulatorLength.
int32_t NeuralNetBase::evaluateAccumulator(const int16_t* accumulator) const {
    alignas(32) int16_t activations[MaxAccumulatorLength];
    std::memcpy(activations, accumulator, activationCount() * sizeof(int16_t));
    return forwardLayers(activations);
}

// The base form ignores both arguments and scores 0; a net that adds pawn-structure outputs has to
// override it.
int32_t NeuralNetBase::evaluateWithPawnStructure(const int16_t*, const int16_t[2][PawnNetOutputs]) const { return 0; }

int32_t NeuralNetBase::forwardLayers(int16_t* activations) const {
    const LayerStack& stack = layers;
    // An empty stack scores 0. With a single layer the score is the first feature output, after
    // rectification unless that layer is linear.
    if (stack.layerCount == 0) return 0;
    if (!stack.layers[0].linear) rectifyInPlace(activations, stack.layers[0].outputs);
    if (stack.layerCount == 1) return activations[0];

    // Each later layer writes into scratch at its spec's outputOffset and reads the previous
    // layer's output. The offsets must therefore keep a layer's output clear of its input, and
    // every layer must fit in MaxScratchActivations.
    alignas(32) int16_t scratch[MaxScratchActivations];
    const int16_t* in = activations;
    for (uint32_t k = 1; k < stack.layerCount; k++) {
        int16_t* out = scratch + stack.specs[k].outputOffset;
        denseLayerForward(stack.layers[k], in, out);
        in = out;
    }
    // The score is the first value of the last layer's output.
    return in[0];
}

int32_t NeuralNetBase::evaluatePosition(const Position& pos) const {
    alignas(32) int16_t accumulator[MaxAccumulatorLength];
    // The accumulator is local, so forwardLayers may rectify it in place.
    refreshAccumulator(pos, accumulator);
    return forwardLayers(accumulator);
}

void NeuralNetBase::setName(const std::string& netName) {
    const std::string dir = TrainingNetFolder;
    name = netName;
    // Every path is TrainingNetFolder followed by the net name and a fixed suffix. For the name
    // "PawnKingEndgame" the text weights are TrainingNetFolder + "PawnKingEndgameWeights.txt".
    weightsPath = dir + netName + "Weights.txt";
    pawnWeightsPath = dir + netName + "PawnWeights.txt";
    binaryPath = dir + netName + "Weights.bin";
    dataPath = dir + netName + "Data.dat";
    labelsPath = dir + netName + "Labels.dat";
    structPath = dir + netName + "Struct.txt";
    trainCommand = "python trainNet.py " + netName;
    retrainCommand = "python reTrainNet.py " + netName;
}

// The base form reads weightsPath as it stands (relative to the working
// directory) and keeps no flags; it takes the weights only on an exact count.
bool NeuralNetBase::loadTextWeights() {
    std::vector<float> values;
    if (!readTextWeights(weightsPath, values)) return false;
    // A wrong count returns false before quantizing, so the current weights stay.
    if (values.size() != layers.totalWeights) return false;
    return quantizeWeights(layers, values) != 0;
}

bool NeuralNetBase::serializeBlob(BitBuffer& buffer, int mode) {
    // The rewind makes both reading and writing start at the buffer's beginning, whatever an
    // earlier call left.
    rewindBitBuffer(buffer);
    return mode == SerializeWrite ? writeWeightsBlob(layers, buffer) : readWeightsBlob(layers, buffer);
}

bool NeuralNetBase::serializeRecord(std::FILE* file, int mode) {
    return mode == SerializeWrite ? writeWeightsRecord(layers, file) : readWeightsRecord(layers, file);
}
