// Endgame nets: input layout per perspective, material tests, colour symmetry,
// the refresh cases of the update and the stale opposite-bishops input.
#include "eval/nets/sym_nets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chess/movegen.h"
#include "net_test_support.h"

namespace {

int square(const char* name) { return makeSquare(name[0] - 'a', '8' - name[1]); }

const SymNet& symNet(const char* name) { return *static_cast<const SymNet*>(netNamed(name)); }

struct SymIndexCase {
    const char* net;
    PieceType type;
    Color color;
    const char* square;
    Color perspective;
    bool mirrored;
    uint32_t index;
};

TEST(SymNetTest, InputsSeeOwnAndOtherPiecesInSeparateBlocks) {
    const SymIndexCase cases[] = {
        {"PawnKingEndgame", Pawn, White, "a7", White, false, 0},
        {"PawnKingEndgame", Pawn, White, "a7", Black, false, 80 + 0},
        {"PawnKingEndgame", Pawn, Black, "a2", Black, false, 0},            // seen from Black's side: a7
        {"PawnKingEndgame", Pawn, Black, "h7", Black, true, 40},           // h2 from Black's side, mirrored to a2
        {"PawnKingEndgame", King, White, "e1", White, true, 48 + 31},
        {"PawnKingEndgame", King, White, "e1", Black, false, 80 + 48 + 60},  // the other king is not folded
        {"RookEndgame", Rook, White, "a8", White, false, 80},
        {"RookEndgame", Rook, Black, "a8", White, false, 144 + 112 + 56},
        {"RookEndgame", Knight, White, "h1", White, false, 0},               // 272 + 63 lies past the inputs: 0
        {"BishopKnightEndgame", Knight, White, "b8", White, false, 144 + 1},
        {"BishopKnightEndgame", Knight, White, "b8", Black, true, 208 + 176 + 6},
        {"GeneralQueenEndgame", Knight, Black, "b8", Black, false, 272 + 57},
        {"GeneralQueenEndgame", Knight, Black, "b8", White, false, 336 + 304 + 57},
        {"GeneralEndgame", Knight, White, "h1", White, true, 208 + 56},
    };
    for (const SymIndexCase& c : cases) {
        const SymNet& net = symNet(c.net);
        int s = square(c.square);
        int mW = c.perspective == White ? c.mirrored : 0;
        int mB = c.perspective == Black ? c.mirrored : 0;
        uint16_t entry = net.featureTable[makePieceCode(c.color, c.type)][(mW + 2 * mB) * 128 + 2 * s + c.perspective];
        EXPECT_EQ(entry, c.index) << c.net << " " << PieceNames[c.type] << " " << c.square << " perspective "
                                  << c.perspective << (c.mirrored ? " mirrored" : "");
    }
}

TEST(SymNetTest, SideToMoveAndOppositeBishopInputs) {
    ensureNetRegistry();
    const auto& general = static_cast<const GeneralEndgameSymNet&>(symNet("GeneralEndgame"));
    FeatureLists lists;
    // Bishops on d6 (dark) and d3 (light), Black to move.
    general.collectFeatures(positionFromFen("8/4k3/3b4/2p5/2P5/3B4/4KR2/8 b - - 0 1"), lists);
    auto has = [](const FeatureList& l, uint32_t i) { return std::count(l.index, l.index + l.count, i) > 0; };
    EXPECT_TRUE(has(lists.black, general.sideToMoveInput()));
    EXPECT_FALSE(has(lists.white, general.sideToMoveInput()));
    EXPECT_TRUE(has(lists.white, general.oppositeBishopsInput()));
    EXPECT_TRUE(has(lists.black, general.oppositeBishopsInput()));
    EXPECT_EQ(general.layers.inputCount, 578u);
    EXPECT_EQ(general.accumulatorLength, 640u);
}

struct ApplicableCase {
    const char* fen;
    const char* firstNet;  // first net of the registry order that accepts it, "" for none
};

TEST(SymNetTest, RegistryOrderPicksTheIntendedNet) {
    const ApplicableCase cases[] = {
        {"8/4k3/3b4/2p5/2P5/3B4/4K3/8 w - - 0 1", "OppositeBishopEndgame"},  // d6 dark, d3 light
        {"8/4k3/3b4/2p5/2P5/4B3/4K3/8 w - - 0 1", "BishopEndgame"},          // d6 and e3 both dark
        {"8/4k3/8/2p5/2P5/4B3/4K3/8 w - - 0 1", "BishopEndgame"},            // lone bishop
        {"8/4k3/3r4/2p5/2P5/3Q4/4K3/8 w - - 0 1", "QueenRookEndgame"},
        {"8/4k3/2rr4/2p5/2P5/3Q4/4K3/8 w - - 0 1", "QueenRookEndgame"},      // queen against two rooks
        {"8/4k3/3q4/2p5/2P5/3Q4/4K3/8 w - - 0 1", "QueenEndgame"},
        {"8/4k3/2rb4/2p5/2P5/3Q4/4K3/8 w - - 0 1", "GeneralQueenEndgame"},   // 876 against a queen
        {"8/4k3/3r4/2p5/2P5/3Q1R2/4K3/8 w - - 0 1", ""},                      // a side mixes types
        {"8/4k3/8/2p5/2P5/8/4K3/8 w - - 0 1", "PawnKingEndgame"},
        {"8/4k3/3r4/2p5/2P5/3R4/4K3/8 w - - 0 1", "RookEndgame"},
        {"8/4k3/3n4/2p5/2P5/3N4/4K3/8 w - - 0 1", "KnightEndgame"},
        {"8/4k3/3n4/2p5/2P5/3B4/4K3/8 w - - 0 1", "BishopKnightEndgame"},
        {"8/4k3/3b4/2p5/2P5/3R4/4K3/8 w - - 0 1", "RookBishopEndgame"},
        {"8/4k3/3n4/2p5/2P5/3R4/4K3/8 w - - 0 1", "RookKnightEndgame"},
        {"8/4k3/3r4/2p5/2P5/3RB3/4K3/8 w - - 0 1", "GeneralEndgame"},
        {"8/4k3/2nnn3/2p5/2P5/3R4/4K3/8 w - - 0 1", "General"},              // three on one side: four in all
        {StartFen, "General"},
        {"8/4k3/3r4/8/8/3R4/4K3/8 w - - 0 1", ""},                           // no pawns
    };
    ensureNetRegistry();
    for (const ApplicableCase& c : cases) {
        Position pos = positionFromFen(c.fen);
        std::string first;
        for (ChessBaseNet* net : positionNets)
            if (net->isApplicable(pos)) {
                first = net->name;
                break;
            }
        EXPECT_EQ(first, c.firstNet) << c.fen;
    }
}

struct NetCase {
    const char* net;
    const char* fen;
    bool applicable;
};

TEST(SymNetTest, MaterialTestsOfEachClass) {
    const NetCase cases[] = {
        {"OppositeBishopEndgame", "8/4k3/3b4/2p5/2P5/4B3/4K3/8 w - - 0 1", false},  // same colours
        {"OppositeBishopEndgame", "8/4k3/8/2p5/2P5/4B3/4K3/8 w - - 0 1", false},    // lone bishop
        {"BishopEndgame", "8/4k3/3b4/2p5/2P5/3B4/4K3/8 w - - 0 1", false},          // opposite colours
        {"QueenRookEndgame", "8/4k3/3q4/2p5/2P5/3Q4/4K3/8 w - - 0 1", false},       // equal queen counts
        {"QueenRookEndgame", "8/4k3/3r4/2p5/2P5/3Q1R2/4K3/8 w - - 0 1", false},      // a side mixes types
        {"QueenRookEndgame", "8/4k3/1rrr4/2p5/2P5/3Q4/4K3/8 w - - 0 1", false},     // three rooks > maxCount
        {"BishopKnightEndgame", "8/4k3/2nn4/2p5/2P5/3B4/4K3/8 w - - 0 1", false},   // two knights > maxCount
        {"GeneralQueenEndgame", "8/4k3/2rr4/2p5/2P5/3Q4/4K3/8 w - - 0 1", false},   // 1064 is too much
        {"GeneralQueenEndgame", "8/4k3/2rb4/2p5/2P5/3Q4/4K3/8 w - - 0 1", true},
        {"GeneralQueenEndgame", "8/4k3/8/2p5/2P5/3Q4/4K3/8 w - - 0 1", false},      // nothing against the queen
        {"GeneralEndgame", "8/4k3/3r4/2p5/2P5/3RBN2/4K3/8 w - - 0 1", false},       // three on one side
        {"GeneralEndgame", "8/4k3/3q4/2p5/2P5/3RB3/4K3/8 w - - 0 1", false},        // a queen
        {"GeneralEndgame", "8/4k3/3n4/2p5/2P5/3RB3/4K3/8 w - - 0 1", true},
        {"PawnKingEndgame", "8/4k3/8/8/8/8/4K3/8 w - - 0 1", false},                // no pawns
    };
    for (const NetCase& c : cases)
        EXPECT_EQ(netNamed(c.net)->isApplicable(positionFromFen(c.fen)), c.applicable) << c.net << " " << c.fen;
}

// White's half of a position equals Black's half of its colour-flipped copy.
TEST(SymNetTest, ColourFlipSwapsTheHalves) {
    SavedNetState restore;
    randomizeRegisteredNets(11);
    const char* fens[] = {"8/4k3/3b4/2p5/2P5/3B4/4K3/8 w - - 0 1", "8/1k6/2rn4/1pp5/2P2P2/3RB3/6K1/8 b - - 0 1",
                          "8/5k2/3r4/2p5/2P5/3Q4/4K3/8 w - - 0 1", "8/2k5/8/1p1pP3/8/8/2K3P1/8 w - - 0 1"};
    for (ChessBaseNet* net : positionNets) {
        if (!net->twoSided) continue;
        uint32_t h = net->hiddenPerSide;
        for (const char* fen : fens) {
            Position pos = positionFromFen(fen), flipped{};
            transformPosition(pos, flipped, 1);
            alignas(64) int16_t a[640], b[640];
            net->refreshAccumulator(pos, a);
            net->refreshAccumulator(flipped, b);
            EXPECT_TRUE(std::equal(a, a + h, b + h) && std::equal(a + h, a + 2 * h, b)) << net->name << " " << fen;
        }
    }
}

// A promotion to a bishop is updated with rows, so the opposite-bishops input
// keeps its old value until the next refresh.
TEST(SymNetTest, PromotionToBishopLeavesOppositeBishopInputStale) {
    SavedNetState restore;
    randomizeRegisteredNets(13);
    const auto& net = static_cast<const GeneralEndgameSymNet&>(symNet("GeneralEndgame"));
    // Before: White's bishop on a light square (f1), Black's on a dark one (d6); b8=B gives White two bishops.
    Position before = positionFromFen("4k3/1P6/3b4/2p5/2P5/3n4/8/4KB2 w - - 0 1");
    Move move = encodeMove(square("b7"), square("b8"), PromoteBishop);
    Position after = before;
    makeMove(after, move);
    ASSERT_TRUE(net.isApplicable(before) && net.isApplicable(after));
    ASSERT_TRUE(oppositeBishops(before) && !oppositeBishops(after));
    alignas(64) int16_t updated[640], fresh[640];
    net.refreshAccumulator(before, updated);
    net.updateAccumulator(move, before, updated, after);
    net.refreshAccumulator(after, fresh);
    // The stale input's row is the whole difference, in both halves.
    const int16_t* row = net.layers.layers[0].featureRow(net.oppositeBishopsInput());
    for (uint32_t j = 0; j < 320; j++) {
        EXPECT_EQ(int16_t(updated[j] - row[j]), fresh[j]) << j;
        EXPECT_EQ(int16_t(updated[320 + j] - row[j]), fresh[320 + j]) << j;
    }
}

struct SymUpdateCase {
    const char* net;
    const char* fen;
    const char* from;
    const char* to;
};

TEST(SymNetTest, KingHalfChangesCastlingAndBishopCapturesUpdateToTheRefresh) {
    SavedNetState restore;
    randomizeRegisteredNets(17);
    const SymUpdateCase cases[] = {
        {"PawnKingEndgame", "3k4/p7/8/8/8/8/P7/3K4 b - - 0 1", "d8", "e8"},   // Black's mirror changes
        {"PawnKingEndgame", "3k4/p7/8/8/8/8/P7/3K4 w - - 0 1", "d1", "e2"},
        {"GeneralEndgame", "r3k3/p7/8/8/8/8/P7/R3K2R w KQq - 0 1", "e1", "h1"},
        {"GeneralEndgame", "r3k3/p7/8/8/8/8/P7/R3K2R b KQq - 0 1", "e8", "a8"},
        {"GeneralEndgame", "4k3/p7/3n4/8/2b5/8/P3B3/R3K3 b - - 0 1", "c4", "e2"},  // captures a bishop
        {"RookBishopEndgame", "4k3/p7/2b5/8/8/8/P7/4K2R w K - 0 1", "e1", "h1"},
    };
    for (const SymUpdateCase& c : cases) {
        const ChessBaseNet& net = *netNamed(c.net);
        CastlingInfo castling{};
        Position before = positionFromFen(c.fen, castling);
        Move move = encodeMove(square(c.from), square(c.to));
        MoveList legal;
        generateLegalMoves(before, legal);
        ASSERT_TRUE(std::count(legal.moves, legal.moves + legal.count, move)) << c.fen;
        Position after = before;
        makeMove(after, move);
        ASSERT_TRUE(net.isApplicable(before) && net.isApplicable(after)) << c.net << " " << c.fen;
        alignas(64) int16_t updated[640], fresh[640];
        net.refreshAccumulator(before, updated);
        net.updateAccumulator(move, before, updated, after);
        net.refreshAccumulator(after, fresh);
        EXPECT_TRUE(sameAccumulator(net, updated, fresh)) << c.net << " " << c.fen;
    }
}

}  // namespace
