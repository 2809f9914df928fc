// The pawnless scorer: scores are built from the stronger side's view (Black
// when material is level) and turned to the side to move at the end.
#include "eval/bitbases/pawnless_scorer.h"

#include <algorithm>

#include "chess/board_tables.h"

namespace {

// Counts and value of one side's pieces; pawns and the king are not counted.
struct PieceSet {
    int knights, bishops, rooks, queens;
    int value;

    int count() const { return knights + bishops + rooks + queens; }
    // Exact counts of knights, bishops, rooks and queens, in that order.
    bool is(int n, int b, int r, int q) const { return knights == n && bishops == b && rooks == r && queens == q; }
};

PieceSet pieceSetOf(const Position& pos, Color c) {
    PieceSet set{popCount(pos.piecesOf(c, Knight)), popCount(pos.piecesOf(c, Bishop)),
                 popCount(pos.piecesOf(c, Rook)), popCount(pos.piecesOf(c, Queen)), 0};
    set.value = set.knights * pieceValue[Knight] + set.bishops * pieceValue[Bishop] + set.rooks * pieceValue[Rook] +
                set.queens * pieceValue[Queen];
    return set;
}

// Material of the well-known combinations, in pieceValue units.
constexpr int MinorLimit = 345;           // above any single minor piece
constexpr int TwoKnights = 656;
constexpr int BishopAndTwoKnights = 1000;
constexpr int RookAndKnight = 860;
constexpr int RookAndBishop = 876;
constexpr int RookAndTwoKnights = 1188;
constexpr int RookKnightAndBishop = 1204;
constexpr int TwoBishopsAgainstKnight = 360;

int distance(int a, int b) { return squareDistance[a][b]; }
// Reads the upper 16 bits of the packed score. Adding 32768 first makes up for a negative lower
// half borrowing from them.
int endgameHalf(PackedScore s) { return int((int64_t(s) + 32768) >> 16); }
// Integer percent, truncated. Applied in turn, the cuts multiply: 100 becomes 60, then 15.
int percentOf(int scale, int percent) { return scale * percent / 100; }

// The lone king belongs in a corner of the bishop's colour.
int bishopCornerValue(int bishop, int weakKing) {
    // For a dark-squared bishop the king square's file is mirrored, so one corner table serves
    // both bishop colours.
    bool darkBishop = darkSquares & squareBit(bishop);
    return bishopCorner[darkBishop ? weakKing ^ 7 : weakKing];
}

int againstBareKing(const Position& pos, Color strong, const PieceSet& s, int v) {
    int strongKing = pos.kingSquare[strong];
    int weakKing = pos.kingSquare[~strong];
    if (s.is(1, 1, 0, 0)) {
        int knight = lowestSquare(pos.piecesOf(strong, Knight));
        int bishop = lowestSquare(pos.piecesOf(strong, Bishop));
        // Knight and bishop: corner value plus the knight's closeness to the weak king, counted
        // beyond a gap of two.
        v += 2 * (bishopCornerValue(bishop, weakKing) + 2 * (100 - std::max(distance(knight, weakKing) - 2, 0)));
    } else {
        // Otherwise the weak king's edge distance is used, plus 200 when the strong material is
        // worth less than a queen.
        v += 8 * (edgeDistance[weakKing] + 75);
        if (s.value < pieceValue[Queen]) v += 200;
    }
    // Four points for each step between the kings beyond two.
    return v - 4 * std::max(distance(strongKing, weakKing) - 2, 0);
}

int queenAgainstOnePiece(const Position& pos, Color strong, int v) {
    int strongKing = pos.kingSquare[strong];
    int weakKing = pos.kingSquare[~strong];
    v += 8 * edgeDistance[weakKing] + 400 - 6 * distance(strongKing, weakKing);
    // The weak side's knight or rook; the further the weak king is from it, the higher the score.
    Bitboard harassed = pos.colors[~strong] & (pos.pieces[Knight] | pos.pieces[Rook]);
    if (harassed) v += 8 * std::max(distance(weakKing, lowestSquare(harassed)) - 2, 0);
    return v;
}

}  // namespace

