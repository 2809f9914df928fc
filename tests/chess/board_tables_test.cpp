/*
 * Checks the precomputed square tables after initChessOnce fills them: the direction step between
 * two squares, the between, beyond and line masks, king zones and boxes, the Black copies of
 * colour-dependent masks, the magic slices of the shared slider attack table, and fixed masks.
 * Squares are named through sq, where row 0 is rank 8, so a8 is the lowest square and h1 the
 * highest. Each test calls initChessOnce first because every table checked here comes from it.
 */
#include <gtest/gtest.h>

#include "chess/board_tables.h"
#include "chess/test_setup.h"

namespace {

// The file letter gives 0..7 and '8' minus the rank digit gives the row, so e4 is file 4, row 4,
// and a8 is file 0, row 0.
int sq(const char* name) { return makeSquare(name[0] - 'a', '8' - name[1]); }

Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= squareBit(sq(n));
    return b;
}

TEST(BoardTables, SquareDirection) {
    initChessOnce();
    // Going from a8 to h1 moves +9 per diagonal step and the reverse moves -9; a1 to h8 moves -7.
    // Squares that share no line, such as a knight's jump, and a square paired with itself both
    // give 0.
    EXPECT_EQ(squareDirection(sq("a8"), sq("h1")), 9);
    EXPECT_EQ(squareDirection(sq("h1"), sq("a8")), -9);
    EXPECT_EQ(squareDirection(sq("a1"), sq("h8")), -7);
    EXPECT_EQ(squareDirection(sq("b1"), sq("c3")), 0);
    EXPECT_EQ(squareDirection(sq("e4"), sq("e4")), 0);
}

TEST(BoardTables, Lines) {
    initChessOnce();
    // A square paired with itself and two adjacent squares have nothing between them, yet the line
    // through e1 and e2 is the whole e-file. squaresBeyond runs only away from the first square,
    // so from c3 past a1 it is empty because the board ends there.
    EXPECT_EQ(betweenSquares[sq("a1")][sq("a1")], 0u);
    EXPECT_EQ(lineThrough[sq("e4")][sq("e4")], 0u);
    EXPECT_EQ(betweenSquares[sq("e1")][sq("e2")], 0u);
    EXPECT_EQ(lineThrough[sq("e1")][sq("e2")], fileMasks[4]);
    EXPECT_EQ(squaresBeyond[sq("a1")][sq("c3")], squares({"d4", "e5", "f6", "g7", "h8"}));
    EXPECT_EQ(squaresBeyond[sq("c3")][sq("a1")], 0u);
    EXPECT_EQ(betweenSquares[sq("b2")][sq("e5")], squares({"c3", "d4"}));
    EXPECT_EQ(lineThrough[sq("b1")][sq("c3")], 0u);
}

TEST(BoardTables, KingAreas) {
    initChessOnce();
    EXPECT_EQ(kingZone[sq("a1")], squares({"a1", "b1", "c1", "a2", "b2", "c2", "a3", "b3", "c3"}));
    EXPECT_EQ(kingZone[sq("e4")], squares({"d3", "e3", "f3", "d4", "e4", "f4", "d5", "e5", "f5"}));
    // Every king zone has 9 squares, even in a corner, so the a1 zone is shifted onto the board
    // rather than clipped.
    for (int s = 0; s < 64; s++) EXPECT_EQ(popCount(kingZone[s]), 9);
    // On its first rank the box reaches three rows forward.
    EXPECT_EQ(popCount(kingBox[White][sq("e1")]), 20);
    EXPECT_EQ(kingBox[Black][sq("e8")], flipRows(kingBox[White][sq("e1")]));
    EXPECT_EQ(popCount(kingBox[White][sq("e4")]), 25);
}

