// King term and pawn shelter: back-rank patterns, checks, the attack penalty
// and its blending, and the cache kept in the pawn entry.
#include <gtest/gtest.h>

#include <cstring>

#include "eval/hce_test_setup.h"

namespace {

struct KingResult {
    PackedScore white, black;
    PawnEntry entry;
};

KingResult kingTerms(const Position& pos) {
    KingResult r;
    r.entry = freshPawnEntry(pos);
    AttackInfo info[2];
    HandTerms t = runTerms(pos, r.entry, info);
    r.white = t.king[White];
    r.black = t.king[Black];
    return r;
}

PackedScore kingSquareValue(Color c, const char* square) {
    int s = sq(square);
    return c == White ? pieceSquareTable[makePieceCode(White, King)][s] : -pieceSquareTable[makePieceCode(Black, King)][s];
}

Position flipped(const Position& pos) {
    Position out{};
    transformPosition(pos, out, 1);
    return out;
}

}  // namespace

TEST(KingSafetyTest, NumericCases) {
    initEvalOnce();
    EXPECT_EQ(kingAttackWeight[0], 2);
    EXPECT_EQ(kingAttackWeight[21], 32);

    struct Penalty {
        int danger, weight;
        int64_t expected;
    } penalties[] = {
        {-5, 10, 0},                      // negative danger counts as none
        {16, 10, 0},                      // 256 is below 280
        {17, 10, (9 >> 2) * 8 * 10},      // 289 - 280 = 9
        {100, 32, (9720 >> 2) * 8 * 32},  // 622080, 607 after / 1024
    };
    for (const Penalty& p : penalties)
        EXPECT_EQ(kingDangerPenalty(p.danger, p.weight), p.expected) << p.danger << " " << p.weight;

    struct Blend {
        int mg, eg, w, expected;
        const char* why;
    } blends[] = {
        {-200, -30, 1300, -30, "below 1301: endgame value"},
        {-200, -30, 1301, -30, "-170 x 1 / 1135 truncates to 0"},
        {-200, -30, 1867, -114, "-30 + (-170 x 567) / 1135 = -30 - 84"},
        {-200, -30, 2434, -199, "-30 + (-170 x 1134) / 1135 = -30 - 169"},
        {-200, -30, 2435, -200, "from 2435: middlegame value"},
        {50, -30, 3000, 8, "never above 8"},
        {-2000, -30, 3000, -1000, "never below -1000"},
        {-2000, -2000, 1000, -1000, "equal halves are limited too"},
        {12, 12, 3000, 8, "equal halves"},
    };
    for (const Blend& b : blends) EXPECT_EQ(blendKingSafety(b.mg, b.eg, b.w), b.expected) << b.why;
}

TEST(KingSafetyTest, BackRankPatterns) {
    initEvalOnce();
    struct Case {
        const char* fen;
        int pattern;
        int value;  // added to both halves of the king's square value
        const char* why;
    } cases[] = {
        // f2 g2 h2 wall, own rook off rank 1, enemy rook: KingV[52 + min(5 open files, 2)].
        {"r5k1/8/8/8/8/8/R4PPP/6K1 w - - 0 1", 52, -20, "pawn wall, rook off the back rank"},
        {"r5k1/8/8/8/8/8/5PPP/R5K1 w - - 0 1", 52, 0, "pawn wall, but the rook guards rank 1"},
        {"n5k1/8/8/8/8/8/R4PPP/6K1 w - - 0 1", 52, 0, "pawn wall, no enemy rook or queen"},
        // g3 hits f2 and h2; g2 is blocked by it: KingV[49 + 2].
        {"6k1/8/8/8/8/6p1/5PP1/6K1 w - - 0 1", 49, -73, "every flight square hit or blocked"},
        // e3 hits f2; g2 and h2 are free own pawns: KingV[46 + 2].
        {"6k1/8/8/8/8/4p3/6PP/6K1 w - - 0 1", 46, -39, "one flight square hit"},
        {"6k1/8/8/8/8/8/6PP/6K1 w - - 0 1", 0, 0, "f2 empty and unattacked"},
    };
    for (const Case& c : cases) {
        Position pos = positionFromFen(c.fen);
        KingResult r = kingTerms(pos);
        EXPECT_EQ(r.entry.kingCache[White].pattern, c.pattern) << c.why;
        EXPECT_EQ(r.white, kingSquareValue(White, "g1") + makeScore(c.value, c.value)) << c.why;
        // A Black king on its own first rank uses ranks 8 and 7 and the Black tables.
        KingResult mirrored = kingTerms(flipped(pos));
        EXPECT_EQ(mirrored.entry.kingCache[Black].pattern, c.pattern) << c.why;
        EXPECT_EQ(mirrored.black, r.white) << c.why;
    }
}

