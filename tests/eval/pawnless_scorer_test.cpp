// The pawnless scorer's thresholds, mop-up terms and scalings, each case worked
// out by hand from the rules (stronger side S, weaker side W, D = material gap).
#include <gtest/gtest.h>

#include "chess/test_setup.h"
#include "eval/bitbases/pawnless_scorer.h"

namespace {

struct PawnlessCase {
    const char* what;
    const char* fen;
    int score;  // side to move's view
    int placementEndgame = 0;
};

void expectPawnless(const PawnlessCase& c) {
    Position pos = positionFromFen(c.fen);
    // Only the endgame half counts; a middlegame half checks that it is ignored.
    pos.pieceSquareSum = PackedScore(c.placementEndgame * 65536 - 7);
    EXPECT_EQ(evaluatePawnless(pos, pos.us()), c.score) << c.what;
}

TEST(PawnlessScorer, InsufficientMaterial) {
    const PawnlessCase cases[] = {
        {"bishop against king", "8/8/8/4k3/8/8/8/4KB2 w - - 0 1", 0},
        {"knight against knight", "4k1n1/8/8/8/8/8/8/4K1N1 w - - 0 1", 0},
        {"two knights, their side to move", "8/8/8/4k3/8/8/8/1N2K1N1 w - - 0 1", 1},
        {"two knights, the other side to move", "8/8/8/4k3/8/8/8/1N2K1N1 b - - 0 1", -1},
        {"two Black knights, White to move", "1n2k1n1/8/8/8/4K3/8/8/8 w - - 0 1", -1},
    };
    for (const PawnlessCase& c : cases) expectPawnless(c);
}

TEST(PawnlessScorer, MopUpAgainstABareKing) {
    const PawnlessCase cases[] = {
        // 532 + 8 x (8 + 75) + 200 (below a queen) - 4 x (7 - 2)
        {"rook, king in the corner", "k7/8/8/8/8/8/8/4K2R w - - 0 1", 1376},
        {"rook, other side to move", "k7/8/8/8/8/8/8/4K2R b - - 0 1", -1376},
        {"Black rook", "4k2r/8/8/8/8/8/8/K7 w - - 0 1", -1376},
        // 1028 + 8 x (0 + 75) - 4 x (4 - 2): no 200 from a queen on
        {"queen, king in the centre", "8/8/8/3k4/8/8/8/Q3K3 w - - 0 1", 1620},
        // 1064 + 664 - 20
        {"two rooks", "k7/8/8/8/8/8/8/4K1RR w - - 0 1", 1708},
        // 688 + 664 + 200 - 20
        {"two bishops", "k7/8/8/8/8/8/8/2B1KB2 w - - 0 1", 1532},
        // Light bishop f5, king in the dark corner h8: 672 + 2 x (12 + 2 x (100 - 1))
        {"bishop and knight, wrong corner", "7k/8/5K2/5BN1/8/8/8/8 w - - 0 1", 1092},
        // Dark bishop e5: the king's square mirrors to a8: 672 + 2 x (72 + 198)
        {"bishop and knight, right corner", "7k/8/5K2/4B1N1/8/8/8/8 w - - 0 1", 1212},
    };
    for (const PawnlessCase& c : cases) expectPawnless(c);
}

TEST(PawnlessScorer, QueenAgainstOnePiece) {
    const PawnlessCase cases[] = {
        // 496 + 8 x 5 + 400 - 6 x 7 + 8 x (4 - 2) for the rook away from its king
        {"queen against rook", "r3k3/8/8/8/8/8/8/3QK3 w - - 0 1", 910},
        {"queen against rook, rook side to move", "r3k3/8/8/8/8/8/8/3QK3 b - - 0 1", -910},
    };
    for (const PawnlessCase& c : cases) expectPawnless(c);
}

// With White's king e4 and Black's king e8 the king terms are
// 16 - 16 x 4 + 16 (e4 is an inner square) + 16 x 5 = 48.
TEST(PawnlessScorer, ScalingOfDrawishCombinations) {
    const PawnlessCase cases[] = {
        // (188 + 16 - 32 + 16 + 80) x 25%
        {"rook against bishop", "2bk4/8/3K4/8/8/8/8/7R w - - 0 1", 67},
        // (204 + 80 + 6 x (2 x 6 + 2) + 32 x 7) x 25%: knight terms for the distant knight
        {"rook against knight", "3k4/8/3K4/8/8/8/8/n6R w - - 0 1", 148},
        // (328 + 48 + 3 x (8 - 3)) x 12%, no further scaling
        {"rook and knight against rook", "4k2r/8/8/8/4K3/8/8/RN6 w - - 0 1", 46},
        // (344 + 48) x 25%: rook and bishop are not scaled to 12%
        {"rook and bishop against rook", "4k2r/8/8/8/4K3/8/8/RB6 w - - 0 1", 98},
        // (360 + 48 + 6 x (2 x 2 + 2)) x 50%
        {"two bishops against knight", "1n2k3/8/8/8/4K3/8/8/2B2B2 w - - 0 1", 222},
        // (468 + 48) x 50%: bishop and two knights against a rook
        {"bishop and two knights against rook", "4k2r/8/8/8/4K3/8/8/1NB3N1 w - - 0 1", 258},
        // (328 + 48) x 60%: three pieces against two
        {"rook, bishop and knight against rook and bishop", "4kb1r/8/8/8/4K3/8/8/RNB5 w - - 0 1", 225},
        // (188 + 48) x 33%: two pieces each
        {"two rooks against rook and bishop", "4kb1r/8/8/8/4K3/8/8/RR6 w - - 0 1", 77},
        // (160 + 48) x 50%: rook and two knights against a queen
        {"rook and two knights against queen", "4k2q/8/8/8/4K3/8/8/RN4N1 w - - 0 1", 104},
        // (152 + 48) x 50%: a lone queen against rook and bishop
        {"queen against rook and bishop", "4kb1r/8/8/8/4K3/8/8/3Q4 w - - 0 1", 100},
        {"queen against rook and bishop, other side to move", "4kb1r/8/8/8/4K3/8/8/3Q4 b - - 0 1", -100},
    };
    for (const PawnlessCase& c : cases) expectPawnless(c);
}

TEST(PawnlessScorer, LevelMaterialFollowsPiecePlacement) {
    const PawnlessCase cases[] = {
        // D = 16: v = 100 / 4 from White's view, scaled to 33% (two pieces each)
        {"two bishops against bishop and knight", "1nb1k3/8/8/8/4K3/8/8/2B2B2 w - - 0 1", 8, 100},
        {"the same, Black to move", "1nb1k3/8/8/8/4K3/8/8/2B2B2 b - - 0 1", -8, 100},
        // D = 0: Black counts as stronger; no scaling
        {"equal minor pieces", "1nb1k3/8/8/8/4K3/8/8/1NB5 w - - 0 1", 25, 100},
        {"equal minor pieces, truncated toward zero", "1nb1k3/8/8/8/4K3/8/8/1NB5 w - - 0 1", -25, -102},
        {"rook against rook stays 0", "r3k3/8/8/8/4K3/8/8/R7 w - - 0 1", 0, 100},
        {"queen against queen stays 0", "1q2k3/8/8/8/4K3/8/8/Q7 w - - 0 1", 0, 100},
    };
    for (const PawnlessCase& c : cases) expectPawnless(c);
}

TEST(PawnlessScorer, MopUpTablesAreSymmetric) {
    for (int sq = 0; sq < 64; sq++) {
        EXPECT_EQ(edgeDistance[sq], edgeDistance[sq ^ 7]) << sq;
        EXPECT_EQ(edgeDistance[sq], edgeDistance[sq ^ 56]) << sq;
        EXPECT_EQ(bishopCorner[sq], bishopCorner[63 - sq]) << sq;
        EXPECT_EQ(centreRing[sq], centreRing[sq ^ 63]) << sq;
    }
    EXPECT_EQ(bishopCorner[0], 72);
    EXPECT_EQ(bishopCorner[7], 12);
    EXPECT_EQ(centreRing[0] + centreRing[9] + centreRing[18], -3);
}

}  // namespace
