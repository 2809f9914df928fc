// Encoder for the bitbase container, the inverse of each decoding stage of the
// program's reader: run-length coding, the Burrows-Wheeler transform with an
// end-of-block symbol, move-to-front coding and adaptive arithmetic coding,
// plus the container entries and the block-deduplicated bitbase records.
// Header-only so that the tests and the file-building tool can both include it;
// the program itself never encodes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "eval/bitbases/bitbase_archive.h"
#include "eval/bitbases/bitbase_decoder.h"
#include "platform/file_open.h"

using ByteVector = std::vector<uint8_t>;

// Run-length coding: after a byte that completes three equal bytes in a row (the
// history starts as 1, 0), the number of further copies follows, in pieces of 255.
inline ByteVector encodeRunLength(const ByteVector& input) {
    ByteVector out;
    out.reserve(input.size() + input.size() / 64 + 16);
    int last = 0;
    int beforeLast = 1;
    size_t i = 0;
    while (i < input.size()) {
        uint8_t c = input[i++];
        out.push_back(c);
        bool runComplete = c == last && c == beforeLast;
        beforeLast = last;
        last = c;
        if (!runComplete) continue;
        size_t count = 0;
        while (i < input.size() && input[i] == c) {
            count++;
            i++;
        }
        for (; count >= 255; count -= 255) out.push_back(255);
        out.push_back(uint8_t(count));
    }
    return out;
}

inline ByteVector encodeMoveToFront(const ByteVector& input) {
    uint8_t table[256];
    for (int i = 0; i < 256; i++) table[i] = uint8_t(i);
    ByteVector out(input.size());
    for (size_t k = 0; k < input.size(); k++) {
        uint8_t value = input[k];
        uint8_t index = uint8_t(std::find(table, table + 256, value) - table);
        std::memmove(table + 1, table, index);
        table[0] = value;
        out[k] = index;
    }
    return out;
}

// Rotation order of text + end-of-block, the end-of-block sorting after every
// byte. It is unique, so rotations sort like suffixes: prefix doubling.
inline std::vector<uint32_t> sortRotations(const ByteVector& text) {
    size_t n = text.size() + 1;
    std::vector<uint32_t> order(n);
    std::vector<int64_t> rank(n), next(n);
    for (size_t i = 0; i < n; i++) {
        order[i] = uint32_t(i);
        rank[i] = i < text.size() ? text[i] : 256;
    }
    for (size_t k = 1;; k <<= 1) {
        auto key = [&](uint32_t i) { return std::make_pair(rank[i], i + k < n ? rank[i + k] : -1); };
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
        next[order[0]] = 0;
        for (size_t i = 1; i < n; i++) next[order[i]] = next[order[i - 1]] + (key(order[i - 1]) < key(order[i]) ? 1 : 0);
        rank.swap(next);
        if (rank[order[n - 1]] == int64_t(n - 1)) break;
    }
    return order;
}

