// Every field that doMove keeps incrementally must equal what recomputeState
// derives from the board: checked after each move of many random games.
#include <gtest/gtest.h>

#include <cstring>

#include "chess/movegen.h"
#include "chess/test_setup.h"

namespace {

void expectSameDerivedState(const Position& incremental, const std::string& context) {
    Position fresh = incremental;
    recomputeState(fresh);
    EXPECT_EQ(0, std::memcmp(incremental.pieces, fresh.pieces, sizeof fresh.pieces)) << context;
    EXPECT_EQ(incremental.colors[White], fresh.colors[White]) << context;
    EXPECT_EQ(incremental.colors[Black], fresh.colors[Black]) << context;
    EXPECT_EQ(incremental.occupied, fresh.occupied) << context;
    EXPECT_EQ(incremental.hash, fresh.hash) << context;
    EXPECT_EQ(incremental.pawnKingHash, fresh.pawnKingHash) << context;
    EXPECT_EQ(incremental.kingSquare[White], fresh.kingSquare[White]) << context;
    EXPECT_EQ(incremental.kingSquare[Black], fresh.kingSquare[Black]) << context;
    EXPECT_EQ(incremental.materialKey[White], fresh.materialKey[White]) << context;
    EXPECT_EQ(incremental.materialKey[Black], fresh.materialKey[Black]) << context;
    EXPECT_EQ(incremental.material[White], fresh.material[White]) << context;
    EXPECT_EQ(incremental.material[Black], fresh.material[Black]) << context;
    EXPECT_EQ(incremental.pieceSquareSum, fresh.pieceSquareSum) << context;
    EXPECT_EQ(incremental.checkers, fresh.checkers) << context;
    EXPECT_EQ(incremental.blockers[White], fresh.blockers[White]) << context;
    EXPECT_EQ(incremental.blockers[Black], fresh.blockers[Black]) << context;
    EXPECT_EQ(incremental.pinners[White], fresh.pinners[White]) << context;
    EXPECT_EQ(incremental.pinners[Black], fresh.pinners[Black]) << context;
    // The material word holds the whole material and the key each count up to 7.
    for (Color c : {White, Black}) {
        int value = 0;
        for (int t = Pawn; t <= Queen; t++) {
            int n = popCount(incremental.piecesOf(c, PieceType(t)));
            value += n * pieceValue[t];
            EXPECT_EQ(materialKeyCount(incremental.materialKey[c], PieceType(t)), t == Pawn || n < 7 ? n : 7) << context;
        }
        EXPECT_EQ(materialValue(incremental.material[c]), value) << context;
    }
}

// Plays random games (every promotion piece allowed, a null move now and then)
// and compares the kept state with a recomputation after every move.
void playRandomGames(const Position& start, int games, uint64_t seed, int& checkedMoves) {
    JsfRandom rng;
    for (uint64_t i = 0; i < seed; i++) rng.next();
    for (int g = 0; g < games; g++) {
        Position pos = start;
        for (int ply = 0; ply < 300; ply++) {
            MoveList list;
            generateLegalMoves(pos, list, AllPromotions);
            if (list.count == 0 || pos.halfMoveClock >= 100) break;
            if (!pos.checkers && rng.next() % 16 == 0) {
                makeNullMove(pos);
                expectSameDerivedState(pos, fenOf(pos) + " after a null move");
                continue;
            }
            Move m = list.moves[rng.next() % list.count];
            std::string before = fenOf(pos);
            makeMove(pos, m);
            expectSameDerivedState(pos, before + " then move " + std::to_string(m));
            checkedMoves++;
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(StateConsistency, RandomGamesKeepDerivedFieldsExact) {
    // A non-zero piece-square table so that the kept sum is really tested.
    initChessOnce();
    for (int code = 0; code < 16; code++)
        for (int s = 0; s < 64; s++) pieceSquareTable[code][s] = (code * 131 + s * 17) % 97 - 48 + ((s * code) % 13 << 16);

    const char* fens[] = {
        StartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/PPPk4/8/8/8/8/4Kppp/8 w - - 0 1",  // promotions on both sides
        "rnbqkbnr/pp1ppppp/8/2pP4/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 3",
        // Counts past seven through promotions, and captures among them.
        "4k3/PPP3PP/8/8/8/8/QQQQ4/4K3 w - - 0 1",
        "4k3/qqqq4/8/8/8/8/ppp3pp/4K3 b - - 0 1",
        "7k/PP6/8/8/8/8/NNNNNNN1/6K1 w - - 0 1",
        "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
    };
    int checked = 0;
    for (const char* fen : fens) playRandomGames(positionFromFen(fen), 40, 7, checked);

    chess960 = 1;
    for (int n : {0, 77, 355, 959}) {
        CastlingInfo castling{};
        Position pos{};
        pos.castling = &castling;
        pos.castlingRights = 15;
        setupChess960(pos, n);
        playRandomGames(pos, 25, uint64_t(n), checked);
    }
    chess960 = 0;
    std::memset(pieceSquareTable, 0, sizeof pieceSquareTable);
    EXPECT_GT(checked, 10000);
}

}  // namespace
