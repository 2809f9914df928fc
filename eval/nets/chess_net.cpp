// The general net, and the feature table, incremental update and side-to-move
// toggle that ChessBaseNet gives every net built on one mirrored accumulator.
#include "eval/nets/chess_net.h"

#include <cassert>
#include <cstring>

#include "eval/nets/kernels.h"

namespace {

// Offset of the second half of each feature table row: entries 64 to 127 hold the mirrored
// indices, so a lookup only adds this to the square.
constexpr int MirrorOffset = 64;

// Input blocks of the general net by piece type (pawn .. king) and colour.
constexpr uint32_t WhiteBlock[6] = {248, 0, 64, 128, 192, 304};
constexpr uint32_t BlackBlock[6] = {584, 336, 400, 464, 528, 640};

constexpr PieceType CollectOrder[6] = {Knight, Bishop, Rook, Queen, Pawn, King};

// The mirror follows White's king alone and applies to both colours' features. For example, a king
// on g1 (file 6) gives 64, so every lookup reads the mirrored half.
int mirrorOffsetOf(const Position& pos) { return onKingSideHalf(pos.kingSquare[White]) ? MirrorOffset : 0; }

// The sum is taken in uint16, so it wraps as two's complement instead of overflowing int16.
int16_t wrapAdd16(int16_t a, int16_t b) { return int16_t(uint16_t(uint16_t(a) + uint16_t(b))); }

}  // namespace

// ---------------------------------------------------------------------------
// ChessBaseNet: the forms shared by nets with one mirrored accumulator
// ---------------------------------------------------------------------------

void ChessBaseNet::buildFeatureTable() {
    // Entries the loops skip keep index 0.
    std::memset(featureTable, 0, sizeof featureTable);
    for (int c = White; c <= Black; c++)
        for (int t = Pawn; t <= King; t++)
            for (int s = 0; s < 64; s++) {
                // Impossible pawn squares keep 0, a harmless row, instead of a neighbouring block's index.
                if (t == Pawn && !pawnSquareIsPossible(s)) continue;
                uint16_t* row = featureTable[makePieceCode(Color(c), PieceType(t))];
                row[s] = uint16_t(featureIndex(PieceType(t), Color(c), s, false));
                row[MirrorOffset + s] = uint16_t(featureIndex(PieceType(t), Color(c), s, true));
            }
}

// Works from `before` and its mirror: it subtracts the rows of pieces leaving squares and adds the
// rows of pieces arriving, then flips the side-to-move row. When the mirror would change, it
// rebuilds from `after` instead.
void ChessBaseNet::updateAccumulator(Move move, const Position& before, int16_t* accumulator,
                                     const Position& after) const {
    const NetLayer& layer = layers.layers[0];
    int from = moveFrom(move), to = moveTo(move);
    PieceCode mover = before.board[from];
    PieceCode target = before.board[to];
    Color us = before.us();
    PieceCode ownRook = makePieceCode(us, Rook);
    int m = mirrorOffsetOf(before);
    auto row = [&](PieceCode code, int square) { return uint32_t(featureTable[code][m + square]); };

    bool castling = target == ownRook;
    // A one-square White king step between files d and e flips the mirror, so every row would
    // change and only a full refresh is correct.
    if (mover == makePieceCode(White, King) && !castling && crossesBoardHalves(from, to)) {
        refreshAccumulator(after, accumulator);
        return;
    }
    // Castling is encoded as the king moving onto its own rook. The king lands on file g or c and
    // the rook on f or d of the same row.
    if (castling) {
        int row0 = rowOf(from);
        bool kingSide = to > from;
        // A king on the other half from the castling side ends up across the middle (d1 castling
        // short to g1), which changes the mirror.
        if (onKingSideHalf(from) != kingSide) {
            refreshAccumulator(after, accumulator);
            return;
        }
        int kingDest = makeSquare(kingSide ? 6 : 2, row0);
        int rookDest = makeSquare(kingSide ? 5 : 3, row0);
        subtractFeatureRow(layer, row(mover, from), accumulator);
        addFeatureRow(layer, row(mover, kingDest), accumulator);
        subtractFeatureRow(layer, row(ownRook, to), accumulator);
        addFeatureRow(layer, row(ownRook, rookDest), accumulator);
    } else {
        subtractFeatureRow(layer, row(mover, from), accumulator);
        if (target != EmptySquare) subtractFeatureRow(layer, row(target, to), accumulator);
        PieceCode added = mover;
        if (pieceTypeOf(mover) == Pawn) {
            assert(pawnSquareIsPossible(from));
            if (to == before.enPassant)
                subtractFeatureRow(layer, row(makePieceCode(~us, Pawn), before.enPassant ^ 8), accumulator);
            // A pawn arriving outside rows 1 to 6 is promoting, so the promotion piece's row is
            // added instead of the pawn's.
            if (!pawnSquareIsPossible(to)) added = makePieceCode(us, promotedPieceType(move));
        }
        addFeatureRow(layer, row(added, to), accumulator);
    }
    // If White just moved, Black is now to move, so the side-to-move row is added.
    toggleSideToMove(us == White, accumulator);
}

