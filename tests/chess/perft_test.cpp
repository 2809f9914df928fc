#include <gtest/gtest.h>

#include "chess/perft.h"
#include "chess/test_setup.h"

namespace {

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
    const Chess960Case cases[] = {
        {0, 4, 201143}, {2, 4, 200096}, {100, 4, 201178}, {355, 4, 230242}, {959, 4, 201143}, {518, 4, 197281},
    };
    initChessOnce();
    for (const Chess960Case& c : cases) {
        CastlingInfo castling = currentCastling;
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
        CastlingInfo castling{};
        Position pos = positionFromFen(c.fen, castling);
        EXPECT_EQ(perft(pos, c.depth), c.nodes) << c.fen;
    }
}

// More legal moves than the 128 slots of the original list. (The known maximum of
// 218 needs nine queens, which the packed material counts cannot hold, so
// validation refuses that position.)
TEST(Perft, PositionWithMoreThan128LegalMoves) {
    Position pos = positionFromFen("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4N2/pp6/kBNN1KB1 w - - 0 1");
    EXPECT_EQ(perft(pos, 1), 185u);
    EXPECT_EQ(perft(pos, 2), 103u);
    Position refused;
    EXPECT_FALSE(parseFen(refused, "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", currentCastling));
}

}  // namespace
