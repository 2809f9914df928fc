// The endgame nets: one feature layer applied from White's and from Black's
// perspective (each mirrored by its own king), a shared 16-output layer per
// half and two small dense layers. The subclasses differ in the piece types
// they encode and the material they accept.
#pragma once

#include "eval/nets/neural_net_base.h"

// Each side has exactly one bishop and the two stand on squares of different colours.
bool oppositeBishops(const Position& pos);

class SymNet : public ChessBaseNet {
public:
    // The extra feature blocks' piece types; Empty = no block.
    uint32_t pieceTypeA = Empty;
    uint32_t pieceTypeB = Empty;
    uint32_t pieceTypeC = Empty;

    // Sums White's list into the first half and Black's into the second (256 or 320 values each).
    void refreshAccumulator(const Position& pos, int16_t* accumulator) const override;
    int32_t forwardLayers(int16_t* activations) const override;
    void fillFeatureVector(const Position& pos, int16_t* out) const override;
    void buildFeatureTable() override;
    void updateAccumulator(Move move, const Position& before, int16_t* accumulator,
                           const Position& after) const override;
    void toggleSideToMove(bool blackToMove, int16_t* accumulator) const override;
    // The family indexes its inputs through collectFeatures.
    uint32_t featureIndex(PieceType, Color, SquareIndex, bool) const override { return 0; }
    virtual void collectFeatures(const Position& pos, FeatureLists& lists) const = 0;

    // Input of a colour-`pieceColor` piece of `type` on `square` in `perspective`'s view.
    uint32_t symFeatureIndex(PieceType type, Color pieceColor, SquareIndex square, Color perspective,
                             bool perspectiveMirrored) const;
    uint32_t sideToMoveInput() const { return ownFeatureCount + otherFeatureCount; }

protected:
    SymNet() = default;
    ~SymNet() = default;

    // Lays out the feature table and the four layers for the given feature counts.
    uint32_t setupSymTopology(uint32_t ownCount, uint32_t otherCount, uint32_t extraInputs);
    // Appends the pieces of the listed types, White's then Black's, to both lists.
    void collectPieces(const Position& pos, FeatureLists& lists, const PieceType* types, int typeCount) const;
    void collectColourPieces(const Position& pos, FeatureLists& lists, Color color, const PieceType* types,
                             int typeCount) const;
    void addSideToMove(const Position& pos, FeatureLists& lists) const;
    void sumHalves(const FeatureLists& lists, int16_t* accumulator) const;
};

// Kings and pawns only.
class PawnKingNet : public SymNet {
public:
    PawnKingNet();
    uint32_t setupTopology() override;
    bool isApplicable(const Position& pos) const override;
    void collectFeatures(const Position& pos, FeatureLists& lists) const override;
};

// At most one piece per side, all of one type (for bishops: on squares of the
// same colour, or of different colours for the opposite-bishop net).
class OnePieceSymNet : public SymNet {
public:
    uint32_t opposite = 0;

    OnePieceSymNet(PieceType type, bool oppositeColours, int32_t imbalanceLimit);
    uint32_t setupTopology() override;
    bool isApplicable(const Position& pos) const override;
    void collectFeatures(const Position& pos, FeatureLists& lists) const override;
};

// One piece type against another, each side at most maxCount of either.
class DiffPieceSymNet : public SymNet {
public:
    uint32_t maxCount = 0;

    DiffPieceSymNet(PieceType a, PieceType b, uint32_t maxPieces);
    uint32_t setupTopology() override;
    bool isApplicable(const Position& pos) const override;
    void collectFeatures(const Position& pos, FeatureLists& lists) const override;
};

// A lone queen against lighter pieces worth at most a rook and a bishop.
class GeneralQueenEndgameSymNet : public SymNet {
public:
    GeneralQueenEndgameSymNet();
    uint32_t setupTopology() override;
    bool isApplicable(const Position& pos) const override;
    void collectFeatures(const Position& pos, FeatureLists& lists) const override;
};

// Up to two minor pieces or rooks per side, no queens; 320-value halves and an
// input for bishops on squares of different colours.
class GeneralEndgameSymNet : public SymNet {
public:
    GeneralEndgameSymNet();
    uint32_t setupTopology() override;
    bool isApplicable(const Position& pos) const override;
    void collectFeatures(const Position& pos, FeatureLists& lists) const override;
    // A captured bishop may change the opposite-bishops input, which only a refresh sets.
    void updateAccumulator(Move move, const Position& before, int16_t* accumulator,
                           const Position& after) const override;
    uint32_t oppositeBishopsInput() const { return ownFeatureCount + otherFeatureCount + 1; }
};
