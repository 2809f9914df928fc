// Parameter registry, defaults and derived tables, checked against values
// worked out by hand from the defaults.
#include <gtest/gtest.h>

#include <vector>

#include "eval/eval_params.h"
#include "eval/hce_test_setup.h"

namespace {

struct Halves {
    int mg, eg;
};

void expectHalves(PackedScore s, Halves h, const char* what) {
    EXPECT_EQ(mgOf(s), h.mg) << what;
    EXPECT_EQ(egOf(s), h.eg) << what;
}

const EvalParamGroup* findGroup(const char* name) {
    for (const EvalParamGroup& g : evalParamGroups)
        if (g.name == name) return &g;
    return nullptr;
}

}  // namespace

TEST(PackedScoreTest, HalvesSurviveEverySignCombination) {
    struct Case {
        int mg, eg;
    } cases[] = {{0, 0}, {1, -1}, {-1, 1}, {-1, -1}, {-43, -1}, {43, 1}, {32767, -32768}, {-32768, 32767}, {-200, 300}};
    for (const Case& c : cases) {
        PackedScore s = makeScore(c.mg, c.eg);
        EXPECT_EQ(mgOf(s), c.mg) << c.mg << "/" << c.eg;
        EXPECT_EQ(egOf(s), c.eg) << c.mg << "/" << c.eg;
    }
}

TEST(PackedScoreTest, PlainIntegerArithmeticActsHalfByHalf) {
    // A negative middlegame half borrows from the endgame half; egOf rounds it back.
    EXPECT_EQ(makeScore(-1, 0), -1);
    EXPECT_EQ(makeScore(0, 1), 65536);
    PackedScore sum = makeScore(-33, -33) + makeScore(-10, 32);
    expectHalves(sum, {-43, -1}, "sum");
    expectHalves(makeScore(5, -7) - makeScore(-20, 30), {25, -37}, "difference");
    expectHalves(3 * makeScore(-26, 41), {-78, 123}, "multiple");
    expectHalves(-makeScore(-43, -1), {43, 1}, "negation");
}

TEST(EvalParamsTest, RegistryHoldsTheGroupsInOrder) {
    initEvalOnce();
    const char* names[] = {"PawnSquare", "KnightSquare", "BishopSquare", "RookSquare", "QueenSquare", "KingSquare",
                           "PawnCoverSquare", "PawnStormSquare", "MaterialV", "KnightV", "BishopV", "RookV",
                           "QueenV", "TacticalV", "KingV", "PawnV", "PassedV"};
    ASSERT_EQ(evalParamGroups.size(), 17u);
    for (size_t i = 0; i < 17; i++) EXPECT_EQ(evalParamGroups[i].name, names[i]);
    EXPECT_EQ(nextIntParam, 131);
    EXPECT_EQ(nextPackedParam, 423);

    struct Expected {
        const char* name;
        int intStart, packedStart, intCount, packedCount;
    } expected[] = {{"KingSquare", 0, 160, 0, 32},   {"PawnCoverSquare", 0, 192, 32, 0},
                    {"PawnStormSquare", 32, 192, 32, 0}, {"MaterialV", 64, 192, 0, 6},
                    {"KnightV", 64, 198, 0, 18},     {"KingV", 64, 333, 67, 0},
                    {"PawnV", 131, 333, 0, 33},      {"PassedV", 131, 366, 0, 57}};
    for (const Expected& e : expected) {
        const EvalParamGroup* g = findGroup(e.name);
        ASSERT_NE(g, nullptr) << e.name;
        EXPECT_EQ(g->intStart, e.intStart) << e.name;
        EXPECT_EQ(g->packedStart, e.packedStart) << e.name;
        EXPECT_EQ(g->intCount, e.intCount) << e.name;
        EXPECT_EQ(g->packedCount, e.packedCount) << e.name;
    }
    // The references point at the registered entries.
    EXPECT_EQ(KnightV, &evalParams[PackedRegionStart + 198]);
    EXPECT_EQ(KingV, &evalParams[64]);
    EXPECT_EQ(PassedV, &evalParams[PackedRegionStart + 366]);
}

