// The decoding stages of the bitbase container's compression: adaptive order-0
// arithmetic decoding, run-length decoding, move-to-front decoding and the
// inverse Burrows-Wheeler transform. Every stage writes only inside the
// capacity its caller gives and answers -1 when its output would not fit or
// its input is damaged.
#pragma once

#include <cstddef>
#include <cstdint>

// The arithmetic coder's model: symbols 1..256 are the byte values, 257 ends the stream.
constexpr int ArithmeticByteSymbols = 256;
constexpr int ArithmeticEndSymbol = 257;
constexpr int ArithmeticSymbolCount = 257;
constexpr int ArithmeticMaxFrequency = 16383;
constexpr int64_t ArithmeticTopValue = 65535;
constexpr int64_t ArithmeticFirstQuarter = 16384;
constexpr int64_t ArithmeticHalf = 32768;
constexpr int64_t ArithmeticThirdQuarter = 49152;

// A Burrows-Wheeler block: L (u32, big-endian), L + 1 transformed bytes, the start
// index and the end-of-block position (u32 each, big-endian).
constexpr size_t BwtBlockOverhead = 13;

// Decodes until the end symbol; the last byte decoded before it is dropped.
int64_t arithmeticDecode(const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputCapacity);
int64_t runLengthDecode(const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputCapacity);
void moveToFrontDecode(uint8_t* data, size_t length);
// links needs room for L + 1 entries.
int64_t inverseBwt(const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputCapacity,
                   uint32_t* links, size_t linksCapacity);
