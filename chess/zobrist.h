// Zobrist keys and the small fast generator they are drawn from. Book files
// store positions under these keys, so seed, warm-up and draw order are fixed.
#pragma once

#include <cstdint>
#include <mutex>

#include "chess/types.h"

// Jenkins' small fast 64-bit generator.
struct JsfRandom {
    uint64_t a = 0xf1ea5eed, b = 0xd4e12c77, c = 0xd4e12c77, d = 0xd4e12c77;

    explicit JsfRandom(int warmUpRounds = 0) {
        for (int i = 0; i < warmUpRounds; i++) next();
    }
    uint64_t next() {
        uint64_t e = a - rotl(b, 7);
        a = b ^ rotl(c, 13);
        b = c + rotl(d, 37);
        c = d + e;
        d = e + a;
        return d;
    }

private:
    static constexpr uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
};

// The program's main generator: warmed up with 73 rounds before main runs; the
// keys are its first 1153 draws, later users draw under mainRandomMutex.
extern JsfRandom mainRandom;
extern std::mutex mainRandomMutex;
uint64_t drawMainRandom();

struct ZobristKeys {
    uint64_t pieceKeys[16][64];
    uint64_t enPassantKeys[64];
    uint64_t castlingKeys[64];
    uint64_t sideKey;
};
extern ZobristKeys zobrist;

void initZobristKeys();
uint64_t computeHash(const uint8_t board[64], int sideToMove, int enPassant, int castlingRights);
uint64_t computePawnKingHash(const uint8_t board[64]);