TEST(EvalParamsTest, DefaultsLandOnTheirIndices) {
    initEvalOnce();
    expectHalves(KnightV[12], {33, 22}, "KnightV[12]");
    expectHalves(BishopV[20], {33, 26}, "BishopV[20]");
    expectHalves(RookV[29], {-16, -19}, "RookV[29]");
    expectHalves(QueenV[0], {-33, 57}, "QueenV[0]");
    expectHalves(TacticalV[19], {15, 31}, "TacticalV[19]");
    expectHalves(PawnV[32], {-9, -4}, "PawnV[32]");
    expectHalves(PassedV[54], {100, 136}, "PassedV[54]");
    expectHalves(PassedV[56], {-15, 44}, "PassedV[56]");
    expectHalves(MaterialV[5], {0, 31}, "MaterialV[5]");
    EXPECT_EQ(KingV[35], 280);
    EXPECT_EQ(KingV[51], -73);
    EXPECT_EQ(KingV[66], 3);
    EXPECT_EQ(PawnStormSquare[31], 4);
    EXPECT_EQ(PawnCoverSquare[25], 21);
}

TEST(EvalParamsTest, PieceSquareTableAddsBaseValueAndMirrorsForBlack) {
    initEvalOnce();
    struct Case {
        PieceCode code;
        const char* square;
        Halves value;
    } cases[] = {
        {makePieceCode(White, Knight), "a1", {-43, -1}},  // -33/-33 + KnightV[0] -10/32
        {makePieceCode(Black, Knight), "a8", {43, 1}},
        {makePieceCode(White, Knight), "h1", {-43, -1}},  // files fold
        {makePieceCode(White, Pawn), "e4", {-21, 13}},    // -4/2 + PawnV[0] -17/11
        {makePieceCode(Black, Pawn), "e5", {21, -13}},
        {makePieceCode(White, King), "g1", {-4, -9}},     // no base value
        {makePieceCode(Black, King), "g8", {4, 9}},
        {makePieceCode(Black, Queen), "d8", {34, -45}},   // -(-1/-12 + -33/57)
        {makePieceCode(White, Rook), "c6", {12, 37}},     // 19/24 + -7/13
        {makePieceCode(White, Bishop), "f7", {-28, 34}},  // -31/0 + 3/34
    };
    for (const Case& c : cases) expectHalves(pieceSquareTable[c.code][sq(c.square)], c.value, c.square);
    for (PieceCode unused : {6, 7, 14, 15})
        for (int s = 0; s < 64; s++) EXPECT_EQ(pieceSquareTable[unused][s], 0);
}

TEST(EvalParamsTest, ShelterTablesFoldFilesAndMirrorForBlack) {
    initEvalOnce();
    EXPECT_EQ(coverTable[White][sq("g2")], 21);
    EXPECT_EQ(coverTable[Black][sq("g7")], 21);
    EXPECT_EQ(coverTable[White][sq("b2")], 21);
    EXPECT_EQ(coverTable[White][sq("a1")], -9);  // rank 1 stands for "no pawn on the file"
    EXPECT_EQ(coverTable[Black][sq("h8")], -9);
    EXPECT_EQ(stormTable[White][sq("d3")], 31);
    EXPECT_EQ(stormTable[Black][sq("e6")], 31);
    EXPECT_EQ(stormTable[White][sq("c7")], 0);
}

TEST(EvalParamsTest, ScaledPawnTablesTruncateTowardZero) {
    initEvalOnce();
    struct Case {
        PackedScore (*table)[64];
        Color color;
        const char* square;
        Halves value;
        const char* what;
    } cases[] = {
        // PawnV[27] -1/8 + PawnV[20] 2/2
        {connectedTable, White, "e4", {1, 10}, "connected e4"},
        {connectedTable, Black, "e5", {1, 10}, "connected black e5"},
        // PassedV[7] -3/-1 + PassedV[5] 106/146
        {passedBase, White, "b7", {103, 145}, "passed b7"},
        {passedBase, Black, "g2", {103, 145}, "passed black g2"},
        // 103 x 110% = 113.3, 145 x 65% = 94.25
        {candidateTable, White, "b7", {113, 94}, "candidate b7"},
        // 103 x -15% = -15.45, 145 x 44% = 63.8
        {weakCandidateTable, White, "b7", {-15, 63}, "weak candidate b7"},
        // passed a2 is -2/6: -2 x 110% = -2.2 -> -2 (not -3), 6 x 65% = 3.9 -> 3
        {candidateTable, White, "a2", {-2, 3}, "candidate a2"},
        // -2 x -15% = 0.3 -> 0, 6 x 44% = 2.64 -> 2
        {weakCandidateTable, White, "a2", {0, 2}, "weak candidate a2"},
        // PassedV[8] -11/-7 + PassedV[3] 18/34 = 7/27; 90% of 7 = 6.3
        {leverPassedTable, White, "c5", {6, 27}, "lever c5"},
        {passedBase, White, "d8", {0, 0}, "last rank unused"},
        {connectedTable, White, "d1", {0, 0}, "first rank unused"},
    };
    for (const Case& c : cases) expectHalves(c.table[c.color][sq(c.square)], c.value, c.what);
}