TEST(BoardTables, BlackTablesMirrorWhite) {
    initChessOnce();
    // s ^ 56 keeps the file and swaps row r for row 7 - r, so each Black entry must equal the
    // White entry of the mirrored square with its rows flipped.
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(passedPawnMask[Black][s ^ 56], flipRows(passedPawnMask[White][s]));
        EXPECT_EQ(wideKingArea[Black][s ^ 56], flipRows(wideKingArea[White][s]));
        EXPECT_EQ(diagonalTowardRank8[Black][s ^ 56], flipRows(diagonalTowardRank8[White][s]));
        EXPECT_EQ(pawnAttackers[Black][s ^ 56], flipRows(pawnAttackers[White][s]));
    }
    EXPECT_EQ(pawnAttackers[White][sq("e4")], squares({"d3", "f3"}));
    EXPECT_EQ(forwardFileMask[White][sq("e6")], squares({"e7", "e8"}));
    // rowMasks[2] is rank 6, so the mask keeps only the supporters standing beside the e6 pawn.
    EXPECT_EQ(pawnSupportMask[White][sq("e6")] & rowMasks[2], squares({"d6", "f6"}));
    // From c6 the diagonal runs right to e8, and from f6 it runs left to d8.
    EXPECT_EQ(diagonalTowardRank8[White][sq("c6")], squares({"d7", "e8"}));
    EXPECT_EQ(diagonalTowardRank8[White][sq("f6")], squares({"e7", "d8"}));
}

TEST(BoardTables, MagicSlicesAndLookups) {
    initChessOnce();
    // Bit counts differ by square: 12 for a corner rook, 10 for a central rook, 9 for a central
    // bishop and 6 for a corner bishop, and each slice holds 1 << bits entries.
    EXPECT_EQ(rookMagics[sq("a1")].bits, 12u);
    EXPECT_EQ(rookMagics[sq("e4")].bits, 10u);
    EXPECT_EQ(bishopMagics[sq("e4")].bits, 9u);
    EXPECT_EQ(bishopMagics[sq("a1")].bits, 6u);
    // Rook slices start at entry 0 and bishop slices at 102400, and the last bishop slice ends
    // exactly at SliderAttackTableSize, so no entries are left over at the end.
    EXPECT_EQ(rookMagics[0].attacks, &sliderAttackTable[0]);
    EXPECT_EQ(bishopMagics[0].attacks, &sliderAttackTable[102400]);
    EXPECT_EQ(bishopMagics[63].attacks + (1u << bishopMagics[63].bits), &sliderAttackTable[SliderAttackTableSize]);
    // A blocker is part of the attack set and the squares past it are not: the e4 rook stops on
    // e6, c4, g4 and e2, while the d5 bishop stops on b7, e6 and c4 and runs free to h1.
    Bitboard occ = squares({"e6", "c4", "e2", "g4", "b7"});
    EXPECT_EQ(rookAttacks(sq("e4"), occ), squares({"e5", "e6", "d4", "c4", "f4", "g4", "e3", "e2"}));
    EXPECT_EQ(bishopAttacks(sq("d5"), occ), squares({"c6", "b7", "e6", "c4", "e4", "f3", "g2", "h1"}));
}

TEST(BoardTables, FixedMasks) {
    initChessOnce();
    // Bits 0, 7, 56 and 63 are the four corners.
    EXPECT_EQ(cornerSquares, 0x8100000000000081ULL);
    EXPECT_TRUE(darkSquares & squareBit(sq("a1")));
    EXPECT_TRUE(darkSquares & squareBit(sq("b8")));
    EXPECT_TRUE(lightSquares & squareBit(sq("h1")));
    EXPECT_EQ(centreSquares, squares({"d4", "e4", "d5", "e5"}));
    // Ranks are counted from each side's own first rank, so Black's eighth is board rank 1
    // (rowMasks[7]) and White's second is rank 2 (rowMasks[6]).
    EXPECT_EQ(relativeRankMask[Black][8], rowMasks[7]);
    EXPECT_EQ(relativeRankMask[White][2], rowMasks[6]);
    // Distance is the larger of the file gap and the rank gap, so a1 to h8 is 7, not 14.
    EXPECT_EQ(squareDistance[sq("a1")][sq("h8")], 7);
}

}  // namespace
