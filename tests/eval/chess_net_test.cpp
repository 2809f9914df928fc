// General net: input layout, applicability, the refresh cases of the update and
// the feature list of a refresh.
#include "eval/nets/chess_net.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chess/movegen.h"
#include "net_test_support.h"

namespace {

const ChessNet& generalNet() {
    ensureNetRegistry();
    return *static_cast<const ChessNet*>(positionNets[GeneralNetIndex]);
}

int square(const char* name) { return makeSquare(name[0] - 'a', '8' - name[1]); }

struct IndexCase {
    PieceType type;
    Color color;
    const char* square;
    bool mirror;
    uint32_t index;
};

TEST(ChessNetTest, FeatureIndicesFollowTheInputBlocks) {
    const IndexCase cases[] = {
        {Knight, White, "a8", false, 0},
        {Knight, White, "a8", true, 7},
        {Bishop, White, "c1", false, 64 + 58},
        {Rook, White, "h1", true, 128 + 56},
        {Queen, White, "d1", false, 192 + 59},
        {Pawn, White, "a7", false, 256},          // first pawn input
        {Pawn, White, "h2", false, 303},          // last pawn input
        {King, White, "a8", false, 304},
        {King, White, "e1", true, 304 + 31},      // mirrored to d1: row 7, file 3
        {King, White, "h1", false, 304 + 28},     // folded onto a1
        {Knight, Black, "a1", false, 336},        // row flipped: a1 is Black's a8
        {Pawn, Black, "d7", false, 584 + 51},
        {Queen, Black, "d8", true, 528 + 60},     // e8 after the mirror, e1 from Black's side
        {King, Black, "h1", false, 640 + 7},
        {King, Black, "h1", true, 640},
        {King, Black, "a1", false, 640},          // Black's king is not folded
    };
    const ChessNet& net = generalNet();
    for (const IndexCase& c : cases)
        EXPECT_EQ(net.featureIndex(c.type, c.color, square(c.square), c.mirror), c.index)
            << PieceNames[c.type] << " " << c.square << (c.mirror ? " mirrored" : "");
    for (int s = 0; s < 64; s++) EXPECT_LT(kingFileFold[s], 32) << s;
    EXPECT_EQ(kingFileFold[square("e4")], kingFileFold[square("d4")]);
}

// The refresh list holds every piece once, mirrored by White's king, plus the
// black-to-move input; the accumulator equals bias + the listed rows.
TEST(ChessNetTest, RefreshSumsTheRowsOfEveryPiece) {
    SavedNetState restore;
    randomizeRegisteredNets(3);
    const ChessNet& net = generalNet();
    const char* fens[] = {StartFen, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
                          "4k3/8/8/8/8/8/4P3/2KQ4 w - - 0 1"};
    for (const char* fen : fens) {
        Position pos = positionFromFen(fen);
        ChessNetFeatureList list;
        net.collectChessNetFeatures(pos, list);
        std::vector<uint32_t> expected;
        bool mirror = onKingSideHalf(pos.kingSquare[White]);
        for (int s = 0; s < 64; s++)
            if (pos.board[s] != EmptySquare)
                expected.push_back(net.featureIndex(pieceTypeOf(pos.board[s]), colorOf(pos.board[s]), s, mirror));
        if (pos.us() == Black) expected.push_back(ChessNet::BlackToMoveInput);
        std::vector<uint32_t> got(list.index, list.index + list.count);
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << fen;

        alignas(64) int16_t acc[640];
        net.refreshAccumulator(pos, acc);
        const NetLayer& layer = net.layers.layers[0];
        for (int j = 0; j < 640; j += 37) {
            int16_t sum = layer.biasRow()[j];
            for (uint32_t input : expected) sum = int16_t(uint16_t(sum) + uint16_t(layer.featureRow(input)[j]));
            EXPECT_EQ(acc[j], sum) << fen << " lane " << j;
        }
    }
}

struct ApplicableCase {
    const char* fen;
    bool applicable;
};

TEST(ChessNetTest, NeedsPawnsAndFourPiecesOrThreeWithTwoQueens) {
    const ApplicableCase cases[] = {
        {StartFen, true},
        {"4k3/4q3/8/8/8/8/4P3/3QKR2 w - - 0 1", true},    // two queens and a rook, pawns
        {"4k3/4r3/8/8/8/8/4P3/3QKR2 w - - 0 1", false},   // queen and rook against a rook
        {"4k3/4r3/4n3/8/8/8/4P3/3QKR2 w - - 0 1", true},  // four pieces
        {"r3k3/8/8/8/8/8/8/R2QK2R w - - 0 1", false},     // no pawns
    };
    const ChessNet& net = generalNet();
    for (const ApplicableCase& c : cases) EXPECT_EQ(net.isApplicable(positionFromFen(c.fen)), c.applicable) << c.fen;
}

struct UpdateCase {
    const char* fen;
    const char* from;
    const char* to;
    int promotion;
};

// Every kind of move whose update the net treats specially; the result must equal
// a refresh whichever way (rows or refresh) the update takes.
TEST(ChessNetTest, SpecialMovesUpdateToTheRefreshedAccumulator) {
    SavedNetState restore;
    randomizeRegisteredNets(5);
    const UpdateCase cases[] = {
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1", "h1", 0},  // castles short: rows
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1", "a1", 0},  // castles long: refresh
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", "e8", "a8", 0},  // Black long: refresh
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", "e8", "h8", 0},
        {"3k4/pppppppp/8/8/8/8/PPPPPPPP/3K4 w - - 0 1", "d1", "e1", 0},         // White king changes half
        {"3k4/pppppppp/8/8/8/8/PPPPPPPP/3K4 b - - 0 1", "d8", "e8", 0},         // Black king: rows only
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", 0},                   // en passant
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "e4", "d3", 0},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "a8", PromoteKnight},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "b8", PromoteQueen},         // capturing promotion
        {"4k3/8/8/8/8/8/p7/1N2K3 b - - 0 1", "a2", "b1", PromoteRook},
    };
    const ChessNet& net = generalNet();
    for (const UpdateCase& c : cases) {
        CastlingInfo castling{};
        Position before = positionFromFen(c.fen, castling);
        Move move = encodeMove(square(c.from), square(c.to), c.promotion);
        MoveList legal;
        generateLegalMoves(before, legal, AllPromotions);
        ASSERT_TRUE(std::count(legal.moves, legal.moves + legal.count, move)) << c.fen << " " << c.from << c.to;
        Position after = before;
        makeMove(after, move);
        alignas(64) int16_t updated[640], fresh[640];
        net.refreshAccumulator(before, updated);
        net.updateAccumulator(move, before, updated, after);
        net.refreshAccumulator(after, fresh);
        EXPECT_TRUE(sameAccumulator(net, updated, fresh)) << c.fen << " " << c.from << c.to;
    }
}

}  // namespace
