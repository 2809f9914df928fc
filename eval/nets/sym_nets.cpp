// The endgame nets: feature pairs for the two perspectives, the shared
// incremental update, the two-sided forward pass and each net's material test.
#include "eval/nets/sym_nets.h"

#include <cassert>
#include <cstring>
#include <string>

#include "chess/board_tables.h"
#include "eval/material_table.h"
#include "eval/nets/chess_net.h"
#include "eval/nets/kernels.h"

namespace {

// A featureTable row holds four mirror combinations of 128 entries each: 64 squares times a (White
// index, Black index) pair, 512 in all.
constexpr int MirrorCombinationStride = 128;
constexpr int StandardHalf = 256;
// Only GeneralEndgame uses the wide half, and sumHalves then adds lanes 256..319.
constexpr int WideHalf = 320;
constexpr int LoneQueenMaterial = 1028;
constexpr int QueenOpponentMaterialLimit = 876;

// Counts in materialKey take 4 bits for pawns and 3 bits for every other type.
constexpr uint32_t typeCountMask(int t) { return t == Pawn ? 15 : 7; }

int countOf(const Position& pos, Color c, PieceType t) {
    return (pos.materialKey[c] / materialKeyUnit[t]) & typeCountMask(t);
}
int piecesOf(const Position& pos, Color c) { return pos.material[c] >> 12; }

// A king on the king-side half sets its bit, with White as bit 0 and Black as bit 1. Both kings
// there give (1 + 2) * 128 = 384.
int mirrorBase(const Position& pos) {
    int mW = onKingSideHalf(pos.kingSquare[White]) ? 1 : 0;
    int mB = onKingSideHalf(pos.kingSquare[Black]) ? 1 : 0;
    return (mW + 2 * mB) * MirrorCombinationStride;
}

// Any type number of 7 or more falls back to PieceNames[6].
std::string pieceName(uint32_t type) { return PieceNames[type < 7 ? type : 6]; }

}  // namespace

bool oppositeBishops(const Position& pos) {
    Bitboard white = pos.piecesOf(White, Bishop), black = pos.piecesOf(Black, Bishop);
    if (popCount(white) != 1 || popCount(black) != 1) return false;
    // Exactly one bishop each, with exactly one of the two on a dark square, means the bishops
    // stand on different colours.
    return popCount((white | black) & darkSquares) == 1;
}

// ---------------------------------------------------------------------------
// SymNet
// ---------------------------------------------------------------------------

uint32_t SymNet::symFeatureIndex(PieceType type, Color pieceColor, SquareIndex square, Color perspective,
                                 bool perspectiveMirrored) const {
    // Black's squares are flipped by rank (^56), so each colour's pieces are seen from its own
    // side. A mirrored perspective also flips the file (^7).
    int s0 = pieceColor == Black ? square ^ 56 : square;
    int s = perspectiveMirrored ? s0 ^ 7 : s0;
    bool own = pieceColor == perspective;
    uint32_t block;
    // Pawns stand on squares 8..55, so s - 8 gives 0..47. The opponent's inputs start at
    // ownFeatureCount. The own king is folded through kingFileFold; the other king takes 48 + s
    // unfolded.
    if (type == Pawn) return (own ? 0 : ownFeatureCount) + uint32_t(s - 8);
    if (type == King) return own ? 48 + kingFileFold[s] : ownFeatureCount + 48 + uint32_t(s);
    // Piece types without a named slot share the last block.
    if (uint32_t(type) == pieceTypeA)
        block = own ? 80 : 112;
    else if (uint32_t(type) == pieceTypeB)
        block = own ? 144 : 176;
    else if (uint32_t(type) == pieceTypeC)
        block = own ? 208 : 240;
    else
        block = own ? 272 : 304;
    return (own ? 0 : ownFeatureCount) + block + uint32_t(s);
}

