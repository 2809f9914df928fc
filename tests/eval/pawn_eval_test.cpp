// Pawn hash entries, pawn structure and the passed-pawn term on small
// positions whose values are worked out by hand from the defaults.
#include <gtest/gtest.h>

#include "eval/hce_test_setup.h"

namespace {

Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= squareBit(sq(n));
    return b;
}

}  // namespace

TEST(PawnHashTest, FreshEntryFindsOpenFilesPlainPassersAndBlockedPawns) {
    initEvalOnce();
    // White a2, c4, c5, e4; Black e5, g7. c5 is passed, c4 behind it never is.
    Position pos = positionFromFen("4k3/6p1/8/2P1p3/2P1P3/8/P7/4K3 w - - 0 1");
    PawnEntry entry;
    clearPawnEntry(entry, pos);
    EXPECT_EQ(entry.check, uint32_t(pos.pawnKingHash >> 32));
    EXPECT_EQ(entry.openFileCount, 4u);  // b, d, f, h
    EXPECT_EQ(entry.openFiles, fileMasks[1] | fileMasks[3] | fileMasks[5] | fileMasks[7]);
    EXPECT_EQ(entry.passedPawns[White], squares({"a2", "c5"}));
    EXPECT_EQ(entry.passedPawns[Black], squares({"g7"}));
    EXPECT_EQ(entry.blockedPawns, squares({"c4", "e4", "e5"}));
    EXPECT_EQ(entry.structureScore[White], 0);
    for (const KingCache& k : entry.kingCache) {
        EXPECT_EQ(k.key, 0xFFFF);
        EXPECT_EQ(k.shelter, -1);
        EXPECT_EQ(k.pattern, -1);
        EXPECT_EQ(k.spare, -1);
    }
}

TEST(PawnHashTest, ProbeFillsOnMissAndAnswersFromTheSlotOnHit) {
    initEvalOnce();
    PawnHash hash;
    EXPECT_EQ(hash.size, 65536u);
    EXPECT_EQ(hash.mask, 65535u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(hash.entries) % 64, 0u);
    Position pos = positionFromFen("4k3/8/8/4P3/4P3/8/8/4K3 w - - 0 1");
    PawnEntry& first = probePawnHash(hash, pos);
    EXPECT_EQ(&first, &hash.entries[pos.pawnKingHash & hash.mask]);
    first.structureScore[White] = makeScore(1234, 0);  // a hit must not recompute
    EXPECT_EQ(probePawnHash(hash, pos).structureScore[White], makeScore(1234, 0));
    hash.clear();
    EXPECT_NE(probePawnHash(hash, pos).structureScore[White], makeScore(1234, 0));
}

// Expected totals are pieceSquareTable (with PawnV[0] -17/11) plus each pawn's terms.
TEST(PawnStructureTest, HandWorkedStructures) {
    initEvalOnce();
    struct Case {
        const char* fen;
        int whiteMg, whiteEg, blackMg, blackEg;
        const char* working;
    } cases[] = {
        // e5: -12/15 square, passed 7/25, lone -10/2, isolated -7/-7;
        // e4: -21/13 square, doubled -10/-7, pawn ahead -9/-2, isolated -7/-7.
        {"4k3/8/8/4P3/4P3/8/8/4K3 w - - 0 1", -69, 32, 0, 0, "e4 doubled behind a passed e5"},
        // a5: -9/32 square, candidate 20/21, connected 6/3 + 15/20, one supporter 0/5;
        // b4: -19/19 square, pawn ahead -9/-2 (not backward: a5 is beside b5).
        // b6 (Black's view): -24/12 square; isolated but attacked, so no penalty.
        {"4k3/8/1p6/P7/1P6/8/8/4K3 w - - 0 1", 4, 98, -24, 12, "a5 candidate against b6"},
    };
    for (const Case& c : cases) {
        Position pos = positionFromFen(c.fen);
        PawnEntry entry = freshPawnEntry(pos);
        EXPECT_EQ(mgOf(entry.structureScore[White]), c.whiteMg) << c.working;
        EXPECT_EQ(egOf(entry.structureScore[White]), c.whiteEg) << c.working;
        EXPECT_EQ(mgOf(entry.structureScore[Black]), c.blackMg) << c.working;
        EXPECT_EQ(egOf(entry.structureScore[Black]), c.blackEg) << c.working;
    }
}

TEST(PawnStructureTest, CandidatesAndLeverPassersJoinThePassedPawns) {
    initEvalOnce();
    struct Case {
        const char* fen;
        Bitboard plainPassed, finalPassed;
        const char* why;
    } cases[] = {
        {"4k3/8/8/4P3/4P3/8/8/4K3 w - - 0 1", squares({"e5"}), squares({"e5"}), "only the front pawn is passed"},
        {"4k3/8/1p6/P7/1P6/8/8/4K3 w - - 0 1", 0, squares({"a5"}), "a5 candidate: one backer, one sentry"},
        // d6 is a candidate (supported by e5, nothing on c8/e8); e5 is a lever passer
        // (d6 beside it in front, only f7 in its span).
        {"7k/2p2p2/3P4/4P3/8/8/8/K7 w - - 0 1", 0, squares({"d6", "e5"}), "candidate and lever passer"},
    };
    for (const Case& c : cases) {
        Position pos = positionFromFen(c.fen);
        PawnEntry plain;
        clearPawnEntry(plain, pos);
        EXPECT_EQ(plain.passedPawns[White], c.plainPassed) << c.why;
        EXPECT_EQ(freshPawnEntry(pos).passedPawns[White], c.finalPassed) << c.why;
    }
}

