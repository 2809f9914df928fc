// Bitbase probes: each ending reads the bit at the index built around its
// normalised side (the same bit for a position and its colour-flipped or
// file-mirrored twin), and the score follows the answer and the refinements.
// Each table holds one hand-computed position; the bitbase installed has only
// that bit set (a draw, or a win for KPKP) or every bit but that one.
#include <gtest/gtest.h>

#include "chess/test_setup.h"
#include "eval/bitbase_test_support.h"
#include "eval/bitbases/bitbase_probe.h"

namespace {

constexpr uint64_t PawnPairTableBits = 1152ull * 64 * 64 * 2;
const uint64_t TableBits[BitbaseCount] = {
    0,
    48ull * 64 * 64,             // KPK
    PawnPairTableBits,           // KPKP
    PawnPairTableBits,           // KPPK
    PawnPairTableBits,           // KPPKP
    24ull * 4 * 2 * 64 * 64,     // KQKP
    64ull * 2 * 16 * 64 * 64,    // KRKP
    24ull * 64 * 64 * 64 * 2,    // KNPK
    24ull * 64 * 64 * 64 * 2,    // KBPK
};

enum class Fill { OnlyThisBit, AllButThisBit };

struct ProbeCase {
    const char* what;
    const char* fen;
    int record;
    uint64_t index;
    Fill fill;
    int score;  // side to move's view
};

void expectProbe(const ProbeCase& c) {
    BitbasesCleared cleared;
    endgameBitbases[c.record] = bitbaseWithBits(TableBits[c.record], {c.index}, c.fill == Fill::AllButThisBit);
    Position pos = positionFromFen(c.fen);
    int score = 12345;
    EXPECT_TRUE(probeBitbases(pos, pos.us(), score)) << c.what;
    EXPECT_EQ(score, c.score) << c.what;
}

// KPK index 94419: pawn e5 -> d5 after mirroring (row 3, file 3), White to move,
// other king e8 -> d8 (3), own king e6 -> d6 (19): ((8*2 + 2*3 + 1)*64 + 3)*64 + 19.
TEST(BitbaseProbe, KingAndPawnAgainstKing) {
    const ProbeCase cases[] = {
        {"drawn: exactly 0", "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", BitbaseKPK, 94419, Fill::OnlyThisBit, 0},
        {"file-mirrored twin reads the same bit", "3k4/8/3K4/3P4/8/8/8/8 w - - 0 1", BitbaseKPK, 94419,
         Fill::OnlyThisBit, 0},
        {"colour-flipped twin reads the same bit", "8/8/8/8/4p3/4k3/8/4K3 b - - 0 1", BitbaseKPK, 94419,
         Fill::OnlyThisBit, 0},
        // 96 + 900, then 4 x (2 x rank 6 of the king + rank 5 of the pawn).
        {"won: 996 + 68", "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", BitbaseKPK, 94419, Fill::AllButThisBit, 1064},
        {"won for Black, Black to move", "8/8/8/8/4p3/4k3/8/4K3 b - - 0 1", BitbaseKPK, 94419,
         Fill::AllButThisBit, 1064},
        {"the side to move is part of the index", "4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", BitbaseKPK, 94419,
         Fill::OnlyThisBit, -1064},
    };
    for (const ProbeCase& c : cases) expectProbe(c);
}

// White Kb1 Pb2, Black Kb6 pb4, White to move. White tested: pair 24*25 + 4*5 + 1
// = 621, index ((621*64 + 17)*64 + 57)*2 + 1. Black tested: its pawn b4 turns to
// g5 and mirrors to b5, White's b2 to b7; pair 33, index ((33*64 + 1)*64 + 41)*2.
TEST(BitbaseProbe, PawnAgainstPawnTestsWhiteThenBlack) {
    const char* fen = "8/8/1k6/8/1p6/8/1P6/1K6 w - - 0 1";
    const ProbeCase cases[] = {
        // 900 + 4 x (2 x 1 + 2)
        {"White wins", fen, BitbaseKPKP, 5089523, Fill::OnlyThisBit, 916},
        // -900 - 4 x (2 x 3 + 5), ranks counted from Black's side
        {"Black wins", fen, BitbaseKPKP, 270546, Fill::OnlyThisBit, -944},
        {"neither wins", fen, BitbaseKPKP, 1, Fill::OnlyThisBit, 0},
        {"White's win is read first", fen, BitbaseKPKP, 1, Fill::AllButThisBit, 916},
    };
    for (const ProbeCase& c : cases) expectProbe(c);
}

// Black Ke8 pc5 pf4 against Kh1, White to move. The key pawn is c5, the
// lower-numbered one: it turns to f4 and mirrors to c4 (row 4, file 2); f4
// becomes f5 (29). Pair 24*21 + 4*3 + 2 = 518, index ((518*64 + 7)*64 + 60)*2.
TEST(BitbaseProbe, TwoPawnsAgainstKing) {
    const char* fen = "4k3/8/8/2p5/5p2/8/8/7K w - - 0 1";
    const ProbeCase cases[] = {
        {"drawn", fen, BitbaseKPPK, 4244472, Fill::OnlyThisBit, 0},
        // -192 - 900 - 4 x (2 x 1 + 5)
        {"won for Black", fen, BitbaseKPPK, 4244472, Fill::AllButThisBit, -1120},
    };
    for (const ProbeCase& c : cases) expectProbe(c);
}

// White Kg3 Pb5 Pe4, Black Kb8 pe5 (blocked by e4), Black to move. The key pawn
// is b5, the one that does not block: pair 24*20 + 4*2 + 1 = 489,
// index ((489*64 + 1)*64 + 46)*2.
TEST(BitbaseProbe, TwoPawnsAgainstABlockedPawn) {
    const char* fen = "1k6/8/8/1P2p3/4P3/6K1/8/8 b - - 0 1";
    const ProbeCase cases[] = {
        {"drawn", fen, BitbaseKPPKP, 4006108, Fill::OnlyThisBit, 0},
        // 96 + 900 + 4 x (2 x 3 + 5), from Black's view
        {"won for White", fen, BitbaseKPPKP, 4006108, Fill::AllButThisBit, -1040},
    };
    for (const ProbeCase& c : cases) expectProbe(c);

    BitbasesCleared cleared;
    endgameBitbases[BitbaseKPPKP] = bitbaseWithBits(TableBits[BitbaseKPPKP], {}, true);
    Position unblocked = positionFromFen("1k6/8/8/1P2p3/8/6K1/4P3/8 b - - 0 1");
    int score = 0;
    EXPECT_FALSE(probeBitbases(unblocked, Black, score)) << "a free pawn is not in the table";
}

// Black pa2 Kb1 against White Qc3 Kf4, White to move: the pawn turns to h7 and
// mirrors to a7 (class 0), the king to b8 (1), White's king f4 to 29 and queen
// c3 to 18: (((1*4 + 0)*2 + 0)*64 + 29)*64 + 18.
TEST(BitbaseProbe, QueenAgainstPawn) {
    const ProbeCase cases[] = {
        // 932 -> (932 >> 6) + (932 >> 5) = 43; then - 6 x 4 (kings), - 8 x 5 (White's
        // king to the pawn) makes it negative: - 4 x (2 x 8 + 7).
        {"drawn, White's queen", "8/8/8/8/5K2/2Q5/p7/1k6 w - - 0 1", BitbaseKQKP, 34642, Fill::OnlyThisBit, -113},
        // -932 -> -15 - 30 = -45 (arithmetic shifts); + 6 x 4, + 8 x 5, + 4 x (2 x 8 + 7).
        {"drawn, Black's queen, Black to move", "1K6/P7/2q5/5k2/8/8/8/8 b - - 0 1", BitbaseKQKP, 34642,
         Fill::OnlyThisBit, -111},
        // 932 + 200 - 24 - 40
        {"won", "8/8/8/8/5K2/2Q5/p7/1k6 w - - 0 1", BitbaseKQKP, 34642, Fill::AllButThisBit, 1068},
        // Pawn on b2: outside the table the score stays 932; - 6 x 4 - 8 x 4.
        {"outside the table", "8/8/8/8/5K2/2Q5/1p6/1k6 w - - 0 1", BitbaseKQKP, 0, Fill::AllButThisBit, 876},
    };
    for (const ProbeCase& c : cases) expectProbe(c);
}

// Black pe7 Kh8 against White Ka1 Rd1. With Black to move the pawn is advanced
// to e5 first: it turns to d2 and then d4 (row 4, file 3), b = 0; Black's king
// h8 -> 56, White's king a1 -> 7, rook d1 -> 4:
// (((56*2 + 0)*16 + 4*3 + 3)*64 + 7)*64 + 4.
TEST(BitbaseProbe, RookAgainstPawn) {
    const ProbeCase cases[] = {
        {"pawn side to move: the advanced pawn is read", "7k/4p3/8/8/8/8/8/K2R4 b - - 0 1", BitbaseKRKP, 7401924,
         Fill::OnlyThisBit, 0},
        // 436 + 600 - 6 x 7 - 8 x 6
        {"won for the rook", "7k/4p3/8/8/8/8/8/K2R4 b - - 0 1", BitbaseKRKP, 7401924, Fill::AllButThisBit, -946},
        {"rook side to move: 600 without reading the bit", "7k/4p3/8/8/8/8/8/K2R4 w - - 0 1", BitbaseKRKP, 1,
         Fill::AllButThisBit, 946},
        {"rook side to move, no bit set", "7k/4p3/8/8/8/8/8/K2R4 w - - 0 1", BitbaseKRKP, 1, Fill::OnlyThisBit, 946},
        // A king on the way: 436 + 600 - 6 x 3 - 8 x 2, from Black's view.
        {"a king on the pawn's way", "7k/4p3/8/4K3/8/8/8/3R4 b - - 0 1", BitbaseKRKP, 1, Fill::AllButThisBit, -1002},
    };
    for (const ProbeCase& c : cases) expectProbe(c);
}

// White Ke1 Nb1 Ph4 against Ka8, White to move: the pawn mirrors to a4 (row 4,
// file 0), the knight b1 to g1 (62), the kings to 59 and 7:
// ((((4*3 + 0)*64 + 62)*64 + 59)*64 + 7)*2 + 1. Black's bishop twin: the same.
TEST(BitbaseProbe, MinorPieceAndPawnAgainstKing) {
    const ProbeCase cases[] = {
        {"knight: drawn", "k7/8/8/8/7P/8/8/1N2K3 w - - 0 1", BitbaseKNPK, 6806927, Fill::OnlyThisBit, 0},
        // 424 + 600 - 6 x 7 + 4 x (2 x 1 + 4)
        {"knight: won", "k7/8/8/8/7P/8/8/1N2K3 w - - 0 1", BitbaseKNPK, 6806927, Fill::AllButThisBit, 1006},
        {"bishop, colours flipped: drawn", "1b2k3/8/8/7p/8/8/8/K7 b - - 0 1", BitbaseKBPK, 6806927,
         Fill::OnlyThisBit, 0},
        // -440 - 600 + 6 x 7 - 4 x (2 x 1 + 4), from Black's view
        {"bishop, colours flipped: won", "1b2k3/8/8/7p/8/8/8/K7 b - - 0 1", BitbaseKBPK, 6806927,
         Fill::AllButThisBit, 1022},
    };
    for (const ProbeCase& c : cases) expectProbe(c);
}

TEST(BitbaseProbe, NothingAnswersWithoutItsBitbase) {
    BitbasesCleared cleared;
    const char* fens[] = {
        "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1",       "8/8/1k6/8/1p6/8/1P6/1K6 w - - 0 1",
        "4k3/8/8/2p5/5p2/8/8/7K w - - 0 1",      "1k6/8/8/1P2p3/4P3/6K1/8/8 b - - 0 1",
        "8/8/8/8/5K2/2Q5/p7/1k6 w - - 0 1",      "7k/4p3/8/8/8/8/8/K2R4 w - - 0 1",
        "k7/8/8/8/7P/8/8/1N2K3 w - - 0 1",       "1b2k3/8/8/7p/8/8/8/K7 b - - 0 1",
    };
    for (const char* fen : fens) {
        Position pos = positionFromFen(fen);
        int score = 7;
        EXPECT_FALSE(probeBitbases(pos, pos.us(), score)) << fen;
        EXPECT_EQ(score, 7) << fen;
    }
    // With every other bitbase loaded, an ending without its own still answers nothing.
    for (int r = 1; r < BitbaseCount; r++)
        if (r != BitbaseKQKP) endgameBitbases[r] = bitbaseWithBits(64, {}, true);
    Position pos = positionFromFen("8/8/8/8/5K2/2Q5/p7/1k6 w - - 0 1");
    int score = 0;
    EXPECT_FALSE(probeBitbases(pos, White, score));
    // Endings no bitbase covers.
    for (const char* fen : {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1",
                            "4k3/r7/8/8/8/8/P7/R3K3 w - - 0 1", "4k3/8/8/8/8/8/P7/RN2K3 w - - 0 1"}) {
        Position other = positionFromFen(fen);
        EXPECT_FALSE(probeBitbases(other, White, score)) << fen;
    }
}

}  // namespace
