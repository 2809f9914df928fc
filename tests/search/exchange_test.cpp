/*
 * Tests static exchange evaluation and the capture checks around it, on FEN positions with moves
 * built by mv and squares by sq. seeAtLeast answers whether a move's exchange gains at least a
 * threshold. Its cases cover x-rays, pins, king captures, en passant, promotion and castling.
 * Further tests cover isPieceEnPrise, the quiescence test captureMayRaiseAlpha, pawn attacks on
 * promotion squares, the targets a slider gains when a piece moves off its line, and counting
 * moves that win material.
 */
#include <gtest/gtest.h>

#include "search/exchange.h"
#include "search_test_helpers.h"

using namespace searchtest;

namespace {

// atLeast is the answer seeAtLeast is expected to give for threshold. Pairs of cases one apart
// bracket the exact gain: an undefended knight passes at 328 and fails at 329, and en passant
// passes at 96 and fails at 97.
struct SeeCase {
    const char* name;
    const char* fen;
    Move move;
    int threshold;
    bool atLeast;
};

TEST(ExchangeEvaluation, KnownOutcomes) {
    // Negative thresholds ask whether a move loses no more than that amount. The knight stepping
    // onto the pawn-guarded b4 fails even at -17, while the queen taking a pawn-guarded pawn
    // passes at -1000. Capture-promotion passes at exactly 532 + 932 and fails one above, so the
    // promotion's 932 is added to the rook's 532.
    const SeeCase cases[] = {
        {"pawn takes a defended knight", "4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", mv("e4", "d5"), 0, true},
        {"queen takes a pawn guarded by a pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", mv("d1", "d5"), 0, false},
        {"the same with a threshold of -1000", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", mv("d1", "d5"), -1000, true},
        {"undefended piece, threshold its value", "4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", mv("d1", "d5"), 328, true},
        {"undefended piece, threshold above", "4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", mv("d1", "d5"), 329, false},
        {"quiet move onto a square a pawn guards", "4k3/8/8/2p5/8/3N4/8/4K3 w - - 0 1", mv("d3", "b4"), -17, false},
        {"quiet move onto a safe square", "4k3/8/8/8/8/8/8/3NK3 w - - 0 1", mv("d1", "c3"), 0, true},
        // The rook behind the moving rook joins through the vacated square; the black
        // rook behind the first defender joins once that one has captured.
        {"doubled rooks on both sides", "3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", mv("d2", "d5"), 0, false},
        {"x-ray rook behind the capturer", "3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", mv("d2", "d5"), 0, true},
        {"queen behind a bishop on the diagonal", "4k3/6b1/8/4p3/8/2B5/1Q6/4K3 w - - 0 1", mv("c3", "e5"), 0, true},
        {"bishop alone against the same defence", "4k3/6b1/8/4p3/8/2B5/8/4K3 w - - 0 1", mv("c3", "e5"), 0, false},
        // Pins: the defender pinned to its king is left out while the pinner stands.
        {"pinned defender does not recapture", "4k3/4n3/8/3p4/8/8/8/3RR1K1 w - - 0 1", mv("d1", "d5"), 0, true},
        {"unpinned defender recaptures", "4k3/4n3/8/3p4/8/8/8/3R2K1 w - - 0 1", mv("d1", "d5"), 0, false},
        {"a pinner that captures frees the pinned piece", "4k3/8/4n3/8/5p2/4Q3/8/6K1 w - - 0 1",
         mv("e3", "f4"), 0, false},
        // Kings never capture into a square that is still attacked.
        {"king takes a defended pawn", "4k3/8/8/2b5/3p4/4K3/8/8 w - - 0 1", mv("e3", "d4"), 0, false},
        {"king takes an undefended pawn", "4k3/8/8/8/3p4/4K3/8/8 w - - 0 1", mv("e3", "d4"), 0, true},
        {"defending king may not recapture against a second attacker", "8/8/4k3/3p4/8/8/Q7/3RK3 w - - 0 1",
         mv("a2", "d5"), 0, true},
        {"defending king recaptures a lone attacker", "8/8/4k3/3p4/8/8/Q7/4K3 w - - 0 1", mv("a2", "d5"), 0, false},
        // En passant: the captured pawn counts 96 and leaves the file open behind it.
        {"en passant opens the file for the rook behind", "3r2k1/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", mv("e5", "d6"), 96,
         true},
        {"en passant gains no more than a pawn", "3r2k1/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", mv("e5", "d6"), 97, false},
        // Promotions count the queen, also when a pawn recaptures onto the last row.
        {"free promotion", "8/4P3/8/8/8/8/k7/4K3 w - - 0 1", mv("e7", "e8"), 932, true},
        {"promotion onto a guarded square", "r7/4P3/8/8/8/8/k7/4K3 w - - 0 1", mv("e7", "e8"), 0, false},
        {"promotion supported by the rook behind", "r7/4P3/8/8/8/8/k7/4RK2 w - - 0 1", mv("e7", "e8"), 0, true},
        {"capture-promotion counts rook and queen", "3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", mv("e7", "d8"), 532 + 932,
         true},
        {"capture-promotion counts no more", "3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", mv("e7", "d8"), 532 + 933, false},
        // Castling (king onto its own rook) neither wins nor loses.
        {"castling at threshold 0", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", mv("e1", "h1"), 0, true},
        {"castling at threshold 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", mv("e1", "h1"), 1, false},
    };
    for (const SeeCase& c : cases) {
        Position pos = positionFromFen(c.fen);
        EXPECT_EQ(seeAtLeast(pos, c.move, c.threshold), c.atLeast) << c.name;
    }
}

// Black's d5 pawn takes on c4. With nothing white attacking c4 it wins a full 96. With the b3 pawn
// guarding c4 it is taken back, so the gain is 0: it passes at 0 and fails at 1.
TEST(ExchangeEvaluation, BlackToMoveMirrorsWhite) {
    Position pos = positionFromFen("3qk3/8/8/3p4/2P5/8/8/4K3 b - - 0 1");
    EXPECT_TRUE(seeAtLeast(pos, mv("d5", "c4"), 96));
    Position guarded = positionFromFen("4k3/8/8/3p4/2P5/1P6/8/4K3 b - - 0 1");
    EXPECT_TRUE(seeAtLeast(guarded, mv("d5", "c4"), 0));
    EXPECT_FALSE(seeAtLeast(guarded, mv("d5", "c4"), 1));
}

// In these cases the threatened piece stands on the move's from square. It counts as en prise when
// a cheaper piece attacks it, or when it is attacked and undefended. A defended knight facing a
// rook is safe, but a defended rook facing a bishop is not. A pinned attacker counts only when the
// piece it threatens is its own pinner, and the king may serve as the defender.
TEST(PieceEnPrise, ThreatsByCheaperAttackersOrUndefendedSquares) {
    struct {
        const char* name;
        const char* fen;
        Move move;
        bool enPrise;
    } cases[] = {
        {"knight attacked by a pawn", "4k3/8/4p3/3N4/8/8/8/4K3 w - - 0 1", mv("d5", "c3"), true},
        {"defended knight attacked by a rook", "3rk3/8/8/3N4/4P3/8/8/4K3 w - - 0 1", mv("d5", "c3"), false},
        {"undefended knight attacked by a rook", "3rk3/8/8/3N4/8/8/8/4K3 w - - 0 1", mv("d5", "c3"), true},
        {"defended rook attacked by a bishop", "4k3/1b6/8/3R4/4P3/8/8/4K3 w - - 0 1", mv("d5", "d1"), true},
        {"defended queen attacked by a rook", "3rk3/8/8/3Q4/4P3/8/8/4K3 w - - 0 1", mv("d5", "d1"), true},
        {"not attacked at all", "4k3/8/8/3N4/8/8/8/4K3 w - - 0 1", mv("d5", "c3"), false},
        {"attacker pinned to its king", "4k3/8/4b3/3N4/8/8/8/4R1K1 w - - 0 1", mv("d5", "c3"), false},
        {"the pinned attacker may take its pinner", "4k3/8/4r3/8/8/8/8/4R1K1 w - - 0 1", mv("e1", "d1"), true},
        {"the pinner defended", "4k3/8/4r3/8/8/8/8/4RK2 w - - 0 1", mv("e1", "d1"), false},
        {"a pinned rook attacks the queen that pins it", "4k3/8/4r3/8/8/8/8/4Q1K1 w - - 0 1", mv("e1", "d1"), true},
        {"the defender may be the king", "4k3/8/8/8/8/3r4/3N4/4K3 w - - 0 1", mv("d2", "b3"), false},
    };
    for (auto& c : cases) EXPECT_EQ(isPieceEnPrise(positionFromFen(c.fen), c.move), c.enPrise) << c.name;
}

// The victim's value is passed in rather than read from the board, so bare kings with e1-e2 serve
// for the queen and minor cases. The one-apart pairs show a capture passing when standPat plus
// victim plus a margin reaches alpha. The margin is 0 for a pawn, 40 for a minor piece and 180 for
// a queen: -1208 + 1028 = -180 passes, while -1209 fails.
TEST(QuiescenceDelta, CaptureMayRaiseAlpha) {
    Position pos = positionFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    Position pawns = positionFromFen("r3k3/1P6/8/8/8/2p5/3P4/4K3 w - - 0 1");
    Position seventh = positionFromFen("4k3/2r5/1P6/8/8/8/8/4K3 w - - 0 1");
    struct {
        const char* name;
        const Position* pos;
        int from, to, standPat, alpha, victim;
        bool may;
    } cases[] = {
        {"rook captured onto the seventh rank", &seventh, sq("b6"), sq("c7"), -300, 0, 532, true},
        {"pawn victim without bonus", &pawns, sq("d2"), sq("c3"), -300, 0, 96, false},
        {"pawn victim just enough", &pawns, sq("d2"), sq("c3"), -96, 0, 96, true},
        {"capture-promotion adds a queen", &pawns, sq("b7"), sq("a8"), -1400, 0, 532, true},
        {"queen victim margin 180", &pos, sq("e1"), sq("e2"), -1208, 0, 1028, true},
        {"queen victim one short", &pos, sq("e1"), sq("e2"), -1209, 0, 1028, false},
        {"minor victim margin 40", &pos, sq("e1"), sq("e2"), -368, 0, 328, true},
        {"minor victim one short", &pos, sq("e1"), sq("e2"), -369, 0, 328, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(captureMayRaiseAlpha(*c.pos, c.from, c.to, c.standPat, c.alpha, c.victim), c.may) << c.name;
}

// White's g7 pawn attacks f8 and h8 but not g8, the square straight ahead. The b2 pawn is Black's,
// so it only counts with Black to move.
TEST(PromotionSquares, PawnAttacksThePromotionSquareOfTheSideToMove) {
    Position white = positionFromFen("4k3/6P1/8/8/8/8/1p6/4K3 w - - 0 1");
    EXPECT_TRUE(pawnAttacksPromotionSquare(white, sq("f8")));
    EXPECT_TRUE(pawnAttacksPromotionSquare(white, sq("h8")));
    EXPECT_FALSE(pawnAttacksPromotionSquare(white, sq("g8")));  // straight ahead is no attack
    EXPECT_FALSE(pawnAttacksPromotionSquare(white, sq("a1")));  // Black's pawn, White to move
    Position black = positionFromFen("4k3/6P1/8/8/8/8/1p6/4K3 b - - 0 1");
    EXPECT_TRUE(pawnAttacksPromotionSquare(black, sq("a1")));
    EXPECT_FALSE(pawnAttacksPromotionSquare(black, sq("f8")));
}

TEST(DiscoveredAttacks, SlidersBehindTheMovingPiece) {
    // The bishop on b2 looks through d4 at the queen on f6; the rook on d1 through d4 at the rook on d8.
    Position pos = positionFromFen("3r2k1/8/5q2/8/3N4/8/1B6/3R2K1 w - - 0 1");
    // The fifth argument is the set of pieces that may be hit, and the sixth is the set of sliders
    // allowed to attack through the vacated square.
    Bitboard queens = pos.pieces[Queen], heavy = pos.pieces[Queen] | pos.pieces[Rook];
    Bitboard sliders = pos.pieces[Bishop] | pos.pieces[Rook];
    EXPECT_EQ(discoveredAttackTargets(pos, sq("d4"), sq("b5"), White, queens, sliders), squareBit(sq("f6")));
    EXPECT_EQ(discoveredAttackTargets(pos, sq("d4"), sq("b5"), White, heavy, sliders),
              squareBit(sq("f6")) | squareBit(sq("d8")));
    // Moving along the file keeps it closed; the diagonal still opens.
    EXPECT_EQ(discoveredAttackTargets(pos, sq("d4"), sq("d6"), White, heavy, sliders), squareBit(sq("f6")));
    // Moving onto the diagonal closes it: `to` counts as occupied.
    EXPECT_EQ(discoveredAttackTargets(pos, sq("d4"), sq("e5"), White, queens, sliders), Bitboard(0));
    // Only sliders within the mask count.
    EXPECT_EQ(discoveredAttackTargets(pos, sq("d4"), sq("b5"), White, heavy, pos.pieces[Rook]), squareBit(sq("d8")));
    // Pawns are never targets.
    Position pawn = positionFromFen("6k1/8/5p2/8/3N4/8/1B6/6K1 w - - 0 1");
    EXPECT_EQ(discoveredAttackTargets(pawn, sq("d4"), sq("b5"), White, ~Bitboard(0), ~Bitboard(0)), Bitboard(0));
}

// The knight on d5 attacks all three pieces. The rook and queen are undefended, but taking the
// bishop lets the rook on c7 recapture, so only targets that win at least 200 are counted.
TEST(WinningMoves, CountsTargetsThatWinTwoHundred) {
    // Knight d5: the rook on c7 and the queen on b6 hang, the bishop on e7 is guarded by the rook.
    Position pos = positionFromFen("8/2r1b3/1q4k1/3N4/8/8/8/4K3 w - - 0 1");
    Bitboard rook = squareBit(sq("c7")), bishop = squareBit(sq("e7")), queen = squareBit(sq("b6"));
    EXPECT_EQ(countWinningMoves(pos, rook, sq("d5")), 1);
    EXPECT_EQ(countWinningMoves(pos, bishop, sq("d5")), 0);
    EXPECT_EQ(countWinningMoves(pos, rook | bishop, sq("d5")), 1);
    EXPECT_EQ(countWinningMoves(pos, rook | bishop | queen, sq("d5")), 2);
    // An empty target set counts no moves.
    EXPECT_EQ(countWinningMoves(pos, 0, sq("d5")), 0);
}

}  // namespace
