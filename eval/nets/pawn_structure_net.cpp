// The pawn-structure net's inputs and outputs and the pawn-net cache.
#include "eval/nets/pawn_structure_net.h"

#include <new>

#include "chess/board_tables.h"
#include "chess/zobrist.h"
#include "eval/material_table.h"
#include "eval/nets/kernels.h"
#include "platform/platform.h"

namespace {

constexpr int HalfWidth = 256;

// Offsets of the summary inputs of one side.
constexpr uint32_t KingSideRight = 0;
constexpr uint32_t QueenSideRight = 1;
constexpr uint32_t LightBishop = 8;
constexpr uint32_t DarkBishop = 9;

// A fact about `side` sets SummaryOwn + offset in that side's perspective and SummaryOther +
// offset in the opponent's perspective. Each perspective thus sees the fact as its own or as the
// other side's.
void addSummaryPair(FeatureLists& lists, Color side, uint32_t offset) {
    FeatureList& own = side == White ? lists.white : lists.black;
    FeatureList& other = side == White ? lists.black : lists.white;
    own.add(PawnStructureNet::SummaryOwn + offset);
    other.add(PawnStructureNet::SummaryOther + offset);
}

void addSideSummary(const Position& pos, Color side, FeatureLists& lists) {
    // Shifting by 2 * side moves this side's castling bits to where the White masks test them.
    uint8_t rights = pos.castlingRights >> (2 * side);
    if (rights & WhiteKingSide) addSummaryPair(lists, side, KingSideRight);
    if (rights & WhiteQueenSide) addSummaryPair(lists, side, QueenSideRight);
    // One or two of a type set the first input, two also the second; three or more neither.
    static constexpr PieceType Counted[3] = {Knight, Rook, Queen};
    // k selects Knight, Rook, Queen at offsets 2/3, 4/5 and 6/7. One rook sets offset 4; two rooks
    // set 4 and 5.
    for (uint32_t k = 1; k <= 3; k++) {
        int n = popCount(pos.piecesOf(side, Counted[k - 1]));
        if (n == 1 || n == 2) addSummaryPair(lists, side, 2 * k);
        if (n == 2) addSummaryPair(lists, side, 2 * k + 1);
    }
    Bitboard bishops = pos.piecesOf(side, Bishop);
    // A bishop on each square colour sets both 8 and 9.
    if (bishops & lightSquares) addSummaryPair(lists, side, LightBishop);
    if (bishops & darkSquares) addSummaryPair(lists, side, DarkBishop);
}

}  // namespace

PawnStructureNet::PawnStructureNet() {
    twoSided = 1;
    hiddenPerSide = HalfWidth;
    setName("GeneralPawn");
}

// Layer 0 maps the 212 inputs to 256 lanes and layer 1 maps 256 lanes to 16 outputs.
// ChessBaseNet::setupTopology then gives an accumulator length of 512, because the net is
// two-sided.
uint32_t PawnStructureNet::setupTopology() {
    hiddenPerSide = HalfWidth;
    ownFeatureCount = 80;
    otherFeatureCount = 112;
    layers.layerCount = 0;
    layers.inputCount = InputCount;
    buildFeatureTable();
    declareLayer(layers, InputCount, HalfWidth, false, true);
    declareLayer(layers, HalfWidth, 16, true, false);
    allocateWeights(layers);
    return ChessBaseNet::setupTopology();
}

void PawnStructureNet::collectFeatures(const Position& pos, FeatureLists& lists) const {
    static constexpr PieceType Types[] = {Pawn, King};
    for (int c = White; c <= Black; c++) {
        collectColourPieces(pos, lists, Color(c), Types, 2);
        addSideSummary(pos, Color(c), lists);
    }
}

void PawnStructureNet::computeOutputs(const Position& pos, int16_t outputs[2][PawnNetOutputs]) const {
    FeatureLists lists;
    collectFeatures(pos, lists);
    alignas(32) int16_t accumulator[2][HalfWidth];
    alignas(32) int16_t result[16];
    const FeatureList* perspective[2] = {&lists.white, &lists.black};
    for (int p = White; p <= Black; p++) {
        // Each perspective is summed over lanes 0..255 and passed on its own through layer 1. Only
        // the first PawnNetOutputs (14) of its 16 results are kept.
        sumFeatureRows(perspective[p]->index, perspective[p]->count, layers.layers[0], accumulator[p],
                       LaneRange::Lanes0To255);
        accumulatorLayerForward(layers.layers[1], accumulator[p], result);
        for (int j = 0; j < PawnNetOutputs; j++) outputs[p][j] = result[j];
    }
}

PawnNetCache::PawnNetCache()
    : entries(static_cast<PawnNetCacheEntry*>(platform::allocateZeroedPages(sizeof(PawnNetCacheEntry) * Size))) {
    // A failed allocation throws, so a constructed cache always has its 65536 entries.
    if (!entries) throw std::bad_alloc();
}

void PawnNetCache::ReleasePages::operator()(PawnNetCacheEntry* entries) const {
    platform::freeZeroedPages(entries, sizeof(PawnNetCacheEntry) * Size);
}

void PawnNetCache::clear() { platform::zeroPages(entries.get(), sizeof(PawnNetCacheEntry) * Size); }

uint64_t pawnNetCacheKey(const Position& pos) {
    uint64_t sig = materialSignature(pos);
    // The key covers castling rights, pawns and kings, and the material signature mixed in at
    // three shifts.
    return zobrist.castlingKeys[pos.castlingRights] ^ pos.pawnKingHash ^ (sig << 32) ^ (sig >> 15) ^ sig;
}

const PawnNetCacheEntry& probePawnNetCache(PawnNetCache& cache, const PawnStructureNet& pawnNet, const Position& pos) {
    uint64_t key = pawnNetCacheKey(pos);
    // The low 16 bits of the key pick the slot and the high 32 bits are kept as check. Key
    // 0x12345678_0000ABCD uses slot 0xABCD with check 0x12345678.
    PawnNetCacheEntry& entry = cache.entries[key & PawnNetCache::Mask];
    uint32_t check = uint32_t(key >> 32);
    if (entry.check == check) return entry;
    // On a mismatch the slot is overwritten with no replacement rule; the outputs are written
    // before check.
    pawnNet.computeOutputs(pos, entry.outputs);
    entry.check = check;
    return entry;
}