// Entries of pieces the net cannot see (indices past its inputs) and of pawns on
// the first or last row stay 0, so that no entry can address rows outside the weights.
void SymNet::buildFeatureTable() {
    // Zeroing first keeps every skipped entry at 0.
    std::memset(featureTable, 0, sizeof featureTable);
    for (int c = White; c <= Black; c++)
        for (int t = Pawn; t <= King; t++)
            for (int s = 0; s < 64; s++) {
                if (t == Pawn && !pawnSquareIsPossible(s)) continue;
                uint16_t* row = featureTable[makePieceCode(Color(c), PieceType(t))];
                for (int mB = 0; mB < 2; mB++)
                    for (int mW = 0; mW < 2; mW++) {
                        uint32_t w = symFeatureIndex(PieceType(t), Color(c), s, White, mW != 0);
                        uint32_t b = symFeatureIndex(PieceType(t), Color(c), s, Black, mB != 0);
                        // Layout: row[combination * 128 + 2s] holds the White-perspective index,
                        // and the next entry holds the Black-perspective index.
                        uint16_t* pair = row + (mW + 2 * mB) * MirrorCombinationStride + 2 * s;
                        pair[0] = uint16_t(w < layers.inputCount ? w : 0);
                        pair[1] = uint16_t(b < layers.inputCount ? b : 0);
                    }
            }
}

// Layer 1 runs once per half; layer 2 takes both 16-value results concatenated (32); layer 3 gives
// the single score.
uint32_t SymNet::setupSymTopology(uint32_t ownCount, uint32_t otherCount, uint32_t extraInputs) {
    ownFeatureCount = ownCount;
    otherFeatureCount = otherCount;
    layers.layerCount = 0;
    // extraInputs covers the side-to-move input, plus the opposite-bishops input for
    // GeneralEndgame.
    layers.inputCount = ownCount + otherCount + extraInputs;
    buildFeatureTable();
    declareLayer(layers, layers.inputCount, hiddenPerSide, false, true);
    declareLayer(layers, hiddenPerSide, 16, false, false);
    declareLayer(layers, 32, 16, false, false);
    declareLayer(layers, 16, 1, true, false);
    allocateWeights(layers);
    return ChessBaseNet::setupTopology();
}

void SymNet::collectColourPieces(const Position& pos, FeatureLists& lists, Color color, const PieceType* types,
                                 int typeCount) const {
    // The mirror combination is computed once per call, since it depends only on the king squares.
    int base = mirrorBase(pos);
    for (int k = 0; k < typeCount; k++) {
        const uint16_t* row = featureTable[makePieceCode(color, types[k])] + base;
        for (Bitboard b = pos.piecesOf(color, types[k]); b; b &= ~squareBit(highestSquare(b))) {
            int s = highestSquare(b);
            assert(types[k] != Pawn || pawnSquareIsPossible(s));
            // Every piece adds one index to each perspective. Indices beyond a list's 48 entries
            // are dropped.
            lists.white.add(row[2 * s]);
            lists.black.add(row[2 * s + 1]);
        }
    }
}

void SymNet::collectPieces(const Position& pos, FeatureLists& lists, const PieceType* types, int typeCount) const {
    collectColourPieces(pos, lists, White, types, typeCount);
    collectColourPieces(pos, lists, Black, types, typeCount);
}

void SymNet::addSideToMove(const Position& pos, FeatureLists& lists) const {
    (pos.us() == White ? lists.white : lists.black).add(sideToMoveInput());
}

void SymNet::sumHalves(const FeatureLists& lists, int16_t* accumulator) const {
    const NetLayer& layer = layers.layers[0];
    // White's half comes first and Black's half starts hiddenPerSide values later. The accumulator
    // must hold 2 * hiddenPerSide values.
    int16_t* blackHalf = accumulator + hiddenPerSide;
    sumFeatureRows(lists.white.index, lists.white.count, layer, accumulator, LaneRange::Lanes0To255);
    sumFeatureRows(lists.black.index, lists.black.count, layer, blackHalf, LaneRange::Lanes0To255);
    // The kernel covers lanes 0..255, plus 256..319 here, so hiddenPerSide is expected to be 256
    // or 320.
    if (hiddenPerSide == WideHalf) {
        sumFeatureRows(lists.white.index, lists.white.count, layer, accumulator, LaneRange::Lanes256To319);
        sumFeatureRows(lists.black.index, lists.black.count, layer, blackHalf, LaneRange::Lanes256To319);
    }
}

