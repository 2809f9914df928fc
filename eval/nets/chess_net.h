// The general net ("General"): one 640-value accumulator over the pieces of
// both sides, mirrored left to right by White's king, scored by two hidden
// halves that take the pawn-structure net's outputs. Also the shared helpers of
// every net's inputs: the king-file fold and the promotion piece of a move.
#pragma once

#include <array>

#include "eval/nets/neural_net_base.h"

// Row * 4 + distance of the file from the nearer edge: the 32 squares a king
// can be mapped to once the board is mirrored so that it stands on files a-d.
constexpr std::array<uint8_t, 64> kingFileFold = [] {
    std::array<uint8_t, 64> table{};
    for (int s = 0; s < 64; s++) {
        int file = fileOf(s);
        table[s] = uint8_t(rowOf(s) * 4 + (file < 7 - file ? file : 7 - file));
    }
    return table;
}();

constexpr bool onKingSideHalf(int square) { return fileOf(square) >= 4; }
// A king step that crosses between files d and e changes the mirror of its perspective.
constexpr bool crossesBoardHalves(int from, int to) { return fileOf(from) + fileOf(to) == 7; }
// Pawns stand on rows 1 to 6: the validation refuses any other position.
constexpr bool pawnSquareIsPossible(int square) { return rowOf(square) >= 1 && rowOf(square) <= 6; }
inline PieceType promotedPieceType(Move move) { return promotionPieceType[movePromotion(move)]; }

class ChessNet : public ChessBaseNet {
public:
    static constexpr uint32_t WhiteFeatureCount = 336;
    static constexpr uint32_t BlackFeatureCount = 368;
    static constexpr uint32_t InputCount = 705;
    static constexpr uint32_t AccumulatorSize = 640;
    static constexpr uint32_t HalfSize = 320;
    static constexpr uint32_t BlackToMoveInput = WhiteFeatureCount + BlackFeatureCount;

    ChessNet();

    uint32_t setupTopology() override;
    bool isApplicable(const Position& pos) const override;
    void refreshAccumulator(const Position& pos, int16_t* accumulator) const override;
    int32_t evaluateWithPawnStructure(const int16_t* accumulator,
                                      const int16_t pawnOutputs[2][PawnNetOutputs]) const override;
    void fillFeatureVector(const Position& pos, int16_t* out) const override;
    uint32_t featureIndex(PieceType type, Color color, SquareIndex square, bool mirror) const override;

    void collectChessNetFeatures(const Position& pos, ChessNetFeatureList& list) const;
};
