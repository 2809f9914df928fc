// ChessBaseNet: accumulator length, evaluation of its accumulator and the text
// weights with their loading flags. (Its feature table and incremental updates
// are the general net's forms and live with the general net.)
#include <cstring>
#include <vector>

#include "chess/program_directory.h"
#include "eval/nets/neural_net_base.h"
#include "eval/nets/weights_file.h"

uint32_t ChessBaseNet::setupTopology() {
    uint32_t firstDenseInputs = layers.layerCount > 1 ? layers.layers[1].inputs : 0;
    accumulatorLength = twoSided ? 2 * firstDenseInputs : firstDenseInputs;
    return accumulatorLength;
}

int32_t ChessBaseNet::evaluateAccumulator(const int16_t* accumulator) const {
    alignas(32) int16_t activations[MaxAccumulatorLength];
    uint32_t n = accumulatorLength < MaxAccumulatorLength ? accumulatorLength : MaxAccumulatorLength;
    std::memcpy(activations, accumulator, n * sizeof(int16_t));
    return forwardLayers(activations);
}

bool ChessBaseNet::loadTextWeights() { return loadTextWeightsFrom(programDirectory() + "/" + weightsPath); }

// A file with the wrong number of values is refused whole, more values as well
// as fewer, so a failed load never leaves the net with half-replaced weights.
bool ChessBaseNet::loadTextWeightsFrom(const std::string& path) {
    std::vector<float> values;
    bool ok = readTextWeights(path, values) && values.size() == layers.totalWeights && layers.totalWeights != 0 &&
              quantizeWeights(layers, values) != 0;
    if (ok) loaded = 1;
    loadedFromText = ok ? 1 : 0;
    return ok;
}
