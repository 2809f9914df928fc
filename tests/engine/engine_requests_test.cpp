// The request slot without engine threads: what startSearch posts, what a stop
// does to a request that was never taken, when pondering is posted, and the
// moves chosen for reports.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "chess/move_text.h"
#include "engine/engine_threads.h"
#include "engine/uci/uci.h"
#include "search/search_thread.h"
#include "tests/engine/protocol_test_support.h"

namespace {

// White to move has no legal move here, so any reported move must be the null move.
constexpr const char* MatedFen = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";

Move coordinate(const char* text) { return parseCoordinateMove(text); }

// The engine is global, so each test clears the request slot for the tests that follow.
void clearSlot() {
    engine.pending.pending = 0;
    engine.pending.mode = SearchMode::None;
}

}  // namespace

using EngineRequests = ProtocolTest;

// Without engine threads nobody takes a request, so a second startSearch overwrites the first in
// the single slot.
TEST_F(EngineRequests, OnlyTheLastOfTwoRequestsWaits) {
    runMode = WinBoard;
    Position first = positionFromFen(StartFen);
    Position second = positionAfter(StartFen, {"d2d4"});
    startSearch(engine, first, SearchMode::Think);
    startSearch(engine, second, SearchMode::Analyze);
    EXPECT_TRUE(engine.pending.pending);
    EXPECT_EQ(engine.pending.mode, SearchMode::Analyze);
    EXPECT_EQ(engine.pending.position.hash, second.hash);
    clearSlot();
}

// The root repeats the position after e2e4 e7e5. Only plies 2 to 5 since that last pawn move are
// entered, and the root is not.
TEST_F(EngineRequests, RepetitionTableHoldsTheGameSinceTheLastIrreversibleMove) {
    uciPosition("position startpos moves e2e4 e7e5 g1f3 g8f6 f3g1 f6g8");
    startSearch(engine, currentPosition, SearchMode::Think);
    const RepetitionTable& table = engine.pending.repetitions;
    Position afterPawnMoves = positionAfter(StartFen, {"e2e4", "e7e5"});
    EXPECT_EQ(repetitionsOf(table, afterPawnMoves.hash), 1u) << "the earlier occurrence of the root";
    EXPECT_EQ(repetitionsOf(table, positionFromFen(StartFen).hash), 0u) << "before the last pawn move";
    EXPECT_EQ(repetitionsOf(table, positionAfter(StartFen, {"e2e4"}).hash), 0u);
    int keys = 0;
    // Counts non-zero keys, which relies on empty table entries being zero.
    for (uint64_t key : table.key) keys += key != 0;
    EXPECT_EQ(keys, 4) << "plies 2 to 5; the root itself is not entered";
    clearSlot();
}

// A ponder request that was never taken is withdrawn by the stop. Only UCI answers it, and here
// with "bestmove 0000" because the side to move is mated.
TEST_F(EngineRequests, StopAnswersAWithdrawnGoInUciModeOnly) {
    struct Case {
        RunMode mode;
        const char* fen;
        const char* expected;
    };
    const Case cases[] = {
        {Uci, MatedFen, "bestmove 0000 \n"},
        {WinBoard, StartFen, ""},
        {Gui, StartFen, ""},
    };
    for (const Case& c : cases) {
        runMode = c.mode;
        startSearch(engine, positionFromFen(c.fen), SearchMode::Ponder);
        EXPECT_EQ(output([] { stopSearch(engine, StopAndReport); }), c.expected) << c.fen;
        EXPECT_FALSE(engine.pending.pending);
    }

    runMode = Uci;
    Position start = positionFromFen(StartFen);
    startSearch(engine, start, SearchMode::Think);
    std::string out = output([] { stopSearch(engine, StopAndReport); });
    ASSERT_EQ(out.rfind("bestmove ", 0), 0u) << out;
    // The four characters after "bestmove " are the coordinate move; the start position has no
    // promotion that would need a fifth character.
    Move answer = coordinate(out.substr(9, 4).c_str());
    EXPECT_TRUE(isMoveLegal(start, answer, true, KindAny)) << out;
    EXPECT_EQ(output([] { stopSearch(engine, StopAndReport); }), "") << "nothing is answered twice";
}

// startPonder posts nothing when pondering is off, when the reply is illegal or a marker, when an
// abort is under way, or when the game is over.
TEST_F(EngineRequests, PonderIsPostedOnlyWhenAllowed) {
    currentPosition = positionAfter(StartFen, {"e2e4"});
    Move reply = coordinate("e7e5");

    engine.ponderEnabled = 0;
    startPonder(reply);
    EXPECT_FALSE(engine.pending.pending) << "pondering is off";

    engine.ponderEnabled = 1;
    startPonder(coordinate("e7e4"));
    EXPECT_FALSE(engine.pending.pending) << "an illegal reply";
    startPonder(TtMarker);
    EXPECT_FALSE(engine.pending.pending) << "a marker is no move";
    engine.stop.store(StopAbort);
    startPonder(reply);
    EXPECT_FALSE(engine.pending.pending) << "an abort is under way";
    engine.stop.store(StopNone);
    gameResult = Draw;
    startPonder(reply);
    EXPECT_FALSE(engine.pending.pending) << "the game is over";
    gameResult = Running;

    // A posted ponder request holds the position after the reply, ready for the search.
    startPonder(reply);
    ASSERT_TRUE(engine.pending.pending);
    EXPECT_EQ(engine.pending.mode, SearchMode::Ponder);
    EXPECT_EQ(engine.pending.ponderMove, reply);
    EXPECT_EQ(engine.pending.position.hash, positionAfter(StartFen, {"e2e4", "e7e5"}).hash);

    startPonder(coordinate("c7c5"));
    EXPECT_EQ(engine.pending.ponderMove, reply) << "a waiting request is not replaced";
    clearSlot();
}

// choosePonderMove gives the second PV move if that move is legal after the move actually played,
// even when the played move differs from the first PV move. Otherwise, or with a one-move PV, it
// gives NullMove.
TEST(EngineMoves, PonderMoveAndFallbackMove) {
    initChessOnce();
    auto main = std::make_unique<SearchThread>();
    main->rootPosition = positionFromFen(StartFen);
    PvLine& line = main->pvLines[0];
    line.pv.moves[0] = coordinate("e2e4");
    line.pv.moves[1] = coordinate("c7c5");
    line.pv.length = 2;
    EXPECT_EQ(choosePonderMove(*main, coordinate("e2e4")), coordinate("c7c5"));
    EXPECT_EQ(choosePonderMove(*main, coordinate("d2d4")), coordinate("c7c5")) << "still legal after d2d4";
    line.pv.moves[1] = coordinate("e4e5");
    EXPECT_EQ(choosePonderMove(*main, coordinate("e2e4")), NullMove);
    line.pv.length = 1;
    EXPECT_EQ(choosePonderMove(*main, coordinate("e2e4")), NullMove);

    // With an empty table the fallback is still some legal move, and NullMove when there is none.
    TranspositionTable empty;
    Position start = positionFromFen(StartFen);
    Move fallback = fallbackMove(start, empty);
    EXPECT_TRUE(isMoveLegal(start, fallback, true, KindAny));
    EXPECT_EQ(fallbackMove(positionFromFen(MatedFen), empty), NullMove);
}
