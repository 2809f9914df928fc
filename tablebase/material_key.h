// Material keys of the tablebase registry: one number per material, computed
// alike from a table's file name and from a probed position.
#pragma once

#include <cstdint>

using TablebaseKey = uint64_t;

// Prober piece codes, shared by the file format and the move generator.
enum ProbePiece : int { NoProbePiece = 0, ProbePawn = 1, ProbeKnight = 2, ProbeBishop = 3, ProbeRook = 4,
                        ProbeQueen = 5, ProbeKing = 6 };

// Men per colour (0 = White or the first-written side) and prober piece code.
struct MaterialCounts {
    uint8_t count[2][7] = {};
};

// One fixed multiplier per colour and piece type, pawn to queen; kings do not count.
inline constexpr TablebaseKey materialKeyMultiplier[2][7] = {
    {0, 0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 0xD6E8FEB86659FD93ull,
     0xA0761D6478BD642Full, 0},
    {0, 0xE7037ED1A0B428DBull, 0x8EBC6AF09C88C6E3ull, 0x589965CC75374CC3ull, 0x1D8E4E27C47D124Full,
     0xC2B2AE3D27D4EB4Full, 0},
};

// The key with the first colour's counts weighed as White, or as Black when swapped.
constexpr TablebaseKey tablebaseKeyOfCounts(const MaterialCounts& m, bool swapColours) {
    TablebaseKey key = 0;
    for (int colour = 0; colour < 2; colour++)
        for (int piece = ProbePawn; piece <= ProbeQueen; piece++)
            key += TablebaseKey(m.count[colour][piece]) * materialKeyMultiplier[colour ^ int(swapColours)][piece];
    return key;
}
