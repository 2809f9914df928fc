// Attack records, piece terms and threats on small positions.
#include <gtest/gtest.h>

#include <cstring>

#include "eval/hce_test_setup.h"

namespace {

struct Prepared {
    Position pos;
    PawnEntry entry;
    MaterialEntry material;
    AttackInfo info[2];
};

// A position with its pawn entry and attack records set up as before the piece terms.
Prepared prepare(const char* fen) {
    initEvalOnce();
    Prepared p;
    p.pos = positionFromFen(fen);
    p.entry = freshPawnEntry(p.pos);
    p.material = materialFor(p.pos);
    std::memset(p.info, 0, sizeof p.info);
    initAttackInfo(p.info, p.pos, p.entry, &p.material);
    return p;
}

}  // namespace

TEST(AttackInfoTest, PawnsKingMobilityAreaAndCheckSquares) {
    Prepared p = prepare("4k3/8/8/3p4/3P4/8/8/4K2Q w - - 0 1");
    const AttackInfo& w = p.info[White];
    EXPECT_EQ(w.byPawn, squareBit(sq("c5")) | squareBit(sq("e5")));
    EXPECT_EQ(w.byAll, w.byPawn | kingAttacks[sq("e1")]);
    EXPECT_EQ(w.byTwo, 0u);
    // d4 is blocked and cannot capture: immobile.
    EXPECT_EQ(w.immobilePawns, squareBit(sq("d4")));
    EXPECT_EQ(w.mobilityArea, ~(squareBit(sq("e1")) | squareBit(sq("h1")) | p.info[Black].byPawn));
    EXPECT_TRUE(w.kingOnKingSide);
    EXPECT_EQ(w.knightCheckSquares, knightAttacks[sq("e8")] & ~p.info[Black].byPawn);
    EXPECT_FALSE(w.attacking);  // a queen alone is one piece
    EXPECT_EQ(w.nearZone | w.midZone | w.farZone, 0u);
}

TEST(AttackInfoTest, AttackingSideGetsTheEnemyKingZones) {
    // White: queen and rook, 1560 + 410 weighted material; Black king on g8.
    Prepared p = prepare("6k1/5ppp/8/8/8/8/5PPP/3QR1K1 w - - 0 1");
    const AttackInfo& w = p.info[White];
    ASSERT_TRUE(w.attacking);
    EXPECT_FALSE(p.info[Black].attacking);
    EXPECT_EQ(w.nearZone, kingZone[sq("g8")]);
    EXPECT_EQ(w.midZone, kingBox[Black][sq("g8")]);
    EXPECT_EQ(w.farZone, wideKingArea[Black][sq("g8")]);
}

TEST(PieceTermTest, PinnedKnightHasNoAttacksAndTheFixedMobility) {
    Prepared p = prepare("4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1");
    Bitboard allBefore = p.info[White].byAll;
    PackedScore v = evaluateKnight(sq("e2"), White, p.pos, p.entry, p.info);
    EXPECT_EQ(v, TacticalV[17]);  // king distance 1, no outposts
    EXPECT_EQ(p.info[White].byAll, allBefore);
    EXPECT_EQ(p.info[White].byKnight, 0u);
    EXPECT_EQ(p.info[White].mobilityDanger, (mgOf(TacticalV[17]) - KingV[55]) * KingV[59]);
}

TEST(PieceTermTest, RookTrappedOnlyWithPawnsOnItsFile) {
    initEvalOnce();
    struct Case {
        const char* fen;
        PackedScore expected;
        const char* why;
    } cases[] = {
        // h-file without pawns: 7 mobility squares (h2-h8), open file, never trapped.
        {"6k1/8/8/8/8/8/5PP1/6KR w - - 0 1", RookV[2 + 7] + RookV[23], "no pawn on the file"},
        // h2 on the file: 1 mobility square, free own pawn in front, trapped with no castling right.
        {"6k1/8/8/8/8/8/5PPP/6KR w - - 0 1", RookV[2 + 1] + RookV[21] + RookV[26], "trapped by h2"},
        // The same with a castling right left: the milder trapped value.
        {"6k1/8/8/8/8/8/5PPP/4K2R w K - 0 1", RookV[2 + 3] + RookV[22] + RookV[26], "trapped, castling kept"},
    };
    for (const Case& c : cases) {
        Prepared p = prepare(c.fen);
        int s = sq("h1");
        Bitboard ownRooks = p.pos.piecesOf(White, Rook);
        Bitboard occupancy = p.pos.occupied & ~(p.pos.pieces[Queen] | ownRooks | p.pos.piecesOf(Black, King));
        EXPECT_EQ(evaluateRook(s, White, p.pos, p.entry, p.info, occupancy, p.info[White].mobilityArea & ~ownRooks),
                  c.expected)
            << c.why;
    }
}

TEST(PieceTermTest, BishopCountsCentreSquaresBehindOwnPieces) {
    // c3 behind its own knight on d4: only pawns end the diagonals, so d4 and e5 count.
    Prepared p = prepare("4k3/8/8/8/3N4/2B5/8/4K3 w - - 0 1");
    Bitboard occupancy = p.pos.occupied & ~(p.pos.pieces[Queen] | p.pos.piecesOf(Black, King));
    // Mobility: b2, a1, d2, b4, a5, d4 (e1 holds the own king).
    EXPECT_EQ(evaluateBishop(sq("c3"), White, p.pos, p.entry, p.info, occupancy), BishopV[1 + 6] + BishopV[26]);
}

