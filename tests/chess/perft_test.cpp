/*
 * Checks the node counts of perft at fixed depths against known totals, for standard test
 * positions, Chess960 start positions built from their numbers, Chess960 middlegames with
 * file-letter castling fields, and positions holding many promoted pieces of one kind. A wrong
 * total at any depth shows a move missed or added somewhere in the tree. Each Chess960 position
 * gets its own CastlingInfo, either a copy of currentCastling or a zeroed one, before it is
 * counted.
 */
#include <gtest/gtest.h>

#include "chess/movegen.h"
#include "chess/perft.h"
#include "chess/test_setup.h"

namespace {

// One FEN, the depth to count to, and the expected number of leaf positions at that depth.
struct PerftCase {
    const char* fen;
    int depth;
    uint64_t nodes;
};

// The published perft suite, to depths that keep the suite fast.
const PerftCase StandardCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
};

TEST(Perft, StandardSuite) {
    for (const PerftCase& c : StandardCases) {
        Position pos = positionFromFen(c.fen);
        EXPECT_EQ(perft(pos, c.depth), c.nodes) << c.fen;
    }
}

}  // namespace

namespace {

struct Chess960Case {
    int number;
    int depth;
    uint64_t nodes;
};

// Start positions built from their numbers, then counted in Chess960 mode.
TEST(Perft, Chess960StartPositions) {
    // Number 518 is the standard arrangement, and its total is the standard start's count at depth
    // 4.
    const Chess960Case cases[] = {
        {0, 4, 201143}, {2, 4, 200096}, {100, 4, 201178}, {355, 4, 230242}, {959, 4, 201143}, {518, 4, 197281},
    };
    // These positions are built by hand instead of from a FEN, so the shared chess tables are set
    // up first.
    initChessOnce();
    for (const Chess960Case& c : cases) {
        CastlingInfo castling = currentCastling;
        // A zeroed position is pointed at a local castling copy; the rights value 15 is set before
        // setupChess960 and must be unchanged after it.
        Position pos{};
        pos.castling = &castling;
        pos.castlingRights = 15;
        setupChess960(pos, c.number);
        EXPECT_EQ(pos.castlingRights, 15) << c.number;
        EXPECT_EQ(perft(pos, c.depth), c.nodes) << "start number " << c.number;
    }
}

TEST(Perft, Chess960MidgamePositions) {
    const PerftCase cases[] = {
        {"1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9", 4, 287739},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 4, 326672},
    };
    for (const PerftCase& c : cases) {
        // Each case gets a fresh zeroed CastlingInfo for positionFromFen to use with the
        // file-letter castling field.
        CastlingInfo castling{};
        Position pos = positionFromFen(c.fen, castling);
        EXPECT_EQ(perft(pos, c.depth), c.nodes) << c.fen;
    }
}

// Positions that only promotions reach: more than seven pieces of a kind, up to
// the known maximum of 218 legal moves. Counts from Debian's stockfish.
TEST(Perft, ManyPiecesOfOneKind) {
    const PerftCase cases[] = {
        {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 1, 218},
        {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 4, 85043},
        {"Kbnn1kb1/PP1q4/q4q2/2q4q/4q3/1q4q1/3q4/r6r b - - 0 1", 1, 218},
        {"Kbnn1kb1/PP1q4/q4q2/2q4q/4q3/1q4q1/3q4/r6r b - - 0 1", 4, 85043},
        {"1n1n1n1n/n1n1n1n1/8/2k5/5K2/8/1N1N1N1N/N1N1N1N1 w - - 0 1", 3, 34894},
        {"k7/8/8/8/8/8/NNNNNNNN/NN4K1 w - - 0 1", 4, 27845},
        {"6k1/5ppp/8/8/8/RRRR4/RRRR4/RR2K3 w - - 0 1", 4, 80922},
        {"6k1/5ppp/8/8/8/BBBB4/BBBB4/BB2K3 w - - 0 1", 4, 24568},
        // Promotions to the eighth and ninth piece of a kind on the way.
        {"4k3/PPP3PP/8/8/8/8/QQQQ4/4K3 w - - 0 1", 5, 819712},
        {"7k/PP6/8/8/8/8/NNNNNNN1/6K1 w - - 0 1", 4, 32625},
    };
    for (const PerftCase& c : cases) {
        Position pos = positionFromFen(c.fen);
        EXPECT_EQ(perft(pos, c.depth), c.nodes) << c.fen;
    }
    MoveList list;
    // The pseudo-legal moves of the 218-move position with every promotion can outnumber its legal
    // ones, so the count must stay below MaxMoves to show the list never filled up.
    generatePseudoLegalMoves(positionFromFen(cases[0].fen), list, AllPromotions);
    EXPECT_LT(list.count, MaxMoves) << "the list held every pseudo-legal move";
}

}  // namespace
