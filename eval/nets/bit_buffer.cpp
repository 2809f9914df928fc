// Bit cursor over a byte array: most significant piece first, low bits of each byte first.
#include "eval/nets/bit_buffer.h"

namespace {

constexpr uint32_t lowMask(uint32_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

}  // namespace

BitBuffer makeBitBuffer(uint8_t* data, uint32_t size) {
    BitBuffer buffer;
    buffer.data = data;
    buffer.size = size;
    return buffer;
}

void rewindBitBuffer(BitBuffer& buffer) {
    buffer.byteIndex = 0;
    buffer.bitPos = 0;
}

void alignToByte(BitBuffer& buffer) {
    if (buffer.bitPos == 0) return;
    buffer.byteIndex++;
    buffer.bitPos = 0;
}

uint32_t bytesUsed(const BitBuffer& buffer) { return buffer.byteIndex + (buffer.bitPos ? 1 : 0); }

uint64_t bitsRemaining(const BitBuffer& buffer) {
    uint64_t used = uint64_t(buffer.byteIndex) * 8 + buffer.bitPos;
    uint64_t total = uint64_t(buffer.size) * 8;
    return used >= total ? 0 : total - used;
}

bool writeBits(BitBuffer& buffer, uint32_t value, uint32_t bits) {
    if (bits == 0 || bits > 32 || bitsRemaining(buffer) < bits) return false;
    value &= lowMask(bits);
    while (bits > 0) {
        uint8_t& byte = buffer.data[buffer.byteIndex];
        // A byte is cleared when it is started, so a reused buffer needs no zeroing.
        if (buffer.bitPos == 0) byte = 0;
        uint32_t free = 8 - buffer.bitPos;
        uint32_t take = bits < free ? bits : free;
        uint32_t piece = (value >> (bits - take)) & lowMask(take);
        byte = uint8_t(byte | (piece << buffer.bitPos));
        bits -= take;
        buffer.bitPos += take;
        if (buffer.bitPos == 8) {
            buffer.bitPos = 0;
            buffer.byteIndex++;
        }
    }
    return true;
}

uint32_t readBits(BitBuffer& buffer, uint32_t bits) {
    if (bits == 0 || bits > 32) return 0;
    uint32_t value = 0;
    while (bits > 0) {
        uint32_t free = 8 - buffer.bitPos;
        uint32_t take = bits < free ? bits : free;
        uint32_t byte = buffer.byteIndex < buffer.size ? buffer.data[buffer.byteIndex] : 0;
        uint32_t piece = (byte >> buffer.bitPos) & lowMask(take);
        // take < 32 here, so the shift is defined.
        value = (value << take) | piece;
        bits -= take;
        buffer.bitPos += take;
        if (buffer.bitPos == 8) {
            buffer.bitPos = 0;
            // Past the end the cursor keeps counting so that bytesUsed stays meaningful,
            // but it never wraps.
            if (buffer.byteIndex < 0xFFFFFFFFu) buffer.byteIndex++;
        }
    }
    return value;
}

bool writeU32(BitBuffer& buffer, uint32_t value) {
    alignToByte(buffer);
    if (bitsRemaining(buffer) < 32) return false;
    for (int i = 0; i < 4; i++) buffer.data[buffer.byteIndex++] = uint8_t(value >> (8 * i));
    return true;
}

uint32_t readU32(BitBuffer& buffer) {
    alignToByte(buffer);
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) {
        uint32_t byte = buffer.byteIndex < buffer.size ? buffer.data[buffer.byteIndex] : 0;
        value |= byte << (8 * i);
        if (buffer.byteIndex < 0xFFFFFFFFu) buffer.byteIndex++;
    }
    return value;
}
