// A cursor over a byte array for bit-packed data (weights file, bitbases).
// Values are cut from their most significant end; each piece fills the lowest
// free bits of the current byte, and bytes fill from bit 0 upward. Reads beyond
// the end of the data give zero bits; writes that would not fit are refused.
#pragma once

#include <cstdint>

struct BitBuffer {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t byteIndex = 0;
    uint32_t bitPos = 0;  // 0-7, the next free bit of the current byte
    uint32_t bitsPerByte = 8;
};

BitBuffer makeBitBuffer(uint8_t* data, uint32_t size);
void rewindBitBuffer(BitBuffer& buffer);
// Moves to the start of the next byte unless the cursor already stands at one.
void alignToByte(BitBuffer& buffer);
// Bytes touched so far, a final partly filled byte included.
uint32_t bytesUsed(const BitBuffer& buffer);
// Bits between the cursor and the end of the data.
uint64_t bitsRemaining(const BitBuffer& buffer);

// bits from 1 to 32. A write that would run past the end writes nothing and returns false.
bool writeBits(BitBuffer& buffer, uint32_t value, uint32_t bits);
uint32_t readBits(BitBuffer& buffer, uint32_t bits);

// Little-endian u32 starting at the next byte boundary.
bool writeU32(BitBuffer& buffer, uint32_t value);
uint32_t readU32(BitBuffer& buffer);