TEST(KingSafetyTest, DiscoveredCheckWithoutAttackIsNotLimited) {
    initEvalOnce();
    // The knight on g5 stands between the rook on g8 and the king on g1. Rook and
    // knight are 860 of material: no attack, so the value is B - 3 x C.
    Position pos = positionFromFen("6rk/8/8/6n1/8/8/8/6K1 w - - 0 1");
    EXPECT_EQ(kingTerms(pos).white, kingSquareValue(White, "g1") + makeScore(-54, -54));
    int saved = KingV[19];
    KingV[19] = 400;
    PackedScore raised = kingTerms(pos).white;
    KingV[19] = saved;
    EXPECT_EQ(raised, kingSquareValue(White, "g1") + makeScore(-1200, -1200));
}

TEST(KingSafetyTest, ShelterByHand) {
    initEvalOnce();
    struct Case {
        const char* fen;
        int expected;
        const char* working;
    } cases[] = {
        // Cover f2 12 + g2 21 + h2 6; no storm pawns: -(-2) - 12 - 14 on rank 1.
        {"6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1", 15, "full cover"},
        // h4 storms instead of the empty-file value: 15 + 14 - 9.
        {"6k1/8/8/8/7p/8/5PPP/6K1 w - - 0 1", 20, "h4 storm"},
        // Seven open files and no pawn on d2-g2: KingV[43]; none on the diagonal toward
        // rank 8: KingV[40]; none on the king's file: KingV[37]; cover f1 -6, g1 -12,
        // h2 6; storm as above.
        {"6k1/8/8/8/8/8/7P/6K1 w - - 0 1", -25 - 10 - 9 - 6 - 12 + 6 + 2 - 12 - 14, "bare king"},
    };
    for (const Case& c : cases) {
        Position pos = positionFromFen(c.fen);
        PawnEntry entry = freshPawnEntry(pos);
        Bitboard blackPawnAttacks = pawnAttacksOf<Black>(pos.piecesOf(Black, Pawn));
        EXPECT_EQ(kingShelterScore(White, sq("g1"), pos, entry, blackPawnAttacks), c.expected) << c.working;
        Position twin = flipped(pos);
        PawnEntry twinEntry = freshPawnEntry(twin);
        Bitboard whitePawnAttacks = pawnAttacksOf<White>(twin.piecesOf(White, Pawn));
        EXPECT_EQ(kingShelterScore(Black, sq("g8"), twin, twinEntry, whitePawnAttacks), c.expected) << c.working;
    }
}

TEST(KingSafetyTest, CacheFollowsKingSquareAndCastlingRights) {
    initEvalOnce();
    Position pos = positionFromFen("r3k2r/pppq1ppp/2n5/8/8/2N5/PPPQ1PPP/R3K2R w KQkq - 0 1");
    PawnEntry entry = freshPawnEntry(pos);
    AttackInfo info[2];
    HandTerms first = runTerms(pos, entry, info);
    EXPECT_EQ(entry.kingCache[White].key, 3 * 64 + sq("e1"));
    EXPECT_EQ(entry.kingCache[Black].key, 3 * 64 + sq("e8"));
    EXPECT_NE(entry.kingCache[White].shelter, NoScore);  // Black attacks, so White's shelter was needed
    // The cached values give the same term again.
    HandTerms again = runTerms(pos, entry, info);
    EXPECT_EQ(again.king[White], first.king[White]);
    EXPECT_EQ(again.king[Black], first.king[Black]);
    // Losing a right changes the key; the cached words are recomputed.
    pos.castlingRights &= ~WhiteQueenSide;
    runTerms(pos, entry, info);
    EXPECT_EQ(entry.kingCache[White].key, 1 * 64 + sq("e1"));
    EXPECT_EQ(entry.kingCache[Black].key, 3 * 64 + sq("e8"));
}

