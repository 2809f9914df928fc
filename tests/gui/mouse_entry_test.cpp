// Moves entered with the mouse: selection, clicks and drags, promotion, and
// presses while the engine thinks on its own move.
#include <gtest/gtest.h>

#include "chess/move_text.h"
#include "tests/gui/gui_fixture.h"

namespace {

// Fixture that drives the board through the same button-down and button-up handlers a window would
// call, naming squares in algebraic text so each test reads as a sequence of user actions.
class GuiMouseEntry : public GuiTest {
protected:
    // Presses the left button at the centre of the named square: sq turns the text into a square
    // index and centreOf turns that into the window point the handler tests against.
    void press(const char* square) {
        GuiPoint p = centreOf(sq(square));
        onLeftButtonDown(p.x, p.y);
    }
    void release(const char* square) {
        GuiPoint p = centreOf(sq(square));
        onLeftButtonUp(p.x, p.y);
    }
    // A click is a press and a release on the same square, so a press on an own piece selects it
    // and the release on that square leaves it selected.
    void click(const char* square) {
        press(square);
        release(square);
    }
    // Reads the piece on the named square of the position the GUI shows now, so tests check a move
    // by the board and not only by the record.
    PieceCode on(const char* square) const { return currentPosition.board[sq(square)]; }
};

}  // namespace

TEST_F(GuiMouseEntry, SelectReselectAndPiecesOfTheSideNotToMove) {
    // White is to move in the starting position, so a press on a Black pawn selects nothing.
    click("e7");
    EXPECT_EQ(boardView.selectedSquare, NoSquareSelected) << "Black's piece with White to move";
    click("e2");
    EXPECT_EQ(boardView.selectedSquare, sq("e2"));
    // The last frame drawn must be the selection frame around e2, which shows the selection is
    // drawn and not only stored.
    auto frames = host.drawsOf(DrawCall::Frame);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().rect, squareRectOf(sq("e2")));
    EXPECT_EQ(frames.back().color, SelectionFrameColor);
    click("e2");
    EXPECT_EQ(boardView.selectedSquare, sq("e2")) << "the same piece again keeps it selected";
    click("g1");
    EXPECT_EQ(boardView.selectedSquare, sq("g1")) << "another own piece takes the selection";
    // The knight on g1 cannot reach e7, which holds a Black pawn, so this click counts as a failed
    // target and not as a new selection.
    click("e7");
    EXPECT_EQ(boardView.selectedSquare, sq("g1")) << "an illegal target keeps the selection";
    EXPECT_EQ(currentGame.plyCount, 0);
}

TEST_F(GuiMouseEntry, DragToALegalSquareMovesAndToAnIllegalOneKeepsTheSelection) {
    // e2 to e5 is not a legal pawn move, so the drag leaves the pawn where it was and keeps e2
    // selected for another try.
    press("e2");
    release("e5");
    EXPECT_EQ(on("e2"), makePieceCode(White, Pawn));
    EXPECT_EQ(boardView.selectedSquare, sq("e2"));

    press("e2");
    release("e4");
    EXPECT_EQ(on("e4"), makePieceCode(White, Pawn));
    EXPECT_EQ(currentGame.plyCount, 1);
    EXPECT_EQ(boardView.selectedSquare, NoSquareSelected);
    EXPECT_TRUE(guiClock.running) << "the first move starts the clock";
    // A legal drag records the move, clears the selection, starts the clock and refreshes the move
    // number and the move list, which now holds the single line for ply one.
    EXPECT_EQ(host.panelText(129), "Move # 1");
    ASSERT_EQ(host.lists[109].size(), 1u);
    EXPECT_EQ(host.lists[109][0], moveListLineText(currentGame, 1));

    // A release with nothing selected does nothing.
    size_t drawn = host.draws.size();
    release("d7");
    EXPECT_EQ(host.draws.size(), drawn);
    EXPECT_EQ(boardView.selectedSquare, NoSquareSelected);
}

TEST_F(GuiMouseEntry, ClickClickMovesAndTheEngineAnswersOnItsSide) {
    // With the engine on Black, the user's move for White is followed by a Think search queued for
    // the engine on the position after the move, as the matching hash shows.
    engineSide = EngineBlack;
    click("g1");
    click("f3");
    EXPECT_EQ(on("f3"), makePieceCode(White, Knight));
    EXPECT_TRUE(engine.pending.pending) << "the engine's move is due";
    EXPECT_EQ(engine.pending.mode, SearchMode::Think);
    EXPECT_EQ(engine.pending.position.hash, currentPosition.hash);
}

TEST_F(GuiMouseEntry, PromotionTakesThePieceChosenInTheDialog) {
    struct Case {
        PieceType answer;
        PieceCode expected;
    };
    // Each case plays the same b7 to b8 promotion from a fresh position with a different answer
    // from the fake promotion dialog, which must be asked exactly once per promotion.
    const Case cases[] = {{Knight, makePieceCode(White, Knight)},
                          {Rook, makePieceCode(White, Rook)},
                          {Queen, makePieceCode(White, Queen)}};
    for (const Case& c : cases) {
        startFrom("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
        host.promotionAnswer = c.answer;
        host.promotionAsked = 0;
        press("b7");
        release("b8");
        EXPECT_EQ(host.promotionAsked, 1);
        EXPECT_EQ(on("b8"), c.expected);
        EXPECT_EQ(on("b7"), EmptySquare);
    }
}

TEST_F(GuiMouseEntry, PressesAreIgnoredWhileTheEngineThinksOnItsOwnMove) {
    {
        // Sets up an engine already searching its own move on the shown position; the lock is
        // taken because this state sits behind the engine's mutex.
        std::lock_guard<std::mutex> lock(engine.mutex);
        engine.current.pending = 1;
        engine.current.mode = SearchMode::Think;
        engine.current.position = currentPosition;
    }
    engineSide = EngineWhite;
    // Whether the engine plays White alone or both sides, a press while it thinks on the current
    // position selects nothing.
    click("e2");
    EXPECT_EQ(boardView.selectedSquare, NoSquareSelected);
    engineSide = EngineBoth;
    click("e2");
    EXPECT_EQ(boardView.selectedSquare, NoSquareSelected);
    // Pondering on the user's time (a move it expects) does not block the user.
    {
        // The ponder search runs on the position after e2e4, so with the engine on Black the user
        // can still pick a piece in the shown position.
        std::lock_guard<std::mutex> lock(engine.mutex);
        engine.current.mode = SearchMode::Ponder;
        engine.current.position = positionFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    }
    engineSide = EngineBlack;
    click("e2");
    EXPECT_EQ(boardView.selectedSquare, sq("e2"));
    // Clears the search set up above so the busy state does not stay on the shared engine object
    // after the test.
    std::lock_guard<std::mutex> lock(engine.mutex);
    engine.current.pending = 0;
    engine.current.mode = SearchMode::None;
}

TEST_F(GuiMouseEntry, AMoveThatEndsTheGameShowsTheGameOverBox) {
    // The rook from a1 to a8 mates a king shut in by its own pawns, so the move must end the game
    // and show exactly one message box.
    startFrom("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    click("a1");
    click("a8");
    EXPECT_EQ(gameResult, WhiteWins);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], " Game Over |Check Mate!");
}