TEST(PieceTermTest, EvaluatePiecesWritesEachColoursTermFromItsView) {
    // The mirror image position gives Black the same term as White.
    Prepared w = prepare("6k1/8/8/8/8/8/5PP1/6KR w - - 0 1");
    Prepared b = prepare("6kr/5pp1/8/8/8/8/8/6K1 b - - 0 1");
    TermResults rw{}, rb{};
    evaluatePieces(w.pos, w.entry, w.info, rw);
    evaluatePieces(b.pos, b.entry, b.info, rb);
    EXPECT_EQ(rw[PieceTermWhite], RookV[2 + 7] + RookV[23]);
    EXPECT_EQ(rw[PieceTermBlack], 0);
    EXPECT_EQ(rb[PieceTermBlack], rw[PieceTermWhite]);
    EXPECT_EQ(rb[PieceTermWhite], 0);
}

TEST(ThreatTest, SafePawnHittingAPiece) {
    // Black to move; the e5 pawn stands where no White man attacks it and hits the knight.
    Prepared p = prepare("4k3/8/8/4p3/3N4/8/8/4K3 b - - 0 1");
    TermResults r{};
    evaluatePieces(p.pos, p.entry, p.info, r);
    EXPECT_EQ(evaluateThreatsBlack(p.pos, p.info), TacticalV[0]);
}

TEST(ThreatTest, HeavyPiecesHitByLighterOnes) {
    // The knight on f6 hits the rook on e8 and the queen on d7.
    Prepared p = prepare("4r2k/3q4/5N2/8/8/8/8/4K3 w - - 0 1");
    TermResults r{};
    evaluatePieces(p.pos, p.entry, p.info, r);
    PackedScore threats = evaluateThreatsWhite(p.pos, p.info);
    EXPECT_EQ(threats, TacticalV[1] + TacticalV[2]);
}

TEST(ThreatTest, SafePawnPushHittingAPiece) {
    initEvalOnce();  // the cases read the parameter groups
    struct Case {
        const char* fen;
        PackedScore expected;
        const char* why;
    } cases[] = {
        {"4k3/p7/8/3n4/8/4P3/8/4K3 w - - 0 1", TacticalV[10], "e3-e4 would hit the knight on d5"},
        {"4k3/p7/8/3n4/8/8/4P3/4K3 w - - 0 1", TacticalV[10], "so would the double push e2-e4"},
        {"4k3/p7/8/3n1p2/8/4P3/8/4K3 w - - 0 1", 0, "e4 is guarded by the pawn on f5"},
    };
    for (const Case& c : cases) {
        Prepared p = prepare(c.fen);
        TermResults r{};
        evaluatePieces(p.pos, p.entry, p.info, r);
        EXPECT_EQ(evaluateThreatsWhite(p.pos, p.info), c.expected) << c.why;
    }
}

TEST(PieceTermTest, KnightOnOrReachingAnOutpost) {
    initEvalOnce();  // the cases read the parameter groups
    // The Black pawn on a7 gives White outposts: squares White's pawns guard and
    // no Black pawn can ever attack. White's king stays within three squares
    // unless said.
    struct Case {
        const char* fen;
        const char* knight;
        PackedScore expected;
        const char* why;
    } cases[] = {
        {"4k3/p7/8/8/4P3/4N3/8/4K3 w - - 0 1", "e3", KnightV[1 + 8] + KnightV[14], "reaches d5 and f5 (rank 5)"},
        {"4k3/p7/8/8/8/4P3/4N3/4K3 w - - 0 1", "e2", KnightV[1 + 6] + KnightV[15], "reaches only d4 and f4 (rank 4)"},
        {"4k3/p7/8/3N4/4P3/8/8/4K3 w - - 0 1", "d5", KnightV[1 + 7] + KnightV[11] + KnightV[12],
         "on a rank-5 outpost; b6 is hit by a7; the king is four squares away"},
        {"4k3/p7/8/8/3N4/4P3/8/4K3 w - - 0 1", "d4", KnightV[1 + 8] + KnightV[13], "on a rank-4 outpost"},
    };
    for (const Case& c : cases) {
        Prepared p = prepare(c.fen);
        EXPECT_EQ(evaluateKnight(sq(c.knight), White, p.pos, p.entry, p.info), c.expected) << c.why;
    }
}

TEST(PieceTermTest, FianchettoBishopOnItsKingsWing) {
    initEvalOnce();  // the cases read the parameter groups
    // From g2 or b2 the long diagonal holds d5 and e4: two centre squares.
    struct Case {
        const char* fen;
        const char* bishop;
        Color side;
        PackedScore expected;
        const char* why;
    } cases[] = {
        {"4k3/p7/8/8/8/8/6B1/6K1 w - - 0 1", "g2", White, BishopV[1 + 9] + BishopV[26] + BishopV[19], "g2, king g1"},
        {"4k3/p7/8/8/8/8/6B1/2K5 w - - 0 1", "g2", White, BishopV[1 + 9] + BishopV[26], "g2, king on the queen's wing"},
        {"4k3/p7/8/8/8/8/1B6/2K5 w - - 0 1", "b2", White, BishopV[1 + 8] + BishopV[26] + BishopV[19],
         "b2, king c1 (c1 is not mobility)"},
        {"6k1/6b1/8/8/8/8/P7/4K3 b - - 0 1", "g7", Black, BishopV[1 + 9] + BishopV[26] + BishopV[19], "g7, king g8"},
    };
    for (const Case& c : cases) {
        Prepared p = prepare(c.fen);
        Bitboard occupancy = p.pos.occupied & ~(p.pos.pieces[Queen] | p.pos.piecesOf(~c.side, King));
        EXPECT_EQ(evaluateBishop(sq(c.bishop), c.side, p.pos, p.entry, p.info, occupancy), c.expected) << c.why;
    }
}
