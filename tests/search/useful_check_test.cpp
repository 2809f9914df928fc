/*
 * Checks the quiescence filter that decides whether a checking move is worth searching. Each case
 * parses a FEN, confirms that the move really gives check, and compares the colour-specific
 * filter's answer for a given stand-pat score, alpha and quiescence depth with the expected one.
 */
#include <gtest/gtest.h>

#include "chess/attacks.h"
#include "search/useful_check.h"
#include "search_test_helpers.h"

using namespace searchtest;

namespace {

bool useful(const char* fen, Move move, int standPat, int alpha, int qdepth) {
    Position pos = positionFromFen(fen);
    // Check squares are taken for the side to move before the move is played. A zero checker set
    // would mean the case's move gives no check, which the EXPECT_NE reports with the FEN.
    Bitboard checkers = computeMoveCheckers(pos, move, computeCheckSquares(pos, pos.us()));
    EXPECT_NE(checkers, Bitboard(0)) << fen;
    // The filter comes in a White and a Black version, so the side to move in the FEN picks which
    // one is tested.
    return pos.sideToMove == White ? isUsefulCheckWhite(pos, move, standPat, alpha, checkers, qdepth)
                                   : isUsefulCheckBlack(pos, move, standPat, alpha, checkers, qdepth);
}

// Most cases come in pairs that differ in one input: quiescence depth 0 against a deeper level, or
// a stand-pat lowered so the capture no longer helps. For example, 0 to -600 turns the loose-rook
// check false, and -1200 to -1300 does the same for the queen fork.
TEST(UsefulCheck, QuiescenceCheckFilter) {
    struct {
        const char* name;
        const char* fen;
        Move move;
        int standPat, alpha, qdepth;
        bool useful;
    } cases[] = {
        {"no flight square left", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", mv("a1", "a8"), 0, 0, 3, true},
        {"black: no flight square left", "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", mv("a8", "a1"), 0, 0, 3, true},
        {"one flight square at the first level", "7k/7p/8/8/8/8/8/R3K3 w - - 0 1", mv("a1", "a8"), 0, 0, 0, true},
        {"one flight square deeper", "7k/7p/8/8/8/8/8/R3K3 w - - 0 1", mv("a1", "a8"), 0, 0, 1, false},
        {"open king, nothing else", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", mv("a1", "a8"), 0, 0, 0, false},
        {"black: open king, nothing else", "r3k3/8/8/8/8/8/8/4K3 b - - 0 1", mv("a8", "a1"), 0, 0, 1, false},
        {"check that also hits a loose rook", "r3k3/8/8/8/7Q/8/8/4K3 w - - 0 1", mv("h4", "e4"), 0, 0, 1, true},
        {"the rook is out of reach of alpha", "r3k3/8/8/8/7Q/8/8/4K3 w - - 0 1", mv("h4", "e4"), -600, 0, 1, false},
        {"knight check forking the queen", "4k3/8/8/1q1N4/8/8/8/4K3 w - - 0 1", mv("d5", "c7"), -1200, 0, 1, true},
        {"the queen is out of reach of alpha", "4k3/8/8/1q1N4/8/8/8/4K3 w - - 0 1", mv("d5", "c7"), -1300, 0, 1,
         false},
        {"pawn check reaching the seventh rank", "3k4/8/4P3/8/8/8/8/4K3 w - - 0 1", mv("e6", "e7"), 0, 0, 0, true},
        {"the same deeper", "3k4/8/4P3/8/8/8/8/4K3 w - - 0 1", mv("e6", "e7"), 0, 0, 1, false},
    };
    // Each failure prints the case name, because the same FEN appears in several cases.
    for (auto& c : cases) EXPECT_EQ(useful(c.fen, c.move, c.standPat, c.alpha, c.qdepth), c.useful) << c.name;
}

}  // namespace