void SymNet::refreshAccumulator(const Position& pos, int16_t* accumulator) const {
    FeatureLists lists;
    collectFeatures(pos, lists);
    sumHalves(lists, accumulator);
}

void SymNet::updateAccumulator(Move move, const Position& before, int16_t* accumulator, const Position& after) const {
    int from = moveFrom(move), to = moveTo(move);
    PieceCode mover = before.board[from];
    PieceCode target = before.board[to];
    Color us = before.us();
    // A king crossing halves flips its mirror bit, which changes every index.
    bool kingCrosses = pieceTypeOf(mover) == King && crossesBoardHalves(from, to);
    // Castling (the king moves onto its own rook) and either king changing half refresh.
    if (kingCrosses || target == makePieceCode(us, Rook)) {
        refreshAccumulator(after, accumulator);
        return;
    }
    const NetLayer& layer = layers.layers[0];
    // The table is offset by before's mirror combination, which still holds because no king
    // changed half.
    const uint16_t* table = &featureTable[0][0] + mirrorBase(before);
    // pair gives a piece's two perspective indices on a square: row code * 512, then 2 * square.
    auto pair = [&](PieceCode code, int square) { return table + code * 512 + 2 * square; };

    subtractFeaturePair(layer, pair(mover, from), accumulator, hiddenPerSide);
    if (target != EmptySquare) subtractFeaturePair(layer, pair(target, to), accumulator, hiddenPerSide);
    PieceCode added = mover;
    if (pieceTypeOf(mover) == Pawn) {
        assert(pawnSquareIsPossible(from));
        // With en passant the captured pawn sits one rank behind `to`, at enPassant ^ 8.
        if (to == before.enPassant)
            subtractFeaturePair(layer, pair(makePieceCode(~us, Pawn), before.enPassant ^ 8), accumulator, hiddenPerSide);
        // A pawn that reaches a square no pawn can stand on is promoted, so the promoted piece is
        // added instead.
        if (!pawnSquareIsPossible(to)) added = makePieceCode(us, promotedPieceType(move));
    }
    addFeaturePair(layer, pair(added, to), accumulator, hiddenPerSide);
    // If White moved, Black is now to move, hence us == White is passed as blackToMove.
    toggleSideToMove(us == White, accumulator);
}

// The side-to-move input belongs to the perspective of the side to move.
void SymNet::toggleSideToMove(bool blackToMove, int16_t* accumulator) const {
    const NetLayer& layer = layers.layers[0];
    int16_t* whiteHalf = accumulator;
    int16_t* blackHalf = accumulator + hiddenPerSide;
    // The input moves from one half to the other, matching addSideToMove, which sets it only in
    // the mover's perspective.
    if (blackToMove) {
        subtractFeatureRow(layer, sideToMoveInput(), whiteHalf);
        addFeatureRow(layer, sideToMoveInput(), blackHalf);
    } else {
        addFeatureRow(layer, sideToMoveInput(), whiteHalf);
        subtractFeatureRow(layer, sideToMoveInput(), blackHalf);
    }
}

int32_t SymNet::forwardLayers(int16_t* activations) const {
    // A stack with fewer than the four layers from setupSymTopology scores 0.
    if (layers.layerCount < 4) return 0;
    uint32_t h = hiddenPerSide;
    if (!layers.layers[0].linear) rectifyInPlace(activations, 2 * h);
    alignas(32) int16_t halves[32];
    alignas(32) int16_t third[16];
    alignas(32) int16_t output[16];
    // Layer 1's weights are shared by both halves, and the outputs land side by side as the 32
    // inputs of layer 2.
    denseLayerForward(layers.layers[1], activations, halves);
    denseLayerForward(layers.layers[1], activations + h, halves + 16);
    denseLayerForward(layers.layers[2], halves, third);
    denseLayerForward(layers.layers[3], third, output);
    return output[0];
}

