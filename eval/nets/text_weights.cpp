// The trainer's text weights: the number reader and the quantisation of float
// weights to the int16 weight block.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "chess/text_lines.h"
#include "common/decimal_text.h"
#include "eval/nets/weights_file.h"
#include "platform/data_file_check.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A token runs up to one of these characters, so a comma or letter directly after the digits stays
// inside the token; parseTextWeightsLine then hands the token to wholeDecimalNumber, and if it
// returns nothing, reading ends at that token.
bool endsNumber(char c) { return c == '\0' || c == ' ' || c == '[' || c == ']' || c == '\n' || c == '\r'; }

// One layer's values in text order (for each input its `outputs` weights, then
// the biases) stored at their place in the block.
void storeLayer(NetLayer& layer, const float* values) {
    // The block holds the layer's weights followed by its biases, starting at weightOffset in the
    // shared weight array.
    int16_t* block = layer.weights + layer.weightOffset;
    const uint32_t weightCount = layer.inputs * layer.outputs;
    for (uint32_t r = 0; r < weightCount; r++) {
        int16_t q = quantizeWeight(values[r]);
        if (layer.inputMajor) {
            block[r] = q;
        } else {
            // Text index r is input * outputs + output; an output-major layer stores it at output
            // * inputs + input. With 3 inputs and 2 outputs, r = 3 gives input 1, output 1, stored
            // at 4.
            uint32_t input = r / layer.outputs, output = r % layer.outputs;
            block[output * layer.inputs + input] = q;
        }
    }
    // Biases follow the weights in both layouts, in output order.
    for (uint32_t o = 0; o < layer.outputs; o++) block[weightCount + o] = quantizeWeight(values[weightCount + o]);
}

}  // namespace

bool parseTextWeightsLine(const char* text, std::vector<float>& values, std::string* notANumber) {
    // A line containing "Layer" is skipped whole, even if it also holds numbers.
    if (std::strstr(text, "Layer")) return true;
    const char* p = text;
    while (*p) {
        // A number starts at a digit or at a minus sign followed by a digit; any other character
        // is stepped over one at a time.
        bool starts = isDigit(*p) || (*p == '-' && isDigit(p[1]));
        if (!starts) {
            p++;
            continue;
        }
        const char* end = p;
        while (!endsNumber(*end)) end++;
        std::string_view token(p, size_t(end - p));
        std::optional<double> value = wholeDecimalNumber(token);
        if (!value) {
            // Values already appended from earlier tokens of this line stay in values.
            if (notANumber) *notANumber = token;
            return false;
        }
        values.push_back(float(*value));
        p = end;
    }
    return true;
}

bool readTextWeights(const std::string& path, std::vector<float>& values) {
    TextWeightsRead ignored;
    return readTextWeights(path, values, ignored);
}

bool readTextWeights(const std::string& path, std::vector<float>& values, TextWeightsRead& read) {
    // Reset so a reused result carries nothing from an earlier read.
    read = TextWeightsRead{};
    platform::DataFileCheck check;
    std::FILE* file = platform::openDataFile(path, check, true);
    if (!file) {
        read.systemError = check.state == platform::DataFileState::Missing ? ENOENT
                           : check.directory                               ? EISDIR
                           : check.state == platform::DataFileState::NotRegular ? NotRegularFileError
                                                                               : check.errorCode;
        return false;
    }
    // Cleared so that a read error seen by ferror after the loop reports this loop's errno, or EIO
    // when none was set.
    errno = 0;
    TextReadPlace place;
    std::string text;
    for (int64_t line = 1; readTextLine(file, place, text); line++) {
        if (!parseTextWeightsLine(text.c_str(), values, &read.notANumber)) {
            read.notANumberLine = line;
            break;
        }
    }
    if (std::ferror(file)) read.systemError = errno ? errno : EIO;
    std::fclose(file);
    // Only a token that is not a number makes the result false once the file is open; a read error
    // sets systemError but leaves the result true.
    return read.notANumberLine == 0;
}

int16_t quantizeWeight(float value) {
    // For example, 0.5 becomes 128 and -0.01 becomes -2.56, truncated to -2.
    float scaled = value * 256.0f;
    if (std::isnan(scaled)) return 0;
    if (scaled >= 32767.0f) return 32767;
    // Clamped symmetrically, so -32768 is never produced.
    if (scaled <= -32767.0f) return -32767;
    return int16_t(scaled);  // truncation toward zero
}

uint32_t quantizeWeights(LayerStack& stack, const std::vector<float>& values) {
    // With too few values nothing is stored; values beyond totalWeights are ignored.
    if (stack.totalWeights == 0 || values.size() < stack.totalWeights) return 0;
    const float* next = values.data();
    for (uint32_t k = 0; k < stack.layerCount; k++) {
        storeLayer(stack.layers[k], next);
        // Values are consumed layer by layer in stack order, each layer taking its blockSize
        // (weights plus biases).
        next += stack.layers[k].blockSize();
    }
    updateLayerBiases(stack);
    return stack.totalWeights;
}