TEST(PawnStructureTest, WeakPawnBehindDoublyGuardedStopIsMarkedBlocked) {
    initEvalOnce();
    // d2 is backward (c4 and e4 appear before any White pawn beside it) and d3 is
    // attacked by two Black pawns that no White pawn attacks.
    Position pos = positionFromFen("4k3/8/8/4P3/2p1p3/8/3P4/4K3 w - - 0 1");
    PawnEntry plain;
    clearPawnEntry(plain, pos);
    EXPECT_FALSE(plain.blockedPawns & squareBit(sq("d2")));
    EXPECT_TRUE(freshPawnEntry(pos).blockedPawns & squareBit(sq("d2")));
}

TEST(PawnStructureTest, OutpostsNeedTheOtherSidesPawns) {
    initEvalOnce();
    // Without White pawns, Black gets no outposts at all.
    PawnEntry noWhite = freshPawnEntry(positionFromFen("4k3/8/2p1p3/3p4/8/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(noWhite.safeSquares[Black], 0u);
    EXPECT_EQ(noWhite.structureScore[White], 0);
    // One White pawn on h2: the guarded squares on Black's ranks 4 to 7 that h2 can never attack.
    PawnEntry withWhite = freshPawnEntry(positionFromFen("4k3/8/2p1p3/3p4/8/8/7P/4K3 w - - 0 1"));
    EXPECT_EQ(withWhite.safeSquares[Black], squares({"b5", "d5", "f5", "c4", "e4"}));
    // The mirror image for White.
    PawnEntry mirrored = freshPawnEntry(positionFromFen("4k3/7p/8/8/3P4/2P1P3/8/4K3 w - - 0 1"));
    EXPECT_EQ(mirrored.safeSquares[White], squares({"b4", "d4", "f4", "c5", "e5"}));
}

TEST(PassedPawnTest, KingTableChoosesLoneRookVariantAndSkipsHeavyMaterial) {
    initEvalOnce();
    // White pawn c3 (5 rows to go): only the king table applies. Stop c4; own king e1
    // at distance 3; Black king h8 at distance 5, 4 rows in front, 5 files away: e = 10.
    struct Case {
        const char* fen;
        PackedScore expected;
        const char* why;
    } cases[] = {
        {"7k/8/8/8/8/2P5/8/4K3 w - - 0 1", passedKingTable[5][3][10], "pawns only"},
        {"r6k/8/8/8/8/2P5/8/4K3 w - - 0 1", passedKingTable[13][3][10], "lone rook: 532"},
        {"b6k/8/8/8/8/2P5/8/4K3 w - - 0 1", passedKingTable[5][3][10], "lone bishop"},
        {"qq1r3k/b7/8/8/8/2P5/8/4K3 w - - 0 1", 0, "above 2700 with 4 or more rows to go"},
    };
    for (const Case& c : cases) {
        Position pos = positionFromFen(c.fen);
        PawnHash hash;
        EXPECT_EQ(runTerms(pos, hash).passed[White], c.expected) << c.why;
    }
    EXPECT_NE(passedKingTable[5][3][10], passedKingTable[13][3][10]);
}

TEST(PassedPawnTest, PathAndStopSquareTermsNearPromotion) {
    initEvalOnce();
    // e7 with a free path: stop e8 at distance 6 from the White king on h2 and 7 from
    // the Black king on a1, which stands 7 rows behind: e = 14.
    {
        Position pos = positionFromFen("8/4P3/8/8/8/8/7K/k7 w - - 0 1");
        PawnHash hash;
        EXPECT_EQ(runTerms(pos, hash).passed[White], passedKingTable[1][6][14] + PassedV[44]);
    }
    // A Black rook behind the pawn: no path value, and the pawn is attacked and
    // undefended, so the undefended-passer penalty of rank 7 applies.
    {
        Position pos = positionFromFen("8/4P3/8/8/8/8/7K/k3r3 w - - 0 1");
        PawnHash hash;
        EXPECT_EQ(runTerms(pos, hash).passed[White], passedKingTable[9][6][14] + PassedV[52]);
    }
    // A White rook behind it defends the path: path value plus the defended value.
    // Black king on a3: distance 5 from e8 and 5 rows behind it, e = 10.
    {
        Position pos = positionFromFen("8/4P3/8/8/8/k7/7K/4R3 w - - 0 1");
        PawnHash hash;
        EXPECT_EQ(runTerms(pos, hash).passed[White], passedKingTable[1][6][10] + PassedV[44] + PassedV[36]);
    }
    // A stop square held by a Black knight that White does not attack adds nothing and
    // counts as no value added: the pawn, attacked by the rook on a7 and undefended,
    // takes the penalty.
    {
        Position pos = positionFromFen("4n3/r3P3/8/8/8/8/7K/k7 w - - 0 1");
        PawnHash hash;
        EXPECT_EQ(runTerms(pos, hash).passed[White], passedKingTable[1][6][14] + PassedV[52]);
    }
}
