// Material entry: phase, imbalance, weighted material and the choice of network.
#include "eval/material_table.h"

#include "chess/board_tables.h"
#include "eval/nets/net_registry.h"

namespace {

constexpr uint32_t WhiteDarkBishop = 0x88888888u;
constexpr uint32_t WhiteLightBishop = 0xa513981eu;
constexpr uint32_t BlackDarkBishop = 0xc9310fbau;
constexpr uint32_t BlackLightBishop = 0xda0a87b4u;

constexpr int QueenAttackWeight = 410;
constexpr int LargeLeadThreshold = 876;
constexpr int LargeLeadBonus = 200;
constexpr int PhaseEndgameMaterial = 1150;
constexpr int PhaseMiddlegameMaterial = 2700;
constexpr int PhaseRange = PhaseMiddlegameMaterial - PhaseEndgameMaterial;

int phaseOf(int nonPawnMaterial) {
    if (nonPawnMaterial >= PhaseMiddlegameMaterial) return 128;
    if (nonPawnMaterial > PhaseEndgameMaterial) return (nonPawnMaterial - PhaseEndgameMaterial) * 128 / PhaseRange;
    return 0;
}

// A large lead is worth more while the losing side has no queen to fight back with.
int materialDifference(const Position& pos) {
    int d = materialOf(pos, White) - materialOf(pos, Black);
    if (d >= LargeLeadThreshold && queenCountOf(pos, Black) == 0)
        d += LargeLeadBonus;
    else if (d <= -LargeLeadThreshold && queenCountOf(pos, White) == 0)
        d -= LargeLeadBonus;
    return d;
}

// Keys whose counts stopped at 7 do not tell 7, 8 or 9 pieces apart; the real
// counts past 7 are mixed into the signature so that the cached entry is not
// taken for another material.
constexpr uint16_t KeyFieldsAtMax = 0x2490;  // lowest bit of the knight, bishop, rook and queen fields

bool mayHoldCountsPastSeven(uint16_t key) { return (key & (key >> 1) & (key >> 2) & KeyFieldsAtMax) != 0; }

uint32_t countsPastSeven(const Position& pos) {
    uint32_t excess = 0;
    for (int c = White; c <= Black; c++)
        for (int t = Knight; t <= Queen; t++) {
            int n = popCount(pos.piecesOf(Color(c), PieceType(t)));
            excess = excess * 4 + uint32_t(n > 7 ? n - 7 : 0);
        }
    return excess;
}

}  // namespace

int firstApplicableNet(const Position& pos, bool loadedOnly) {
    for (size_t i = 0; i < positionNets.size(); i++)
        if ((positionNets[i]->loaded || !loadedOnly) && positionNets[i]->isApplicable(pos)) return int(i);
    return -1;
}

uint32_t materialSignature(const Position& pos) {
    uint32_t sig = (uint32_t(pos.materialKey[Black]) << 16) + pos.materialKey[White];
    Bitboard whiteBishops = pos.piecesOf(White, Bishop);
    Bitboard blackBishops = pos.piecesOf(Black, Bishop);
    if (whiteBishops & darkSquares) sig ^= WhiteDarkBishop;
    if (whiteBishops & lightSquares) sig ^= WhiteLightBishop;
    if (blackBishops & darkSquares) sig ^= BlackDarkBishop;
    if (blackBishops & lightSquares) sig ^= BlackLightBishop;
    if (mayHoldCountsPastSeven(pos.materialKey[White]) || mayHoldCountsPastSeven(pos.materialKey[Black]))
        if (uint32_t excess = countsPastSeven(pos)) sig ^= excess * 0x9E3779B1u;
    return sig;
}

void computeMaterialEntry(MaterialEntry& entry, const Position& pos, uint32_t key) {
    entry.key = key;
    int nonPawn[2] = {nonPawnMaterialOf(pos, White), nonPawnMaterialOf(pos, Black)};
    entry.nonPawnMaterial = (nonPawn[White] + nonPawn[Black]) >> 1;
    entry.phase = phaseOf(entry.nonPawnMaterial);
    int d = materialDifference(pos);
    entry.imbalance = PackedScore(uint32_t(d) * 65536u + uint32_t(d));
    for (int c = 0; c < 2; c++)
        entry.weightedMaterial[c] = nonPawn[c] + QueenAttackWeight * queenCountOf(pos, Color(c));
    // A net without weights scores every position 0, so it is passed over and the
    // position falls to the next net or to the hand-crafted evaluation.
    entry.netIndex = firstApplicableNet(pos, true);
}