void SymNet::fillFeatureVector(const Position& pos, int16_t* out) const {
    uint32_t n = layers.inputCount;
    // out must hold 2 * inputCount values: White's inputs in [0, n) and Black's in [n, 2n).
    std::memset(out, 0, 2 * n * sizeof(int16_t));
    FeatureLists lists;
    collectFeatures(pos, lists);
    for (uint32_t i = 0; i < lists.white.count; i++) out[lists.white.index[i]] = 1;
    for (uint32_t i = 0; i < lists.black.count; i++) out[n + lists.black.index[i]] = 1;
}

// ---------------------------------------------------------------------------
// The five endgame classes
// ---------------------------------------------------------------------------

PawnKingNet::PawnKingNet() {
    twoSided = 1;
    hiddenPerSide = StandardHalf;
    setName("PawnKingEndgame");
}

uint32_t PawnKingNet::setupTopology() { return setupSymTopology(80, 112, 1); }

bool PawnKingNet::isApplicable(const Position& pos) const {
    // Pawns on the board and no pieces on either side.
    return pos.pieces[Pawn] && piecesOf(pos, White) + piecesOf(pos, Black) == 0;
}

void PawnKingNet::collectFeatures(const Position& pos, FeatureLists& lists) const {
    static constexpr PieceType Types[] = {Pawn, King};
    collectPieces(pos, lists, Types, 2);
    addSideToMove(pos, lists);
}

OnePieceSymNet::OnePieceSymNet(PieceType type, bool oppositeColours, int32_t imbalanceLimit) {
    twoSided = 1;
    hiddenPerSide = StandardHalf;
    pieceTypeA = type;
    opposite = oppositeColours ? 1 : 0;
    maxImbalance = imbalanceLimit;
    setName(std::string(oppositeColours ? "Opposite" : "") + pieceName(type) + "Endgame");
}

uint32_t OnePieceSymNet::setupTopology() { return setupSymTopology(144, 176, 1); }

bool OnePieceSymNet::isApplicable(const Position& pos) const {
    if (!pos.pieces[Pawn]) return false;
    int white = piecesOf(pos, White), black = piecesOf(pos, Black);
    // At most one piece per side and at least one in total.
    if (white + black == 0 || white > 1 || black > 1) return false;
    PieceType a = PieceType(pieceTypeA);
    // Every piece must be of pieceTypeA.
    if (countOf(pos, White, a) + countOf(pos, Black, a) != white + black) return false;
    return a != Bishop || oppositeBishops(pos) == (opposite != 0);
}

void OnePieceSymNet::collectFeatures(const Position& pos, FeatureLists& lists) const {
    const PieceType types[] = {Pawn, King, PieceType(pieceTypeA)};
    collectPieces(pos, lists, types, 3);
    addSideToMove(pos, lists);
}

DiffPieceSymNet::DiffPieceSymNet(PieceType a, PieceType b, uint32_t maxPieces) {
    twoSided = 1;
    exportMirrored = 1;
    hiddenPerSide = StandardHalf;
    pieceTypeA = a;
    pieceTypeB = b;
    maxCount = maxPieces;
    setName(pieceName(a) + pieceName(b) + "Endgame");
}

uint32_t DiffPieceSymNet::setupTopology() { return setupSymTopology(208, 240, 1); }

