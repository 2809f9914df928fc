// The weights file "NeuralNets.nwt" (one bit-packed record per net) and the
// trainer's text weights: readers, writers and the quantisation of float weights.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "eval/nets/bit_buffer.h"
#include "eval/nets/layer_stack.h"

class NeuralNetBase;

constexpr const char* WeightsFileName = "NeuralNets.nwt";
constexpr uint32_t MaxRecordBytes = 3000000;

// One packed layer at the next byte boundary. The reader refuses, leaving the
// layer unchanged, a weight count that does not match the layer, a bit width
// outside 1..16 and values that would run past the end of the buffer.
bool writePackedLayer(const NetLayer& layer, BitBuffer& buffer);
bool readPackedLayer(NetLayer& layer, BitBuffer& buffer);
// Bits per value the writer picks for a layer (smallest b with 2^(b-1) > max |value|, else 16).
uint32_t packedLayerBits(const NetLayer& layer);

// The blob of a net: layer count, input count, the packed layers. The reader
// changes nothing unless the whole blob matches the net.
bool writeWeightsBlob(const LayerStack& stack, BitBuffer& buffer);
bool readWeightsBlob(LayerStack& stack, BitBuffer& buffer);

// One record (byte count + blob) at the stream's position. Reading refuses a
// byte count above MaxRecordBytes (the stream stays just behind the count) and a
// record cut short by the end of the file; writing reports a failed write.
bool writeWeightsRecord(const LayerStack& stack, std::FILE* file);
bool readWeightsRecord(LayerStack& stack, std::FILE* file);

// Reads one record per net, in the given order, from `path`. Each net's result is
// stored in results (when given). Returns the number read, or -1 when the file
// does not open. When the file is there but not every record could be read,
// problem (when given) receives a sentence that names the file and the fault;
// otherwise it is left empty.
int readWeightsFile(const std::string& path, const std::vector<NeuralNetBase*>& nets,
                    std::vector<bool>* results = nullptr, std::string* problem = nullptr);
// Writes one record per net to a temporary file beside `path`, then renames it
// over `path`; on any failure the old file is left whole and the result is false.
bool saveWeightsFile(const std::string& path, const std::vector<NeuralNetBase*>& nets);

// What reading a text weights file met besides its numbers.
struct TextWeightsRead {
    int systemError = 0;          // the file could not be opened or not be read to its end
    int64_t notANumberLine = 0;   // the line (from 1) of a token that is not a number; 0 for none
    std::string notANumber;       // that token
};
// Appends every number of a text weights file, whose lines are read whole
// however long they are. A number is a whole token: a token that only starts
// as one ends the reading. False when the file cannot be opened or holds such
// a token.
bool readTextWeights(const std::string& path, std::vector<float>& values);
// The same, saying what was met. Its systemError is NotRegularFileError when
// a FIFO or a device stands in the file's place.
constexpr int NotRegularFileError = -1;
bool readTextWeights(const std::string& path, std::vector<float>& values, TextWeightsRead& read);
// Appends the numbers of one line of text to values; at a token that is not a
// number it stops and answers false, the token given in notANumber when a
// place is given.
bool parseTextWeightsLine(const char* text, std::vector<float>& values, std::string* notANumber = nullptr);
// Weight = float x 256 truncated toward zero, clamped to +-32767.
int16_t quantizeWeight(float value);
// Stores the first totalWeights values (text order: input-major, then the biases)
// and returns totalWeights, or returns 0 and changes nothing when there are too few.
uint32_t quantizeWeights(LayerStack& stack, const std::vector<float>& values);
