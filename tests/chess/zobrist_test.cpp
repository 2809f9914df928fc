/*
 * Pins the Zobrist keys to fixed values and checks two things: that the castling key is chosen by
 * the whole rights byte, and that a seeded generator equals a default one stepped that many times.
 */
#include <gtest/gtest.h>

#include "chess/test_setup.h"
#include "chess/zobrist.h"

namespace {

// These values fix the generator, its seed, warm-up and draw order: book files depend on them.
TEST(Zobrist, GoldenKeys) {
    initChessOnce();
    EXPECT_EQ(zobrist.pieceKeys[0][0], 0xa23f7e2075fc0663ULL);
    EXPECT_EQ(zobrist.pieceKeys[1][0], 0x87e7fbeca8338670ULL);
    EXPECT_EQ(zobrist.sideKey, 0x9dc19819a21c11a2ULL);
    Position start = positionFromFen(StartFen);
    EXPECT_EQ(start.hash, 0x0679c3df28279920ULL);
}

TEST(Zobrist, CastlingKeyIsIndexedByTheWholeRightsByte) {
    Position none = positionFromFen("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
    Position king = positionFromFen("r3k2r/8/8/8/8/8/8/R3K2R w K - 0 1");
    EXPECT_EQ(none.hash ^ king.hash, zobrist.castlingKeys[0] ^ zobrist.castlingKeys[1]);
    Position kq = positionFromFen("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1");
    // Rights Kq are passed as the byte 9; the incremental hash must equal this fresh computation.
    EXPECT_EQ(kq.hash, computeHash(kq.board, White, NoSquare, 9));
}

TEST(Zobrist, GeneratorSteps) {
    // Seeding with 73 must equal 73 steps of the default generator.
    JsfRandom a(73), b;
    for (int i = 0; i < 73; i++) b.next();
    EXPECT_EQ(a.next(), b.next());
}

}  // namespace