TEST(KingSafetyTest, CastlingBonusCountsOnceForAFreeUnattackedPath) {
    initEvalOnce();
    // Black's queen, rooks and knight (2830 weighted) take the middlegame value in full.
    const char* board = "r3k2r/pppq1ppp/2n5/8/8/2N5/PPPQ1PPP/R3K2R w ";
    struct Case {
        const char* rights;
        int bonus;
    } cases[] = {{"KQkq", 18}, {"Kkq", 18}, {"Qkq", 18}, {"kq", 0}};
    PackedScore none = kingTerms(positionFromFen(std::string(board) + "kq - 0 1")).white;
    for (const Case& c : cases) {
        PackedScore v = kingTerms(positionFromFen(std::string(board) + c.rights + " - 0 1")).white;
        EXPECT_EQ(mgOf(v) - mgOf(none), c.bonus) << c.rights;
        EXPECT_EQ(egOf(v) - egOf(none), c.bonus) << c.rights;
    }
    // A Black knight on g3 hits f1: only the queen side can give the bonus.
    const char* blocked = "r3k2r/pppq1ppp/2n5/8/8/2N3n1/PPPQ1PPP/R3K2R w ";
    PackedScore noneBlocked = kingTerms(positionFromFen(std::string(blocked) + "kq - 0 1")).white;
    EXPECT_EQ(kingTerms(positionFromFen(std::string(blocked) + "Kkq - 0 1")).white, noneBlocked);
    EXPECT_NE(kingTerms(positionFromFen(std::string(blocked) + "Qkq - 0 1")).white, noneBlocked);
}

TEST(KingSafetyTest, DoublyAttackedSquaresFarFromTheKingAddDanger) {
    initEvalOnce();
    // Bare kings; only the attacker's record is filled: attacking, and a few
    // squares of the wide king area attacked twice. White's king on g2 is off
    // its first rank (no back-rank pattern) and has no castling bonus.
    Position pos = positionFromFen("k7/8/8/8/8/8/6K1/8 w - - 0 1");
    PawnEntry entry = freshPawnEntry(pos);
    const int k = sq("g2");
    // No pawns at all: KingV[43] + KingV[40] + KingV[37], cover f1 -6, g1 -12, h1 -9,
    // storm -(-2 + 12 + 14) on rank 1.
    ASSERT_EQ(kingShelterScore(White, k, pos, entry, 0), -25 - 10 - 9 - 6 - 12 - 9 - 24);
    MaterialEntry material{};
    material.weightedMaterial[Black] = 3000;  // the attacker's middlegame value in full
    const Bitboard farSquares = wideKingArea[White][k] & ~(relativeRankMask[Black][1] | relativeRankMask[Black][2]);
    ASSERT_GE(popCount(farSquares), 4);
    // danger = 95 x 14 x 19 / 1024 (24) + far x 7 / 4 + 29; weight 2;
    // value = -95 - ((danger^2 - 280) >> 2) x 8 x 2 / 1024 - 36.
    struct Case {
        int far;
        int value;
    } cases[] = {{0, -95 - 9 - 36}, {4, -95 - 12 - 36}};
    for (const Case& c : cases) {
        AttackInfo info[2] = {};
        info[Black].attacking = 1;
        Bitboard squares = farSquares;
        for (int i = 0; i < c.far; i++) {
            info[Black].byTwo |= squareBit(lowestSquare(squares));
            squares &= squares - 1;
        }
        PawnEntry fresh = entry;
        EXPECT_EQ(evaluateKing(White, pos, fresh, info, material), kingSquareValue(White, "g2") + makeScore(c.value, c.value))
            << c.far << " far squares";
    }
}