inline void appendBigEndian32(ByteVector& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// Block: L, the last column (with a place-holder at the end-of-block row), the row
// whose rotation starts at the text's second byte, and the end-of-block row.
inline ByteVector encodeBwtBlock(const ByteVector& text) {
    std::vector<uint32_t> order = sortRotations(text);
    ByteVector block;
    block.reserve(text.size() + BwtBlockOverhead);
    appendBigEndian32(block, uint32_t(text.size()));
    uint32_t start = 0;
    uint32_t endOfBlock = 0;
    for (size_t row = 0; row < order.size(); row++) {
        uint32_t rotation = order[row];
        if (rotation == 0) endOfBlock = uint32_t(row);
        if (rotation == 1) start = uint32_t(row);
        block.push_back(rotation == 0 ? 0 : text[rotation - 1]);
    }
    appendBigEndian32(block, text.empty() ? 0 : start);
    appendBigEndian32(block, endOfBlock);
    return block;
}

// The adaptive order-0 model of Witten, Neal and Cleary, as the decoder keeps it.
struct ArithmeticEncoderModel {
    int byteToIndex[256];
    int indexToByte[ArithmeticSymbolCount + 1];
    int freq[ArithmeticSymbolCount + 1];
    int cumFreq[ArithmeticSymbolCount + 1];

    ArithmeticEncoderModel() {
        for (int b = 0; b < 256; b++) {
            byteToIndex[b] = b + 1;
            indexToByte[b + 1] = b;
        }
        indexToByte[0] = 0;
        for (int i = 0; i <= ArithmeticSymbolCount; i++) {
            freq[i] = 1;
            cumFreq[i] = ArithmeticSymbolCount - i;
        }
        freq[0] = 0;
    }

    void update(int symbol) {
        if (cumFreq[0] == ArithmeticMaxFrequency) {
            int cum = 0;
            for (int i = ArithmeticSymbolCount; i >= 0; i--) {
                freq[i] = (freq[i] + 1) / 2;
                cumFreq[i] = cum;
                cum += freq[i];
            }
        }
        int i = symbol;
        while (freq[i] == freq[i - 1]) i--;
        if (i < symbol) {
            int byteAtI = indexToByte[i];
            int byteAtSymbol = indexToByte[symbol];
            indexToByte[i] = byteAtSymbol;
            indexToByte[symbol] = byteAtI;
            byteToIndex[byteAtI] = symbol;
            byteToIndex[byteAtSymbol] = i;
        }
        freq[i]++;
        while (i > 0) cumFreq[--i]++;
    }
};

// Bits leave least significant bit of each byte first.
class ArithmeticEncoder {
public:
    void encode(int symbol, const ArithmeticEncoderModel& model) {
        int64_t range = high_ - low_ + 1;
        int64_t total = model.cumFreq[0];
        high_ = low_ + range * model.cumFreq[symbol - 1] / total - 1;
        low_ = low_ + range * model.cumFreq[symbol] / total;
        for (;;) {
            if (high_ < ArithmeticHalf) {
                bitPlusFollow(0);
            } else if (low_ >= ArithmeticHalf) {
                bitPlusFollow(1);
                low_ -= ArithmeticHalf;
                high_ -= ArithmeticHalf;
            } else if (low_ >= ArithmeticFirstQuarter && high_ < ArithmeticThirdQuarter) {
                bitsToFollow_++;
                low_ -= ArithmeticFirstQuarter;
                high_ -= ArithmeticFirstQuarter;
            } else {
                break;
            }
            low_ = 2 * low_;
            high_ = 2 * high_ + 1;
        }
    }

    ByteVector finish() {
        bitsToFollow_++;
        bitPlusFollow(low_ < ArithmeticFirstQuarter ? 0 : 1);
        if (bitsToGo_ < 8) out_.push_back(uint8_t(buffer_ >> bitsToGo_));
        return std::move(out_);
    }

private:
    void outputBit(int bit) {
        buffer_ >>= 1;
        if (bit) buffer_ |= 0x80;
        if (--bitsToGo_ == 0) {
            out_.push_back(uint8_t(buffer_));
            bitsToGo_ = 8;
            buffer_ = 0;
        }
    }
    void bitPlusFollow(int bit) {
        outputBit(bit);
        for (; bitsToFollow_ > 0; bitsToFollow_--) outputBit(!bit);
    }

    int64_t low_ = 0;
    int64_t high_ = ArithmeticTopValue;
    int64_t bitsToFollow_ = 0;
    int buffer_ = 0;
    int bitsToGo_ = 8;
    ByteVector out_;
};

// Exactly these bytes, then the end symbol. The decoder drops the last byte
// before the end symbol, so this alone does not round-trip.
inline ByteVector encodeArithmeticSymbols(const ByteVector& bytes) {
    ArithmeticEncoderModel model;
    ArithmeticEncoder encoder;
    for (uint8_t b : bytes) {
        int symbol = model.byteToIndex[b];
        encoder.encode(symbol, model);
        model.update(symbol);
    }
    encoder.encode(ArithmeticEndSymbol, model);
    return encoder.finish();
}

// The round-tripping form: one filler byte goes before the end symbol.
inline ByteVector encodeArithmetic(const ByteVector& input) {
    ByteVector withFiller = input;
    withFiller.push_back(0);
    return encodeArithmeticSymbols(withFiller);
}

// All five stages, in the reverse of the decoding order; nothing when a stage
// would not fit the reader's working buffers.
inline std::optional<ByteVector> compressEntry(const ByteVector& content) {
    ByteVector runsB = encodeRunLength(content);
    if (runsB.size() + BwtBlockOverhead > ArchiveWorkBufferSize) return std::nullopt;
    ByteVector runsA = encodeRunLength(encodeMoveToFront(encodeBwtBlock(runsB)));
    if (runsA.size() > ArchiveWorkBufferSize) return std::nullopt;
    ByteVector packed = encodeArithmetic(runsA);
    if (packed.size() > size_t(ArchiveMaxPackedSize)) return std::nullopt;
    return packed;
}

inline void appendLittleEndian(ByteVector& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back(uint8_t(value >> (8 * i)));
}

// Header (kind, reserved, nameLength, packedSize), name, packed bytes.
inline void appendArchiveEntry(ByteVector& file, int kind, const std::string& name, const ByteVector& packed) {
    file.push_back(uint8_t(int8_t(kind)));
    file.push_back(0);
    appendLittleEndian(file, uint16_t(name.size()), 2);
    appendLittleEndian(file, uint32_t(packed.size()), 4);
    file.insert(file.end(), name.begin(), name.end());
    file.insert(file.end(), packed.begin(), packed.end());
}

// The whole bitbase file: content too large for one entry is split over several
// entries of the same name, which the reader appends in order.
inline ByteVector buildBitbaseArchive(const ByteVector& content, size_t firstTry = 1000000) {
    ByteVector file;
    size_t done = 0;
    do {
        size_t chunk = std::min(content.size() - done, firstTry);
        for (;;) {
            ByteVector piece(content.begin() + ptrdiff_t(done), content.begin() + ptrdiff_t(done + chunk));
            if (std::optional<ByteVector> packed = compressEntry(piece)) {
                appendArchiveEntry(file, 1, BitbaseFileName, *packed);
                break;
            }
            if (chunk <= 1) throw std::runtime_error("bitbase content does not compress into an entry");
            chunk /= 2;
        }
        done += chunk;
    } while (done < content.size());
    return file;
}

// One bitbase record: the bit array cut into blocks of blockSize bytes (a power
// of two; the array is padded with zero bytes to whole blocks), equal blocks stored once.
inline ByteVector serializeBitbaseRecord(ByteVector bitArray, uint32_t blockSize) {
    if (blockSize == 0 || (blockSize & (blockSize - 1)) != 0) throw std::invalid_argument("block size");
    bitArray.resize((bitArray.size() + blockSize - 1) / blockSize * blockSize, 0);
    std::map<std::string, uint16_t> known;
    std::vector<uint16_t> index;
    ByteVector blocks;
    for (size_t at = 0; at < bitArray.size(); at += blockSize) {
        std::string block(bitArray.begin() + ptrdiff_t(at), bitArray.begin() + ptrdiff_t(at + blockSize));
        auto found = known.find(block);
        if (found == known.end()) {
            if (known.size() > 0xFFFF) throw std::length_error("more than 65536 distinct blocks");
            found = known.emplace(block, uint16_t(known.size())).first;
            blocks.insert(blocks.end(), block.begin(), block.end());
        }
        index.push_back(found->second);
    }
    ByteVector record;
    appendLittleEndian(record, bitArray.size(), 4);
    appendLittleEndian(record, known.size(), 4);
    appendLittleEndian(record, blockSize, 4);
    for (uint16_t i : index) appendLittleEndian(record, i, 2);
    record.insert(record.end(), blocks.begin(), blocks.end());
    return record;
}

inline bool writeFileBytes(const std::string& path, const ByteVector& bytes) {
    std::ofstream file(platform::filePath(path), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}