// Worked out from x = (E x 0.005 + O x 0.01) x K in single precision. The decimal
// value of several of these is a whole number that single precision lands just
// below, so double precision, a fused multiply-add or an exact computation
// would give a different entry.
TEST(EvalParamsTest, PassedKingTableMatchesSinglePrecisionByHand) {
    initEvalOnce();
    struct Case {
        int t, d, e;
        Halves value;
        const char* derivation;
    } cases[] = {
        // E = 2 x PassedV[18] = -164/-158, O = PassedV[10] 47/169, K = PassedV[26] 148/110:
        // mg (-0.82 + 0.47) x 148 = -51.8; eg (-0.79 + 1.69) x 110 = 99
        {1, 0, 0, {-51, 99}, "t1 d0 e0"},
        // eg: E = 31 + 47 = 78, O = 1, K = 110: (0.39 + 0.01) x 110 = 44, single precision 43.999996
        {1, 5, 9, {34, 43}, "t1 d5 e9"},
        // mg: E = -52 - 52, O = 2, K = 148: (-0.52 + 0.02) x 148 = -74, single precision -73.99999
        {1, 6, 2, {-73, -72}, "t1 d6 e2"},
        // eg: E = 31 + 31, O = 169, K = 110: (0.31 + 1.69) x 110 = 220, which single precision
        // keeps while a fused multiply-add gives 219.99998; mg (0.13 + 0.47) x 148 = 88.8
        {1, 0, 8, {88, 220}, "t1 d0 e8"},
        // mg: E = -104, O = 2, K = PassedV[30] 2: -0.5 x 2 = -1, single precision -0.99999994 -> 0
        {5, 6, 2, {0, -5}, "t5 d6 e2"},
        // rows to go beyond 6 use the sixth scale
        {7, 7, 17, {1, 1}, "t7 d7 e17"},
    };
    for (const Case& c : cases) expectHalves(passedKingTable[c.t][c.d][c.e], c.value, c.derivation);

    // The lone-rook variant keeps the middlegame half and scales the untruncated endgame x by 136%.
    expectHalves(passedKingTable[9][0][0], {-51, 134}, "rook t1 d0 e0: 99 x 1.36 = 134.64");
    expectHalves(passedKingTable[9][5][9], {34, 59}, "rook t1 d5 e9: 43.999996 x 1.36 = 59.84");

    for (int d = 0; d < 9; d++)
        for (int e = 0; e < 18; e++) {
            EXPECT_EQ(passedKingTable[0][d][e], 0);
            EXPECT_EQ(passedKingTable[8][d][e], 0);
        }
    for (int t = 0; t < 16; t++)
        for (int e = 0; e < 18; e++) EXPECT_EQ(passedKingTable[t][8][e], 0);
}

TEST(EvalParamsTest, SecondInitRegistersNothingAndRebuildsTheSameTables) {
    initEvalOnce();
    std::vector<PackedScore> before(&pieceSquareTable[0][0], &pieceSquareTable[0][0] + 16 * 64);
    PackedScore kingBefore = passedKingTable[3][2][5];
    initEvalParams();
    EXPECT_EQ(evalParamGroups.size(), 17u);
    EXPECT_EQ(nextIntParam, 131);
    EXPECT_EQ(nextPackedParam, 423);
    EXPECT_EQ(std::vector<PackedScore>(&pieceSquareTable[0][0], &pieceSquareTable[0][0] + 16 * 64), before);
    EXPECT_EQ(passedKingTable[3][2][5], kingBefore);
}

TEST(EvalParamsTest, RebuildFollowsChangedParameters) {
    initEvalOnce();
    PackedScore saved = KnightV[0];
    KnightV[0] = makeScore(100, 200);
    initEvalParams();
    expectHalves(pieceSquareTable[makePieceCode(White, Knight)][sq("a1")], {67, 167}, "changed base");
    expectHalves(pieceSquareTable[makePieceCode(Black, Knight)][sq("a8")], {-67, -167}, "changed base, black");
    KnightV[0] = saved;
    initEvalParams();
    expectHalves(pieceSquareTable[makePieceCode(White, Knight)][sq("a1")], {-43, -1}, "restored");
}
