/*
 * Tests the mate-detection helpers: a per-colour bitboard test of whether one move mates, a search
 * for the first mating check, a mate-in-one probe for either side that must leave the position
 * unchanged, null-move make and undo, and a combined legality-and-mate test. The two local helpers
 * compute the mover's check squares first and pass them on, the way the search calls these
 * functions.
 */
#include <gtest/gtest.h>

#include "search/mate_tests.h"
#include "search_test_helpers.h"

using namespace searchtest;

namespace {

// Finds which pieces the move would give check with, then asks the mover's colour-specific test.
// The move's legality is not checked here, so a pinned piece can still be reported as mating.
bool mates(const Position& pos, Move move) {
    CheckSquares cs = computeCheckSquares(pos, pos.us());
    Bitboard checkers = computeMoveCheckers(pos, move, cs);
    return pos.sideToMove == White ? givesMateWhite(move, pos, checkers) : givesMateBlack(move, pos, checkers);
}

// The expectation ties the return value to out: a true return must set a real move, and a false
// return must leave out equal to NullMove. The preset value shows that the function writes out in
// both cases.
Move matingCheckOf(const Position& pos) {
    Move out = 0xFFFF;
    bool found = findMatingCheck(pos, out, computeCheckSquares(pos, pos.us()));
    EXPECT_EQ(found, out != NullMove);
    return out;
}

TEST(MateTests, GivesMateOnKnownPositions) {
    struct {
        const char* name;
        const char* fen;
        Move move;
        bool mate;
    } cases[] = {
        {"back-rank rook", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", mv("a1", "a8"), true},
        {"back rank with a flight square", "6k1/5pp1/8/8/8/8/8/R5K1 w - - 0 1", mv("a1", "a8"), false},
        {"check that the king answers by capture", "6k1/5pp1/8/8/8/8/8/6KR w - - 0 1", mv("h1", "h8"), false},
        {"promotion to a queen mates", "7k/4P1pp/8/8/8/8/8/6K1 w - - 0 1", mv("e7", "e8"), true},
        {"stalemate is no mate", "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", mv("f1", "f7"), false},
        {"black back-rank mate", "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", mv("a8", "a1"), true},
        // En passant: the captured pawn leaves d5, which becomes the king's way out.
        {"en passant discovers check, d5 free", "4R3/8/8/3pP3/4k3/2P5/2P3N1/5R1K w - d6 0 1", mv("e5", "d6"), false},
        {"en passant discovers a double check", "4R3/1B6/8/3pP3/4k3/2P5/2P3N1/5R1K w - d6 0 1", mv("e5", "d6"),
         true},
        // Castling is written as the king onto its rook; the rook ends on f1.
        {"castling mates on the f-file", "4rkr1/4p1p1/8/8/8/8/8/4K2R w K - 0 1", mv("e1", "h1"), true},
    };
    for (auto& c : cases) EXPECT_EQ(mates(positionFromFen(c.fen), c.move), c.mate) << c.name;
}

// The found move carries its promotion piece, so the pawn's mate comes back as a queen promotion,
// not a plain e7-e8.
TEST(MateTests, FindMatingCheckTakesTheFirstMate) {
    EXPECT_EQ(matingCheckOf(positionFromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1")), mv("a1", "a8"));
    EXPECT_EQ(matingCheckOf(positionFromFen("7k/4P1pp/8/8/8/8/8/6K1 w - - 0 1")), mv("e7", "e8", PromoteQueen));
    EXPECT_EQ(matingCheckOf(positionFromFen("r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1")), mv("a8", "a1"));
    EXPECT_EQ(matingCheckOf(positionFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1")), NullMove);
}

TEST(MateTests, PinnedPieceLeavingItsLineIsNoMate) {
    // The rook on c2 would mate on c8, but the bishop on d1 pins it to the king on b3.
    Position pinned = positionFromFen("7k/6pp/8/8/8/1K6/2R5/3b4 w - - 0 1");
    EXPECT_TRUE(mates(pinned, mv("c2", "c8")));  // the bitboard test alone does not know about the pin
    // findMatingCheck rejects the pinned rook's mate, so with the pin the search finds no mate at
    // all.
    EXPECT_EQ(matingCheckOf(pinned), NullMove);
    Position free = positionFromFen("7k/6pp/8/8/8/1K6/2R5/8 w - - 0 1");
    EXPECT_EQ(matingCheckOf(free), mv("c2", "c8"));
}

// White's mate is asked for while Black is on move, with an en passant square and a nonzero ply
// set. This makes the probe pass and restore all of them, and the position must match its copy
// field by field afterwards.
TEST(MateTests, MateInOneForTheSideNotToMoveLeavesThePositionAsItWas) {
    Position pos = positionFromFen("6k1/5ppp/8/8/3Pp3/8/8/R5K1 b - d3 0 1");
    ASSERT_EQ(pos.enPassant, sq("d3"));
    pos.ply = 31;
    Position before = pos;
    Move out = NullMove;
    EXPECT_TRUE(findMateInOne(pos, White, out));
    EXPECT_EQ(out, mv("a1", "a8"));
    EXPECT_EQ(pos.hash, before.hash);
    EXPECT_EQ(pos.ply, before.ply);
    EXPECT_EQ(pos.sideToMove, before.sideToMove);
    EXPECT_EQ(pos.enPassant, before.enPassant);
    EXPECT_EQ(pos.checkers, before.checkers);

    // Black has no mate in one; the failing probe resets out to NullMove and still restores the
    // key.
    EXPECT_FALSE(findMateInOne(pos, Black, out));
    EXPECT_EQ(out, NullMove);
    EXPECT_EQ(pos.hash, before.hash);

    Position noEp = positionFromFen("6k1/5ppp/8/8/8/8/8/R5K1 b - - 0 1");
    Position saved = noEp;
    EXPECT_TRUE(findMateInOne(noEp, White, out));
    EXPECT_EQ(noEp.hash, saved.hash);
    EXPECT_EQ(noEp.enPassant, saved.enPassant);
}

// undoNullMove is given the saved en passant square by the caller. The null move changes that
// square, so the caller must keep it before the call to get the same hash back.
TEST(MateTests, UndoNullMoveRestoresKeyAndSquare) {
    Position pos = positionFromFen("4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1");
    Position before = pos;
    makeNullMove(pos);
    undoNullMove(pos, before.enPassant);
    EXPECT_EQ(pos.hash, before.hash);
    EXPECT_EQ(pos.ply, before.ply);
    EXPECT_EQ(pos.sideToMove, before.sideToMove);
    EXPECT_EQ(pos.enPassant, before.enPassant);
}

TEST(MateTests, MatingMoveIsCheckedForLegalityAndForEitherSide) {
    Position whiteToMove = positionFromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    EXPECT_TRUE(isMatingMove(White, whiteToMove, mv("a1", "a8")));
    EXPECT_FALSE(isMatingMove(White, whiteToMove, mv("a1", "a7")));
    EXPECT_FALSE(isMatingMove(White, whiteToMove, mv("a1", "b8")));  // not a rook move
    EXPECT_FALSE(isMatingMove(White, whiteToMove, TtMarker));
    EXPECT_FALSE(isMatingMove(White, positionFromFen("7k/8/6K1/8/8/8/8/5Q2 w - - 0 1"), mv("f1", "f7")));
    // The threat of the side that has just moved, judged as if the other side passed.
    Position blackToMove = positionFromFen("6k1/5ppp/8/8/8/8/8/R5K1 b - - 0 1");
    // With Black on move, White's rook move is judged as a threat, as if Black passed. The same
    // move asked for Black is rejected.
    EXPECT_TRUE(isMatingMove(White, blackToMove, mv("a1", "a8")));
    EXPECT_FALSE(isMatingMove(Black, blackToMove, mv("a1", "a8")));
    EXPECT_TRUE(isMatingMove(White, positionFromFen("4rkr1/4p1p1/8/8/8/8/8/4K2R w K - 0 1"), mv("e1", "h1")));
}

}  // namespace
