// Ordering scores, the capture generators, moveToFront, the checker captures of
// the quiescence search, and the history updates after a cutoff.
#include <gtest/gtest.h>

#include <cstring>

#include "search/history.h"
#include "search/move_ordering.h"
#include "search/partial_generators.h"
#include "search_fixture.h"
#include "search_test_helpers.h"

namespace {

using searchtest::mv;

uint32_t scoreOf(const MoveList& list, Move move) {
    for (int i = 0; i < list.count; i++)
        if (list.moves[i] == move) return list.scores[i] >> 16;
    ADD_FAILURE() << "move not in the list";
    return 0;
}

MoveList oneMove(Move m) {
    MoveList list;
    list.add(moveFrom(m), moveTo(m), movePromotion(m));
    return list;
}

TEST(MoveOrdering, ScoresFollowVictimAttackerAndHistory) {
    Searcher searcher;
    SearchThread& t = searcher.thread();
    clearHistoryTables(t);

    // A knight taking a pawn that a pawn defends loses material: a bad capture
    // below a quiet move with history 300.
    Position pos = searchPosition("4k3/8/3p4/4p3/8/5N2/8/4K3 w - - 0 1");
    Move knightTakes = mv("f3", "e5"), kingMove = mv("e1", "d1");
    t.quietHistory[historyPieceClass[makePieceCode(White, King)]][kingMove & 0x0FFF] = 300;
    MoveList list;
    list.add(moveFrom(knightTakes), moveTo(knightTakes));
    list.add(moveFrom(kingMove), moveTo(kingMove));
    orderMoves(list, t, pos, 0, true);
    EXPECT_EQ(scoreOf(list, knightTakes), 33021u);
    EXPECT_EQ(scoreOf(list, kingMove), 33068u);
    EXPECT_EQ(list.moves[0], kingMove);

    // Without the exchange test the same capture is a good one.
    list = oneMove(knightTakes);
    orderMoves(list, t, pos, 0, false);
    EXPECT_EQ(scoreOf(list, knightTakes), 52768u + 256 - 3);

    // A queen promotion taking a rook outranks a pawn taking a queen.
    Position promo = searchPosition("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    list = oneMove(mv("b7", "a8", PromoteQueen));
    orderMoves(list, t, promo, 0, true);
    EXPECT_EQ(scoreOf(list, mv("b7", "a8")), 56095u);
    Position pawnTakesQueen = searchPosition("4k3/8/8/8/8/2q5/1P6/4K3 w - - 0 1");
    list = oneMove(mv("b2", "c3"));
    orderMoves(list, t, pawnTakesQueen, 0, true);
    EXPECT_EQ(scoreOf(list, mv("b2", "c3")), 55071u);

    // A quiet move that loses material starts from 28672; history wraps in 16 bits.
    Position hanging = searchPosition("4k3/8/8/3p4/7Q/8/8/4K3 w - - 0 1");
    list = oneMove(mv("h4", "h5"));  // a safe square
    orderMoves(list, t, hanging, 0, true);
    EXPECT_EQ(scoreOf(list, mv("h4", "h5")), 32768u);
    list = oneMove(mv("h4", "e4"));  // the pawn on d5 takes the queen there
    orderMoves(list, t, hanging, 0, true);
    EXPECT_EQ(scoreOf(list, mv("h4", "e4")), 28672u);
}

TEST(MoveOrdering, ContinuationHistoryAddsForTheContextColumn) {
    Searcher searcher;
    SearchThread& t = searcher.thread();
    clearHistoryTables(t);
    Position pos = searchPosition("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    Move m = mv("g1", "f3");
    int pieceTo = pieceToIndex(makePieceCode(White, Knight), moveTo(m));
    t.continuationHistory[77][pieceTo] = -500;
    MoveList list = oneMove(m);
    orderMoves(list, t, pos, 77, false);
    EXPECT_EQ(scoreOf(list, m), 32768u - 500);
    list = oneMove(m);
    orderMoves(list, t, pos, 0, false);
    EXPECT_EQ(scoreOf(list, m), 32768u);
}

TEST(MoveOrdering, OrderedCapturesScoreVictimsAttackersAndCaptureHistory) {
    Searcher searcher;
    SearchThread& t = searcher.thread();
    clearHistoryTables(t);
    // The rook on d1 can take the knight on d4; the pawn on g7 promotes on g8 or by taking on h8.
    Position pos = searchPosition("k2q3r/6P1/8/8/3n4/8/8/3RK3 w - - 0 1");
    Move rookTakesKnight = mv("d1", "d4");
    t.captureHistory[Knight][pieceToIndex(makePieceCode(White, Rook), moveTo(rookTakesKnight))] = -101;
    MoveList list;
    generateOrderedCapturesAndPromotions(list, pos, t);
    EXPECT_EQ(scoreOf(list, rookTakesKnight), uint32_t(32768 + 512 * 3 - 16 * 5 + (-101 >> 1)));
    EXPECT_EQ(scoreOf(list, mv("g7", "g8", PromoteQueen)), uint32_t(32768 + 512 * 8 - 16));
    EXPECT_EQ(scoreOf(list, mv("g7", "g8", PromoteKnight)), uint32_t(32768 + 512 * 2 - 16));
    for (int i = 1; i < list.count; i++) EXPECT_GE(list.scores[i - 1], list.scores[i]);

    // Only captures without the promotion pushes.
    MoveList captures;
    generateOrderedCaptures(captures, pos, t);
    for (int i = 0; i < captures.count; i++) EXPECT_NE(pos.board[moveTo(captures.moves[i])], EmptySquare);
    EXPECT_EQ(captures.count, 3);  // the rook's capture and two capture-promotions (queen, knight)
    EXPECT_EQ(list.count, 5);

    // A single capture is left unscored.
    MoveList single;
    single.add(0, 1);
    single.scores[0] = 12345;
    scoreCapturesForOrder(single, pos, t);
    EXPECT_EQ(single.scores[0], 12345u);
}

TEST(MoveToFront, MovesAKnownMoveForwardAndRefusesTheRest) {
    MoveList list;
    for (int i = 0; i < 8; i++) list.add(i, i + 8);
    auto at = [&](int i) { return list.moves[i]; };
    Move first = at(0), fifth = at(5);
    Move before[8];
    std::memcpy(before, list.moves, sizeof before);

    EXPECT_FALSE(moveToFront(list, first, 0));  // already at position 0
    EXPECT_FALSE(moveToFront(list, NullMove, 0));
    EXPECT_FALSE(moveToFront(list, encodeMove(40, 50), 0));  // not in the list
    EXPECT_FALSE(moveToFront(list, fifth, 8));               // index past the end
    EXPECT_EQ(std::memcmp(before, list.moves, sizeof before), 0);

    EXPECT_TRUE(moveToFront(list, fifth, 1));
    EXPECT_EQ(at(0), before[0]);
    EXPECT_EQ(at(1), before[5]);
    for (int i = 1; i <= 4; i++) EXPECT_EQ(at(i + 1), before[i]);
    for (int i = 6; i < 8; i++) EXPECT_EQ(at(i), before[i]);
    EXPECT_FALSE(moveToFront(list, before[0], 2));  // only searched from the index on
}

TEST(CheckerCaptures, OnlyCapturesOfASingleCheckerAndSafeKingCaptures) {
    struct Case {
        const char* fen;
        std::vector<Move> expected;
    };
    const Case cases[] = {
        // Double check by rook and knight: nothing.
        {"4r1k1/8/8/8/8/3n4/8/4K3 w - - 0 1", {}},
        // The queen on e2 is defended by the rook on e8: the king may not take it.
        {"4r1k1/8/8/8/8/8/4q3/4K3 w - - 0 1", {}},
        // Undefended, the king takes it; the knight on c1 takes it too.
        {"6k1/8/8/8/8/8/4q3/2N1K3 w - - 0 1", {mv("c1", "e2"), mv("e1", "e2")}},
        // A knight pinned to its king may not take the checker; the king may.
        {"6k1/8/8/b7/8/2N5/4q3/4K3 w - - 0 1", {mv("e1", "e2")}},
    };
    for (const Case& c : cases) {
        Position pos = searchPosition(c.fen);
        MoveList list;
        generateCheckerCaptures(pos, list);
        std::vector<Move> got(list.moves, list.moves + list.count);
        std::sort(got.begin(), got.end());
        std::vector<Move> want = c.expected;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.fen;
    }
}

TEST(HistoryUpdates, GravityStepStaysBelowTheLimit) {
    int16_t h = 4000;
    applyHistoryBonus(h, 1690);
    EXPECT_EQ(h, 4040);
    h = -4000;
    applyHistoryBonus(h, -1690);
    EXPECT_EQ(h, -4040);
    h = 100;
    applyHistoryBonus(h, -1000);
    EXPECT_EQ(h, 100 - 1000 - (100 * 1000) / 4096);
}

TEST(HistoryUpdates, CutoffsOutsideTheDepthRangeChangeOnlyKillersAndCounterMove) {
    Searcher searcher;
    SearchThread& t = searcher.thread();
    Position pos = searchPosition("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    Move best = mv("g1", "f3");
    TriedMoves tried;
    const int context1 = 200;
    for (int depth : {1, 17}) {
        clearHistoryTables(t);
        t.plyState(3).killers[0] = mv("e1", "d1");
        t.plyState(3).killers[1] = NullMove;
        updateCutoffStats(t, best, pos, depth, 0, 3, context1, 0, 0, tried, true);
        EXPECT_EQ(t.plyState(3).killers[0], best) << depth;
        EXPECT_EQ(t.plyState(3).killers[1], mv("e1", "d1")) << depth;
        EXPECT_EQ(t.counterMoves[context1], depth >= 3 ? best : NullMove) << depth;
        EXPECT_EQ(t.quietHistory[historyPieceClass[makePieceCode(White, Knight)]][best & 0x0FFF], 0) << depth;
    }
}

TEST(HistoryUpdates, CutoffRewardsTheBestMoveAndPenalisesTheTriedOnes) {
    Searcher searcher;
    SearchThread& t = searcher.thread();
    clearHistoryTables(t);
    Position pos = searchPosition("4k3/8/8/3p4/8/8/8/3QK1N1 w - - 0 1");
    Move best = mv("g1", "f3"), triedQuiet = mv("e1", "f2"), triedCapture = mv("d1", "d5");
    TriedMoves tried;
    tried.quiets[tried.quietCount++] = triedQuiet;
    tried.quiets[tried.quietCount++] = best;
    tried.captures[tried.captureCount++] = triedCapture;
    const int c1 = 100, c2 = 200, c4 = 300;
    updateCutoffStats(t, best, pos, 5, 1, 0, c1, c2, c4, tried, true);
    const int bonus = 10 * 49;  // (5 + 2 * 1)^2 below the cap of 169
    PieceCode knight = makePieceCode(White, Knight);
    EXPECT_EQ(t.quietHistory[historyPieceClass[knight]][best & 0x0FFF], bonus);
    const int pieceTo = pieceToIndex(knight, moveTo(best));
    EXPECT_EQ(t.continuationHistory[c1][pieceTo], bonus);
    EXPECT_EQ(t.continuationHistory[768 + c2][pieceTo], bonus);
    EXPECT_EQ(t.continuationHistory[768 + c4][pieceTo], bonus);
    PieceCode king = makePieceCode(White, King);
    EXPECT_EQ(t.quietHistory[historyPieceClass[king]][triedQuiet & 0x0FFF], -bonus);
    PieceCode queen = makePieceCode(White, Queen);
    EXPECT_EQ(t.captureHistory[Pawn][pieceToIndex(queen, moveTo(triedCapture))], -bonus);

    // A capture as the best move gets the capture bonus (depth + extra)^2, capped at 100.
    clearHistoryTables(t);
    updateCutoffStats(t, triedCapture, pos, 12, 0, 0, 0, 0, 0, TriedMoves{}, false);
    EXPECT_EQ(t.captureHistory[Pawn][pieceToIndex(queen, moveTo(triedCapture))], 1000);
}

// A move word from the table that does not fit the position (its from-square is
// empty or holds an enemy piece) must not reach the tables, whose rows are
// indexed by the piece standing there.
TEST(HistoryUpdates, TableMoveThatDoesNotFitThePositionChangesNothing) {
    Searcher searcher;
    SearchThread& t = searcher.thread();
    Position pos = searchPosition("4k3/8/8/3p4/8/8/8/3QK1N1 w - - 0 1");
    for (Move junk : {mv("a3", "a4"), mv("d5", "d4"), Move(0x8001)}) {
        clearHistoryTables(t);
        t.plyState(2).killers[0] = t.plyState(2).killers[1] = NullMove;
        updateCutoffStats(t, junk, pos, 6, 1, 2, 50, 60, 70, TriedMoves{}, true);
        EXPECT_EQ(t.plyState(2).killers[0], NullMove);
        EXPECT_EQ(t.counterMoves[50], NullMove);
        bool allZero = true;
        for (auto& row : t.quietHistory)
            for (int16_t v : row) allZero &= v == 0;
        for (auto& row : t.captureHistory)
            for (int16_t v : row) allZero &= v == 0;
        EXPECT_TRUE(allZero) << junk;
    }
}

}  // namespace
