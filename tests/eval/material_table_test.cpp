// Material entry: phase, imbalance bonus, weighted material and the signature.
#include "eval/material_table.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "net_test_support.h"

namespace {

struct PhaseCase {
    const char* fen;
    int nonPawnMaterial;
    int phase;
};

TEST(MaterialTableTest, PhaseTapersBetweenTheTwoMaterialBounds) {
    const PhaseCase cases[] = {
        {StartFen, 3436, 128},
        {"nnnbbbqq/k7/pppp4/8/8/8/PPPP4/KNNNB3 w - - 0 1", 2700, 128},  // NNNB v NNNBBBQQ: sum 5400
        {"1brrr2k/pppp4/8/8/8/8/PPPP4/KNRRR3 w - - 0 1", 1932, 64},      // NRRR v BRRR: 782 * 128 / 1550
        {"1nnnb2k/pppp4/8/8/8/8/PPPP4/KNNN4 w - - 0 1", 1156, 0},        // just above 1150, still 0
        {"1rrb3k/pppp4/8/8/8/8/PPPP4/KRRN4 w - - 0 1", 1400, 20},        // 250 * 128 / 1550 = 20.6
        {"4q2k/pppp4/8/8/8/8/PPPP4/K3Q3 w - - 0 1", 1028, 0},
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", 0, 0},
    };
    for (const PhaseCase& c : cases) {
        Position pos = positionFromFen(c.fen);
        MaterialEntry e{};
        computeMaterialEntry(e, pos, materialSignature(pos));
        EXPECT_EQ(e.nonPawnMaterial, c.nonPawnMaterial) << c.fen;
        EXPECT_EQ(e.phase, c.phase) << c.fen;
    }
}

struct ImbalanceCase {
    const char* fen;
    int imbalance;
};

TEST(MaterialTableTest, LargeLeadEarnsBonusOnlyAgainstNoQueen) {
    const ImbalanceCase cases[] = {
        {"7k/p7/8/8/8/8/P7/K1RB4 w - - 0 1", 1076},   // R+B ahead, no black queen: 876 + 200
        {"3q3k/p7/8/8/8/8/P7/KQRB4 w - - 0 1", 876},  // same lead, but Black keeps a queen
        {"7k/ppp5/8/8/8/8/P7/KRR5 w - - 0 1", 872},   // RR v PP: just below the threshold
        {"krb4K/p7/8/8/8/8/P7/8 b - - 0 1", -1076},   // Black ahead, no white queen
        {"krb4K/p7/8/8/8/8/P7/Q7 b - - 0 1", 152},    // a white queen outweighs the lead
        {StartFen, 0},
    };
    for (const ImbalanceCase& c : cases) {
        Position pos = positionFromFen(c.fen);
        MaterialEntry e{};
        computeMaterialEntry(e, pos, materialSignature(pos));
        EXPECT_EQ(int16_t(e.imbalance & 0xFFFF), c.imbalance) << c.fen;   // middlegame half
        EXPECT_EQ((e.imbalance + 32768) >> 16, c.imbalance) << c.fen;    // endgame half
    }
}

TEST(MaterialTableTest, WeightedMaterialCountsQueensExtra) {
    Position pos = positionFromFen("3qk3/pppppppp/8/8/8/8/PPPPPPPP/RN1QK1NR w - - 0 1");
    MaterialEntry e{};
    computeMaterialEntry(e, pos, 1234);
    EXPECT_EQ(e.key, 1234u);
    EXPECT_EQ(e.weightedMaterial[White], 2 * 532 + 2 * 328 + 1028 + 410);
    EXPECT_EQ(e.weightedMaterial[Black], 1028 + 410);
}

// Promotions can gather more material and more pieces of a kind than the packed
// fields were first sized for; the entry still sees all of it.
TEST(MaterialTableTest, PromotedMaterialIsCountedWhole) {
    Position pos = positionFromFen("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
    MaterialEntry e{};
    computeMaterialEntry(e, pos, materialSignature(pos));
    const int white = 9 * 1028 + 2 * 532 + 2 * 344 + 2 * 328;
    EXPECT_EQ(materialOf(pos, White), white);
    EXPECT_EQ(e.nonPawnMaterial, white / 2);
    EXPECT_EQ(e.phase, 128);
    EXPECT_EQ(int16_t(e.imbalance & 0xFFFF), white - 2 * 96 + 200);
    EXPECT_EQ(e.weightedMaterial[White], white + 9 * 410);

    // Seven, eight and nine queens (or knights) share their key's count of 7
    // but never their signature.
    const char* fens[] = {
        "7k/8/8/8/8/8/8/QQQQQQQK b - - 0 1", "7k/8/8/8/8/8/Q7/QQQQQQQK b - - 0 1",
        "7k/8/8/8/8/8/QQ6/QQQQQQQK b - - 0 1", "7k/8/8/8/8/8/8/NNNNNNNK b - - 0 1",
        "7k/8/8/8/8/8/N7/NNNNNNNK b - - 0 1", "7k/8/8/8/8/8/NN6/NNNNNNNK b - - 0 1",
        "7k/8/8/8/8/8/NNN5/NNNNNNNK b - - 0 1",
    };
    std::set<uint32_t> signatures;
    for (const char* fen : fens) signatures.insert(materialSignature(positionFromFen(fen)));
    EXPECT_EQ(signatures.size(), std::size(fens));
}

TEST(MaterialTableTest, SignatureSeesBishopSquareColours) {
    // Same material keys; the bishop stands on a dark square (c1) or a light one (d1).
    Position dark = positionFromFen("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1");
    Position light = positionFromFen("4k3/8/8/8/8/8/8/3BK3 w - - 0 1");
    ASSERT_EQ(dark.materialKey[White], light.materialKey[White]);
    uint32_t keys = (uint32_t(dark.materialKey[Black]) << 16) + dark.materialKey[White];
    EXPECT_EQ(materialSignature(dark), keys ^ 0x88888888u);
    EXPECT_EQ(materialSignature(light), keys ^ 0xa513981eu);
    // Both colours with bishops on both square colours: c1 dark, f1 light, c8 light, f8 dark.
    Position all = positionFromFen("2b1kb2/8/8/8/8/8/8/2B1KB2 w - - 0 1");
    uint32_t allKeys = (uint32_t(all.materialKey[Black]) << 16) + all.materialKey[White];
    EXPECT_EQ(materialSignature(all), allKeys ^ 0x88888888u ^ 0xa513981eu ^ 0xc9310fbau ^ 0xda0a87b4u);
}

struct SelectionCase {
    const char* fen;
    const char* unloaded;  // a net whose weights are missing, or nullptr
    const char* chosen;    // nullptr: no net, the hand-crafted evaluation
};

// The first net of the registry order that accepts the position and holds weights.
TEST(MaterialTableTest, NetIndexSkipsNetsWithoutWeights) {
    const SelectionCase cases[] = {
        {"8/4k3/3b4/2p5/2P5/3B4/4K3/8 w - - 0 1", nullptr, "OppositeBishopEndgame"},
        {"8/4k3/3b4/2p5/2P5/3B4/4K3/8 w - - 0 1", "OppositeBishopEndgame", nullptr},
        {"8/4k3/3r4/2p5/2P5/3Q4/4K3/8 w - - 0 1", nullptr, "QueenRookEndgame"},
        {"8/4k3/3r4/2p5/2P5/3Q4/4K3/8 w - - 0 1", "QueenRookEndgame", "GeneralQueenEndgame"},
        {StartFen, nullptr, "General"},
        {StartFen, "General", nullptr},
        {"8/4k3/3r4/8/8/3R4/4K3/8 w - - 0 1", nullptr, nullptr},  // no net takes pawnless positions
    };
    SavedNetState restore;
    for (const SelectionCase& c : cases) {
        setAllLoaded(true);
        if (c.unloaded) netNamed(c.unloaded)->loaded = 0;
        Position pos = positionFromFen(c.fen);
        MaterialEntry e{};
        computeMaterialEntry(e, pos, materialSignature(pos));
        std::string chosen = e.netIndex < 0 ? "" : positionNets[e.netIndex]->name;
        EXPECT_EQ(chosen, c.chosen ? c.chosen : "") << c.fen;
    }
    setAllLoaded(false);
    Position start = positionFromFen(StartFen);
    MaterialEntry e{};
    computeMaterialEntry(e, start, materialSignature(start));
    EXPECT_EQ(e.netIndex, -1);
}

}  // namespace