bool DiffPieceSymNet::isApplicable(const Position& pos) const {
    if (!pos.pieces[Pawn]) return false;
    PieceType a = PieceType(pieceTypeA), b = PieceType(pieceTypeB);
    for (int c = White; c <= Black; c++) {
        int pieces = piecesOf(pos, Color(c));
        int na = countOf(pos, Color(c), a), nb = countOf(pos, Color(c), b);
        // Each side needs pieces, all of type a or all of type b.
        if (pieces == 0 || (pieces != na && pieces != nb)) return false;
        if (uint32_t(na) > maxCount || uint32_t(nb) > maxCount) return false;
    }
    // Both types must be unevenly held. White rook against Black bishop gives rook counts 1/0 and
    // bishop counts 0/1, so the net applies.
    return countOf(pos, White, a) != countOf(pos, Black, a) && countOf(pos, White, b) != countOf(pos, Black, b);
}

void DiffPieceSymNet::collectFeatures(const Position& pos, FeatureLists& lists) const {
    const PieceType types[] = {Pawn, King, PieceType(pieceTypeA), PieceType(pieceTypeB)};
    collectPieces(pos, lists, types, 4);
    addSideToMove(pos, lists);
}

GeneralQueenEndgameSymNet::GeneralQueenEndgameSymNet() {
    twoSided = 1;
    exportMirrored = 1;
    hiddenPerSide = StandardHalf;
    pieceTypeA = Queen;
    pieceTypeB = Rook;
    pieceTypeC = Bishop;
    setName("GeneralQueenEndgame");
}

uint32_t GeneralQueenEndgameSymNet::setupTopology() { return setupSymTopology(336, 368, 1); }

bool GeneralQueenEndgameSymNet::isApplicable(const Position& pos) const {
    if (!pos.pieces[Pawn]) return false;
    int white = nonPawnMaterialOf(pos, White), black = nonPawnMaterialOf(pos, Black);
    // Equal material is refused. One side must have exactly LoneQueenMaterial and the other
    // between 1 and QueenOpponentMaterialLimit.
    if (white == black) return false;
    auto lighter = [](int m) { return m >= 1 && m <= QueenOpponentMaterialLimit; };
    return (white == LoneQueenMaterial && lighter(black)) || (black == LoneQueenMaterial && lighter(white));
}

void GeneralQueenEndgameSymNet::collectFeatures(const Position& pos, FeatureLists& lists) const {
    static constexpr PieceType Types[] = {Pawn, King, Queen, Rook, Bishop, Knight};
    collectPieces(pos, lists, Types, 6);
    addSideToMove(pos, lists);
}

GeneralEndgameSymNet::GeneralEndgameSymNet() {
    twoSided = 1;
    hiddenPerSide = WideHalf;
    pieceTypeA = Rook;
    pieceTypeB = Bishop;
    pieceTypeC = Knight;
    setName("GeneralEndgame");
}

uint32_t GeneralEndgameSymNet::setupTopology() { return setupSymTopology(272, 304, 2); }

bool GeneralEndgameSymNet::isApplicable(const Position& pos) const {
    if (pos.pieces[Queen] || !pos.pieces[Pawn]) return false;
    int white = piecesOf(pos, White), black = piecesOf(pos, Black);
    // No queens, pawns present, three or four pieces in total and at most two per side.
    return white + black >= 3 && white < 3 && black < 3;
}

void GeneralEndgameSymNet::collectFeatures(const Position& pos, FeatureLists& lists) const {
    static constexpr PieceType Types[] = {Pawn, King, Rook, Bishop, Knight};
    collectPieces(pos, lists, Types, 5);
    addSideToMove(pos, lists);
    if (oppositeBishops(pos)) {
        // The opposite-bishops input is set in both perspectives alike.
        lists.white.add(oppositeBishopsInput());
        lists.black.add(oppositeBishopsInput());
    }
}

void GeneralEndgameSymNet::updateAccumulator(Move move, const Position& before, int16_t* accumulator,
                                             const Position& after) const {
    PieceCode target = before.board[moveTo(move)];
    // Taking a bishop can change oppositeBishops, and SymNet's incremental update never touches
    // that input, so the accumulator is rebuilt.
    if (target != EmptySquare && pieceTypeOf(target) == Bishop) {
        refreshAccumulator(after, accumulator);
        return;
    }
    SymNet::updateAccumulator(move, before, accumulator, after);
}