// The side-to-move row is present exactly when Black is to move.
void ChessBaseNet::toggleSideToMove(bool blackToMove, int16_t* accumulator) const {
    // The input after both colours' features: 336 + 368 = 704, the same index as BlackToMoveInput.
    uint32_t input = ownFeatureCount + otherFeatureCount;
    if (blackToMove)
        addFeatureRow(layers.layers[0], input, accumulator);
    else
        subtractFeatureRow(layers.layers[0], input, accumulator);
}

// ---------------------------------------------------------------------------
// ChessNet
// ---------------------------------------------------------------------------

ChessNet::ChessNet() { setName("General"); }

// `^ 7` flips the file when mirrored. White's king takes the 32 folded inputs from 304 up to 336.
// Black squares are flipped by row with `^ 56` (e7 = 52 becomes 12), and Black's king block runs
// from 640 to 704.
uint32_t ChessNet::featureIndex(PieceType type, Color color, SquareIndex square, bool mirror) const {
    int s = mirror ? square ^ 7 : square;
    if (color == White) return type == King ? WhiteBlock[King] + kingFileFold[s] : WhiteBlock[type] + uint32_t(s);
    return BlackBlock[type] + uint32_t(s ^ 56);
}

// Layer 0 maps 705 inputs to 640 lanes, and layers 1 and 2 each read one 320-wide half. The base
// call must come last because it reads layers[1].inputs.
uint32_t ChessNet::setupTopology() {
    ownFeatureCount = WhiteFeatureCount;
    otherFeatureCount = BlackFeatureCount;
    buildFeatureTable();
    layers.layerCount = 0;
    layers.inputCount = InputCount;
    declareLayer(layers, InputCount, AccumulatorSize, false, true);
    declareLayer(layers, HalfSize, 16, true, false);
    declareLayer(layers, HalfSize, 16, true, false);
    declareLayer(layers, 32, 16, false, false);
    declareLayer(layers, 16, 1, true, false);
    allocateWeights(layers);
    return ChessBaseNet::setupTopology();
}

// Needs at least one pawn. The counts taken from bit 12 upward of both material values must add up
// to 4, or to 3 when more than one queen is on the board.
bool ChessNet::isApplicable(const Position& pos) const {
    if (!pos.pieces[Pawn]) return false;
    int pieces = (pos.material[White] >> 12) + (pos.material[Black] >> 12);
    return pieces >= 4 || (pieces >= 3 && moreThanOne(pos.pieces[Queen]));
}

void ChessNet::collectChessNetFeatures(const Position& pos, ChessNetFeatureList& list) const {
    int m = mirrorOffsetOf(pos);
    for (int c = White; c <= Black; c++)
        for (PieceType t : CollectOrder) {
            const uint16_t* row = featureTable[makePieceCode(Color(c), t)];
            // Visits squares from the highest down, clearing each one after it is listed.
            for (Bitboard b = pos.piecesOf(Color(c), t); b; b &= ~squareBit(highestSquare(b))) {
                int s = highestSquare(b);
                assert(t != Pawn || pawnSquareIsPossible(s));
                list.add(row[m + s]);
            }
        }
    if (pos.us() == Black) list.add(BlackToMoveInput);
}

void ChessNet::refreshAccumulator(const Position& pos, int16_t* accumulator) const {
    ChessNetFeatureList list;
    collectChessNetFeatures(pos, list);
    const NetLayer& layer = layers.layers[0];
    // The three ranges together cover lanes 0 to 639 of the 640-wide accumulator.
    sumFeatureRows(list.index, list.count, layer, accumulator, LaneRange::Lanes0To255);
    sumFeatureRows(list.index, list.count, layer, accumulator, LaneRange::Lanes256To511);
    sumFeatureRows(list.index, list.count, layer, accumulator, LaneRange::Lanes512To639);
}

void ChessNet::fillFeatureVector(const Position& pos, int16_t* out) const {
    std::memset(out, 0, InputCount * sizeof(int16_t));
    ChessNetFeatureList list;
    collectChessNetFeatures(pos, list);
    // The same indices as the accumulator uses, set to 1 in a zeroed vector.
    for (uint32_t i = 0; i < list.count; i++) out[list.index[i]] = 1;
}

// Each half yields 16 outputs, and each side's pawn outputs are added to its half's first lanes.
// Writing hidden[16 + j] requires PawnNetOutputs to be at most 16. The ReLU comes only after that
// addition, because the accumulator layer never rectifies.
int32_t ChessNet::evaluateWithPawnStructure(const int16_t* accumulator,
                                            const int16_t pawnOutputs[2][PawnNetOutputs]) const {
    alignas(32) int16_t hidden[32];
    alignas(32) int16_t second[16];
    alignas(32) int16_t output[16];
    accumulatorLayerForward(layers.layers[1], accumulator, hidden);
    accumulatorLayerForward(layers.layers[2], accumulator + HalfSize, hidden + 16);
    for (int j = 0; j < PawnNetOutputs; j++) {
        hidden[j] = wrapAdd16(hidden[j], pawnOutputs[White][j]);
        hidden[16 + j] = wrapAdd16(hidden[16 + j], pawnOutputs[Black][j]);
    }
    rectifyInPlace(hidden, 32);
    denseLayerForward(layers.layers[3], hidden, second);
    denseLayerForward(layers.layers[4], second, output);
    return output[0];
}
