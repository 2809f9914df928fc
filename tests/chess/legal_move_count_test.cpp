// The legal move count against the length of the legal move list, node by node
// over small trees, so that a wrong count shows the position it went wrong in.
#include <gtest/gtest.h>

#include "chess/legal_move_count.h"
#include "chess/movegen.h"
#include "chess/test_setup.h"

namespace {

// Returns the first position whose count differs from its list, as FEN, or "".
std::string firstMiscount(const Position& pos, int depth) {
    MoveList list;
    generateLegalMoves(pos, list, AllPromotions);
    if (countLegalMoves(pos) != list.count) return fenOf(pos);
    if (depth == 0) return "";
    for (int i = 0; i < list.count; i++) {
        Position next = pos;
        makeMove(next, list.moves[i]);
        std::string fault = firstMiscount(next, depth - 1);
        if (!fault.empty()) return fault;
    }
    return "";
}

struct CountCase {
    const char* fen;
    int depth;
};

TEST(LegalMoveCount, EqualsTheLegalListAtEveryNode) {
    const CountCase cases[] = {
        {StartFen, 3},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2},
        // En passant that would bare the king along the row, and one that answers a check.
        {"8/8/8/K1pP3r/8/8/8/7k w - c6 0 1", 2},
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", 2},
        // A pawn pinned on a diagonal takes its pinner and promotes; pinned sliders.
        {"2b4k/1P6/K7/8/8/8/8/8 w - - 0 1", 2},
        {"4k3/4r3/8/b7/7b/2Q1R3/5B2/R3K2R w KQ - 0 1", 2},
        // Double check: only the king moves.
        {"4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1", 1},
    };
    for (const CountCase& c : cases) EXPECT_EQ(firstMiscount(positionFromFen(c.fen), c.depth), "") << c.fen;
}

TEST(LegalMoveCount, Chess960Castling) {
    const CountCase cases[] = {
        {"1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9", 2},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 2},
        // The castling rook shields its king from the queen until it leaves.
        {"4k3/8/8/8/8/8/8/qRK5 w B - 0 1", 1},
    };
    for (const CountCase& c : cases) {
        CastlingInfo castling{};
        EXPECT_EQ(firstMiscount(positionFromFen(c.fen, castling), c.depth), "") << c.fen;
    }
}

}  // namespace
