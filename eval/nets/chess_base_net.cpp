// ChessBaseNet: accumulator length, evaluation of its accumulator and the text
// weights with their loading flags. (Its feature table and incremental updates
// are the general net's forms and live with the general net.)
#include <cerrno>
#include <cstring>
#include <string>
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

namespace {

// A file that is not there is no rejection: most nets have no trained weights.
std::string textWeightsRejection(size_t valueCount, uint32_t totalWeights, const TextWeightsRead& read) {
    if (read.systemError == ENOENT) return {};
    if (read.systemError == NotRegularFileError) return "it is not a regular file";
    if (read.systemError) return std::string("it cannot be read: ") + std::strerror(read.systemError);
    if (read.notANumberLine)
        return "its line " + std::to_string(read.notANumberLine) + " holds \"" + read.notANumber +
               "\", which is not a number";
    if (valueCount == 0) return "it holds no numbers";
    return "it holds " + std::to_string(valueCount) + " numbers where the net has " + std::to_string(totalWeights) +
           " weights";
}

// The file's values, when they are exactly the net's weights: no more, no fewer.
bool readWholeTextWeights(const std::string& path, const LayerStack& layers, std::vector<float>& values,
                          TextWeightsRead& read) {
    return readTextWeights(path, values, read) && values.size() == layers.totalWeights && layers.totalWeights != 0;
}

}  // namespace

bool ChessBaseNet::loadTextWeights() { return loadTextWeightsFrom(programDirectory() + "/" + weightsPath); }

// A file with the wrong number of values is refused whole, more values as well
// as fewer, so a failed load never leaves the net with half-replaced weights.
bool ChessBaseNet::loadTextWeightsFrom(const std::string& path) { return loadTextWeightsFrom(path, nullptr); }

bool ChessBaseNet::loadTextWeightsFrom(const std::string& path, std::string* rejection) {
    std::vector<float> values;
    TextWeightsRead read;
    bool ok = readWholeTextWeights(path, layers, values, read) && quantizeWeights(layers, values) != 0;
    if (ok) loaded = 1;
    loadedFromText = ok ? 1 : 0;
    if (!ok && rejection) *rejection = textWeightsRejection(values.size(), layers.totalWeights, read);
    return ok;
}

std::string ChessBaseNet::textWeightsRefusal(const std::string& path) const {
    std::vector<float> values;
    TextWeightsRead read;
    if (readWholeTextWeights(path, layers, values, read)) return {};
    if (read.systemError == ENOENT) return "it is not there";
    return textWeightsRejection(values.size(), layers.totalWeights, read);
}
