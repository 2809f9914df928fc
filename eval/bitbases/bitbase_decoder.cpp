// Decoding stages of the bitbase container: the adaptive arithmetic decoder of
// Witten, Neal and Cleary with 16-bit code values, the two-byte-trigger
// run-length decoder, move-to-front decoding and the inverse Burrows-Wheeler
// transform with an end-of-block symbol that sorts after every byte.
#include "eval/bitbases/bitbase_decoder.h"

#include <cstring>

namespace {

// Symbols are kept in order of falling frequency; cumFreq[i] is the total
// frequency of the symbols after position i, so cumFreq[0] is the total.
struct ArithmeticModel {
    uint8_t indexToByte[ArithmeticSymbolCount + 1];
    int freq[ArithmeticSymbolCount + 1];
    int cumFreq[ArithmeticSymbolCount + 1];
};

void startModel(ArithmeticModel& model) {
    for (int i = 0; i < ArithmeticByteSymbols; i++) model.indexToByte[i + 1] = uint8_t(i);
    model.indexToByte[0] = 0;
    for (int i = 0; i <= ArithmeticSymbolCount; i++) {
        model.freq[i] = 1;
        model.cumFreq[i] = ArithmeticSymbolCount - i;
    }
    // Position 0 is a guard: its zero frequency stops the search for equal frequencies.
    model.freq[0] = 0;
}

void halveFrequencies(ArithmeticModel& model) {
    int cum = 0;
    for (int i = ArithmeticSymbolCount; i >= 0; i--) {
        model.freq[i] = (model.freq[i] + 1) / 2;
        model.cumFreq[i] = cum;
        cum += model.freq[i];
    }
}

void updateModel(ArithmeticModel& model, int symbol) {
    if (model.cumFreq[0] >= ArithmeticMaxFrequency) halveFrequencies(model);
    int i = symbol;
    while (model.freq[i] == model.freq[i - 1]) i--;
    if (i < symbol) {
        uint8_t moved = model.indexToByte[i];
        model.indexToByte[i] = model.indexToByte[symbol];
        model.indexToByte[symbol] = moved;
    }
    model.freq[i]++;
    while (i > 0) model.cumFreq[--i]++;
}

// Least significant bit of each byte first; bits past the input read as 0.
struct InputBits {
    const uint8_t* data;
    size_t length;
    uint64_t position = 0;

    int next() {
        uint64_t byte = position >> 3;
        int bit = byte < length ? (data[byte] >> (position & 7)) & 1 : 0;
        position++;
        return bit;
    }
};

struct DecoderState {
    int64_t low = 0;
    int64_t high = ArithmeticTopValue;
    int64_t value = 0;
};

int decodeSymbol(DecoderState& state, const ArithmeticModel& model, InputBits& bits) {
    int64_t range = state.high - state.low + 1;
    int64_t total = model.cumFreq[0];
    int64_t cum = ((state.value - state.low + 1) * total - 1) / range;
    // The bound keeps a value outside [low, high] from running past the table.
    int symbol = 1;
    while (symbol < ArithmeticEndSymbol && model.cumFreq[symbol] > cum) symbol++;
    state.high = state.low + range * model.cumFreq[symbol - 1] / total - 1;
    state.low = state.low + range * model.cumFreq[symbol] / total;
    for (;;) {
        if (state.high < ArithmeticHalf) {
        } else if (state.low >= ArithmeticHalf) {
            state.value -= ArithmeticHalf;
            state.low -= ArithmeticHalf;
            state.high -= ArithmeticHalf;
        } else if (state.low >= ArithmeticFirstQuarter && state.high < ArithmeticThirdQuarter) {
            state.value -= ArithmeticFirstQuarter;
            state.low -= ArithmeticFirstQuarter;
            state.high -= ArithmeticFirstQuarter;
        } else {
            break;
        }
        state.low = 2 * state.low;
        state.high = 2 * state.high + 1;
        state.value = 2 * state.value + bits.next();
    }
    return symbol;
}

uint32_t readBigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

int64_t arithmeticDecode(const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputCapacity) {
    ArithmeticModel model;
    startModel(model);
    InputBits bits{input, inputLength};
    DecoderState state;
    for (int i = 0; i < 16; i++) state.value = 2 * state.value + bits.next();

    // The byte decoded last before the end symbol is not part of the output, so
    // each byte is held back until the next one arrives.
    int pending = -1;
    size_t written = 0;
    for (;;) {
        int symbol = decodeSymbol(state, model, bits);
        if (symbol == ArithmeticEndSymbol) break;
        if (pending >= 0) {
            if (written >= outputCapacity) return -1;
            output[written++] = uint8_t(pending);
        }
        pending = model.indexToByte[symbol];
        updateModel(model, symbol);
    }
    // No byte at all before the end symbol: no encoder writes that, so the stream is damaged.
    if (pending < 0) return -1;
    return int64_t(written);
}

int64_t runLengthDecode(const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputCapacity) {
    size_t written = 0;
    // Before the first byte the remembered bytes count as 0 (last) and 1.
    int last = 0;
    int beforeLast = 1;
    size_t i = 0;
    while (i < inputLength) {
        uint8_t c = input[i++];
        if (written >= outputCapacity) return -1;
        output[written++] = c;
        bool runComplete = c == last && c == beforeLast;
        beforeLast = last;
        last = c;
        if (!runComplete || i >= inputLength) continue;
        size_t count = input[i++];
        while (count == 255) {
            if (outputCapacity - written < 255) return -1;
            std::memset(output + written, c, 255);
            written += 255;
            count = i < inputLength ? input[i++] : 0;
        }
        if (outputCapacity - written < count) return -1;
        std::memset(output + written, c, count);
        written += count;
    }
    return int64_t(written);
}

void moveToFrontDecode(uint8_t* data, size_t length) {
    uint8_t table[256];
    for (int i = 0; i < 256; i++) table[i] = uint8_t(i);
    for (size_t k = 0; k < length; k++) {
        uint8_t index = data[k];
        uint8_t value = table[index];
        std::memmove(table + 1, table, index);
        table[0] = value;
        data[k] = value;
    }
}

int64_t inverseBwt(const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputCapacity,
                   uint32_t* links, size_t linksCapacity) {
    if (inputLength < BwtBlockOverhead) return -1;
    uint64_t length = readBigEndian32(input);
    if (length > inputLength - BwtBlockOverhead) return -1;
    if (length == 0) return 0;
    if (length > outputCapacity || length + 1 > linksCapacity) return -1;

    const uint8_t* text = input + 4;
    uint64_t start = readBigEndian32(text + length + 1);
    uint64_t endOfBlock = readBigEndian32(text + length + 5);
    if (start > length || endOfBlock > length) return -1;

    // Symbol 256 stands for the end of block and sorts after every byte.
    uint32_t offsets[257] = {};
    for (uint64_t i = 0; i <= length; i++) offsets[i == endOfBlock ? 256 : text[i]]++;
    uint32_t sum = 0;
    for (uint32_t& offset : offsets) {
        uint32_t count = offset;
        offset = sum;
        sum += count;
    }
    for (uint64_t i = 0; i <= length; i++) links[offsets[i == endOfBlock ? 256 : text[i]]++] = uint32_t(i);

    uint64_t p = start;
    for (uint64_t k = 0; k < length; k++) {
        output[k] = text[p];
        p = links[p];
    }
    return int64_t(length);
}