int evaluatePawnless(const Position& pos, Color sideToMove) {
    PieceSet white = pieceSetOf(pos, White);
    PieceSet black = pieceSetOf(pos, Black);
    // When material is level, Black counts as the strong side.
    Color strong = white.value > black.value ? White : Black;
    Color weak = ~strong;
    const PieceSet& s = strong == White ? white : black;
    const PieceSet& w = strong == White ? black : white;
    auto forMover = [&](int score) { return sideToMove == strong ? score : -score; };

    // Below a minor piece's worth the strong side cannot win, so the score is 0. Two knights score
    // a bare 1 for the strong side.
    if (s.value < MinorLimit) return 0;
    if (s.value == TwoKnights) return forMover(1);

    int d = s.value - w.value;
    int v = d;
    if (w.count() == 0) return forMover(againstBareKing(pos, strong, s, v));
    // A lone queen against at most a rook's worth of material.
    if (s.is(0, 0, 0, 1) && w.value <= pieceValue[Rook]) return forMover(queenAgainstOnePiece(pos, strong, v));

    int strongKing = pos.kingSquare[strong];
    int weakKing = pos.kingSquare[weak];
    int scale = 100;
    if (w.count() == 1) {
        // Against a single piece, a gap of 516 or more adds 350. Against a lone rook, bishop and
        // two knights are halved.
        if (d >= 516) v += 350;
        if (w.rooks == 1 && s.value == BishopAndTwoKnights) scale = 50;
    }
    if (d >= 1) {
        // Beyond 50 points of gap, close kings, a central strong king and an edged weak king all
        // add to the score.
        if (d > 50) {
            v += 16 - 16 * distance(strongKing, weakKing);
            if (centreRing[strongKing] >= centreRing[weakKing] && centreRing[strongKing] >= -1) v += 16;
            v += 16 * edgeDistance[weakKing];
        }
        for (Bitboard knights = pos.piecesOf(weak, Knight); knights;) {
            int knight = popLowest(knights);
            // Weak knights far from their own king or off the centre raise the score.
            v += 6 * (2 * std::max(distance(weakKing, knight) - 1, 0) - centreRing[knight]);
        }

        bool scalingDone = false;
        // One piece more, at most three pieces, and less than 400 ahead.
        if (s.count() == w.count() + 1 && s.count() <= 3 && d < 400) {
            if (s.count() == 3) {
                scale = percentOf(scale, 60);
            } else if (d == TwoBishopsAgainstKnight) {
                scale = percentOf(scale, 50);
            } else if (s.value < 1029 && s.value != RookAndBishop) {
                scale = percentOf(scale, 12);
                if (s.value == RookAndKnight) {
                    v += 3 * (8 - distance(strongKing, lowestSquare(pos.piecesOf(strong, Knight))));
                    // scalingDone skips the second round of cuts below.
                    scalingDone = true;
                }
            } else {
                scale = percentOf(scale, 25);
            }
        } else if (s.count() == 2 && w.count() == 2 && d < 221) {
            scale = percentOf(scale, 33);
        } else if (w.queens > 0 && s.value == RookAndTwoKnights) {
            scale = percentOf(scale, 50);
            scalingDone = true;
        } else if (w.queens > 0 && s.value == RookKnightAndBishop) {
            scale = percentOf(scale, 55);
            scalingDone = true;
        }

        // Without scalingDone these cuts compound: for example 60 then 25 gives 15.
        if (!scalingDone) {
            if (s.is(0, 0, 1, 0) && w.count() == 1) {
                scale = percentOf(scale, 25);
                if (w.knights == 1) v += 32 * distance(weakKing, lowestSquare(pos.piecesOf(weak, Knight)));
            } else if (s.is(0, 0, 0, 1) && (w.is(1, 0, 1, 0) || w.is(0, 1, 1, 0))) {
                scale = percentOf(scale, 50);
            }
        }
    }

    // Level material (or bishop against knight): only the placement of the pieces speaks.
    if (d < 17 && s.value != pieceValue[Rook] && s.value != pieceValue[Queen]) {
        // The placement score replaces v, quartered and signed to the strong side's view; scale
        // still applies to it.
        int placement = endgameHalf(pos.pieceSquareSum);
        v = (strong == White ? placement : -placement) / 4;
    }
    // Example: v = 400 with scale 12 gives 48, truncated toward zero, then signed for the mover.
    return forMover(scale * v / 100);
}
