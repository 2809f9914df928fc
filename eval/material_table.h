// The facts that depend only on the material on the board: game phase, material
// imbalance, weighted material and which network covers the position. Each
// evaluation context keeps a few entries and recomputes one when its signature
// is missing.
#pragma once

#include <cstdint>

#include "chess/position.h"

struct MaterialEntry {
    uint32_t key;
    int32_t netIndex;            // into positionNets; -1 when no loaded net accepts the position
    PackedScore imbalance;       // White's view, the same value in both halves
    int32_t weightedMaterial[2]; // non-pawn material plus 410 per queen, per colour
    int32_t nonPawnMaterial;     // mean of both colours' non-pawn material
    int32_t phase;               // 0 endgame .. 128 middlegame
};

// Material keys of both colours plus the square colours their bishops stand on.
uint32_t materialSignature(const Position& pos);
// The index of the first position net that accepts the position (only among
// the loaded ones with loadedOnly), or -1 when none does.
int firstApplicableNet(const Position& pos, bool loadedOnly);
void computeMaterialEntry(MaterialEntry& entry, const Position& pos, uint32_t key);

// Material of one colour in pieceValue units (pawns included, king excluded).
inline int materialOf(const Position& pos, Color c) { return materialValue(pos.material[c]); }
inline int pawnCountOf(const Position& pos, Color c) { return pos.materialKey[c] & 15; }
// From the bitboard: the key's queen field stops at 7.
inline int queenCountOf(const Position& pos, Color c) { return popCount(pos.piecesOf(c, Queen)); }
inline int nonPawnMaterialOf(const Position& pos, Color c) {
    return materialOf(pos, c) - pieceValue[Pawn] * pawnCountOf(pos, c);
}
