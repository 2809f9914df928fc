#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "chess/game_positions.h"
#include "chess/movegen.h"
#include "eval/eval_params.h"
#include "eval/evaluate.h"
#include "eval/nets/net_registry.h"
#include "search/transposition_table.h"
#include "tests/eval/colour_flip.h"

namespace {

void initEvaluationOnce() {
    static bool done = [] {
        initChessOnce();
        initEvalParams();
        buildNeuralNets();  // no weights file here: every net stays unloaded
        return true;
    }();
    (void)done;
}

Position evalPosition(const char* fen, CastlingInfo& castling) {
    initEvaluationOnce();
    return positionFromFen(fen, castling);
}

TEST(Evaluate, NumericSteps) {
    const struct {
        int in, out;
    } compression[] = {{1000, 975}, {2250, 1400}, {10000, 1600}, {-1000, -975}, {950, 950}, {-20, -20}};
    for (auto& c : compression) EXPECT_EQ(compressNetworkScore(c.in), c.out) << c.in;

    const struct {
        int in, out;
    } rounding[] = {{5, 4}, {6, 8}, {-5, -4}, {-6, -8}, {2, 4}, {-2, -4}, {1, 0}, {-1, 0}, {0, 0}};
    for (auto& c : rounding) EXPECT_EQ(roundToMultipleOfFour(c.in), c.out) << c.in;

    auto ctx = std::make_unique<EvalContext>();
    ctx->contemptMg = 12;
    ctx->contemptEg = 4;
    MaterialEntry entry{};
    const struct {
        int weighted, contempt;
    } contempt[] = {{2300, 8}, {1400, 4}, {1000, 4}, {3200, 12}, {5000, 12}};
    for (auto& c : contempt) {
        entry.weightedMaterial[White] = c.weighted;
        EXPECT_EQ(contemptFor(*ctx, entry), c.contempt) << c.weighted;
    }
}

TEST(Evaluate, KingAndPawnStalemateScoresZero) {
    CastlingInfo castling = currentCastling;
    // Black: king a8 boxed in, no move at all; White is a queen and a pawn ahead.
    Position pos = evalPosition("k7/P7/1K6/8/8/8/7Q/8 b - - 0 1", castling);
    auto ctx = std::make_unique<EvalContext>();
    EXPECT_EQ(evaluate(pos, *ctx), 0);
}

TEST(Evaluate, KingAndPawnStalemateAgreesWithMoveGeneration) {
    initEvaluationOnce();
    JsfRandom rng(5);
    int stalemates = 0, tried = 0;
    while (tried < 20000) {
        // Kings close together near an edge with pawns around them: stalemates are common there.
        Position pos{};
        pos.castling = &currentCastling;
        pos.castlingRights = 0;
        clearPosition(pos);
        int k = int(rng.next() % 64);
        int row = rowOf(k) < 4 ? 0 : 7;
        k = makeSquare(fileOf(k), row);
        pos.board[k] = makePieceCode(White, King);
        int bk = makeSquare(int(rng.next() % 8), row == 0 ? int(rng.next() % 3) : 7 - int(rng.next() % 3));
        if (pos.board[bk] != EmptySquare || squareDistance[k][bk] < 2) continue;
        pos.board[bk] = makePieceCode(Black, King);
        for (int i = 0, n = int(rng.next() % 6); i < n; i++) {
            int s = makeSquare(int(rng.next() % 8), row == 0 ? 1 + int(rng.next() % 3) : 6 - int(rng.next() % 3));
            if (pos.board[s] == EmptySquare) pos.board[s] = makePieceCode(Color(rng.next() & 1), Pawn);
        }
        pos.sideToMove = uint8_t(rng.next() & 1);
        Position checked = pos;
        // The rule is asked only for a side without pieces; no double push happened, so
        // the en-passant captures it leaves out cannot arise here.
        if (!validatePosition(checked)) continue;
        tried++;
        MoveList legal;
        generateLegalMoves(checked, legal);
        bool stalemate = !checked.checkers && legal.count == 0;
        EXPECT_EQ(isKingAndPawnStalemate(checked), stalemate) << fenOf(checked);
        stalemates += stalemate;
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(stalemates, 10);
}

// With contempt 0 the evaluation has no colour of its own: a position and its
// colour-flipped twin score the same for their side to move. No term is
// asymmetric on purpose; only the engine colour of contempt would be.
TEST(Evaluate, ColourFlipSymmetry) {
    initEvaluationOnce();
    const GamePositions& games = sampleGamePositions();
    ASSERT_GT(games.positions.size(), 10000u);
    auto ctx = std::make_unique<EvalContext>();
    auto flippedCtx = std::make_unique<EvalContext>();
    int checked = 0;
    for (Position pos : games.positions) {
        recomputeState(pos);  // the piece-square sums of the filled table
        CastlingInfo mirrored{};
        Position twin = flipped(pos, mirrored);
        int a = evaluate(pos, *ctx), b = evaluate(twin, *flippedCtx);
        ASSERT_EQ(a, b) << fenOf(pos) << " vs " << fenOf(twin);
        checked++;
    }
    // Random positions with few pawns reach the bitbase and pawnless paths too.
    JsfRandom rng(11);
    const PieceCode extras[] = {makePieceCode(White, Rook), makePieceCode(Black, Knight), makePieceCode(White, Bishop),
                                makePieceCode(Black, Queen), makePieceCode(White, Pawn), makePieceCode(Black, Pawn)};
    for (int i = 0; i < 20000; i++) {
        Position pos{};
        pos.castling = &currentCastling;
        pos.castlingRights = 0;
        clearPosition(pos);
        pos.board[rng.next() % 64] = makePieceCode(White, King);
        int bk = int(rng.next() % 64);
        if (pos.board[bk] != EmptySquare) continue;
        pos.board[bk] = makePieceCode(Black, King);
        for (int j = 0, n = int(rng.next() % 5); j < n; j++) {
            int s = 8 + int(rng.next() % 48);
            if (pos.board[s] == EmptySquare) pos.board[s] = extras[rng.next() % 6];
        }
        pos.sideToMove = uint8_t(rng.next() & 1);
        if (!validatePosition(pos)) continue;
        CastlingInfo mirrored{};
        Position twin = flipped(pos, mirrored);
        ASSERT_EQ(evaluate(pos, *ctx), evaluate(twin, *flippedCtx)) << fenOf(pos);
        checked++;
    }
    EXPECT_GT(checked, 20000);
}

TEST(Evaluate, ColdAndWarmContextsAgree) {
    initEvaluationOnce();
    const GamePositions& games = sampleGamePositions();
    auto warm = std::make_unique<EvalContext>();
    size_t step = games.positions.size() / 500 + 1;
    for (size_t i = 0; i < games.positions.size(); i += step) {
        Position pos = games.positions[i];
        recomputeState(pos);
        int warmScore = evaluate(pos, *warm);
        auto cold = std::make_unique<EvalContext>();
        ASSERT_EQ(evaluate(pos, *cold), warmScore) << fenOf(pos);
        ASSERT_EQ(evaluate(pos, *warm), warmScore) << fenOf(pos);
    }
}

TEST(Evaluate, PathChoice) {
    CastlingInfo castling = currentCastling;
    auto ctx = std::make_unique<EvalContext>();
    // Pawnless: always the pawnless scorer, which does not round to multiples of 4.
    Position pawnless = evalPosition("4k3/8/8/8/8/8/8/3QK3 w - - 0 1", castling);
    EXPECT_GT(evaluate(pawnless, *ctx), 500);
    // Hand-crafted scores are multiples of 4 from the side to move's view.
    Position start = evalPosition(StartFen, castling);
    int s = evaluate(start, *ctx);
    EXPECT_EQ(s % 4, 0);
    EXPECT_GT(s, 0);
    EXPECT_LT(s, 100);
}

// Boards of promoted queens score thousands without any contempt; whatever the
// contempt adds, no evaluation may come near a mate score, which the table and
// the protocols would take for a forced mate.
TEST(Evaluate, ScoresStayFarFromTheMateRange) {
    CastlingInfo castling = currentCastling;
    auto ctx = std::make_unique<EvalContext>();
    const char* boards[] = {
        "7k/8/QQQQ4/QQQQ4/Q7/pp6/8/K7 w - - 0 1",  // hand-crafted terms
        "7k/8/QQQQ4/QQQQ4/Q7/pp6/8/K7 b - - 0 1",
        "7k/8/QQQQ4/QQQQ4/QRRBBNN1/8/8/K7 b - - 0 1",  // the pawnless scorer
    };
    for (const char* fen : boards) {
        Position pos = evalPosition(fen, castling);
        for (int contempt : {0, 64, -64}) {
            for (uint8_t colour : {White, Black}) {
                ctx->contemptMg = ctx->contemptEg = contempt;
                ctx->engineColor = colour;
                int score = evaluate(pos, *ctx);
                EXPECT_LT(std::abs(score), TTMateRangeScore) << fen << " contempt " << contempt;
            }
        }
    }
}

}  // namespace
