// The move list: its line texts, its upkeep as moves are made, and
// navigation through the game with the panel's buttons and the list.
#include <gtest/gtest.h>

#include <cstring>

#include "chess/move_text.h"
#include "gui/resource_ids.h"
#include "gui/side_panel.h"
#include "tests/gui/gui_fixture.h"

namespace {

// Fixture whose helpers read the move record and the list control, and compare the list kept up
// move by move with one rebuilt from scratch.
class GuiMoveList : public GuiTest {
protected:
    // Returns the text slot at a zero-based ply, so ply 0 is the first move of the game whichever
    // side made it.
    std::string slot(int ply) const { return currentGame.moveText[ply]; }
    // A move as the user makes it: recorded, played, and the panel refreshed.
    void userMove(const char* text) {
        play({text});
        trimMoveList();
        updateMoveInfo(currentPosition, true);
    }
    std::vector<std::string> listed() { return host.lists[IDC_MOVE_LIST]; }
    // Fills the list on a separate fake host so the main host's list is left untouched, then
    // points the GUI back at the main host so later calls reach it.
    std::vector<std::string> refilled() {
        FakeHost fresh;
        setGuiHost(&fresh);
        fillMoveList(currentGame);
        setGuiHost(&host);
        return fresh.lists[IDC_MOVE_LIST];
    }
};

}  // namespace

TEST_F(GuiMoveList, LinesPairTheMovesAndABlackStartLeavesTheFirstColumnBlank) {
    play({"e2e4", "e7e5", "g1f3"});
    EXPECT_EQ(moveListLineText(currentGame, 1), "1. " + slot(0) + "  |  " + slot(1));
    EXPECT_EQ(moveListLineText(currentGame, 2), "2. " + slot(2) + "  ");

    startFrom("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    play({"e7e5", "g1f3", "b8c6"});
    EXPECT_EQ(moveListLineText(currentGame, 1), "1.          |  " + slot(0) + "  ");
    EXPECT_EQ(moveListLineText(currentGame, 2), "2. " + slot(1) + "  |  " + slot(2));
    fillMoveList(currentGame);
    EXPECT_EQ(listed().size(), 2u);
}

TEST_F(GuiMoveList, SlotsWithoutTheirFinalZeroStayInsideTheLine) {
    play({"e2e4", "e7e5"});
    // Fills both slots to their full size with no terminating zero, so the line must take at most
    // MoveTextSize bytes from each slot.
    std::memset(currentGame.moveText[0], 'x', MoveTextSize);
    std::memset(currentGame.moveText[1], 'y', MoveTextSize);
    std::string line = moveListLineText(currentGame, 1);
    EXPECT_EQ(line, "1. " + std::string(MoveTextSize, 'x') + "  |  " + std::string(MoveTextSize, 'y'));
}

TEST_F(GuiMoveList, MovesMadeOneByOneKeepTheListAsARefillWouldMakeIt) {
    for (const char* move : {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}) {
        userMove(move);
        EXPECT_EQ(listed(), refilled()) << move;
    }
    // Five plies make three lines; the selection sits on the last line, index 2, and the move
    // number shows the move White makes next.
    EXPECT_EQ(listed().size(), 3u);
    EXPECT_EQ(host.listSelection[IDC_MOVE_LIST], 2);
    EXPECT_EQ(host.panelText(IDC_MOVE_NUMBER), "Move # 3");
}

TEST_F(GuiMoveList, NavigationButtonsAndTheListShowTheGameAtAPly) {
    for (const char* move : {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}) userMove(move);
    struct Step {
        int control;
        int ply;
    };
    // The steps run in order on a game of five plies: Back at ply 0 and Forward at ply 5 stay
    // where they are, End goes to the last ply, and the record keeps all five plies throughout.
    const Step steps[] = {{IDC_GO_START, 0}, {IDC_GO_BACK, 0},    {IDC_GO_FORWARD, 1},
                          {IDC_GO_FORWARD, 2}, {IDC_GO_END, 5}, {IDC_GO_FORWARD, 5}, {IDC_GO_BACK, 4}};
    for (const Step& s : steps) {
        onPanelCommand(s.control);
        EXPECT_EQ(currentPosition.ply, s.ply) << s.control;
        EXPECT_EQ(currentGame.plyCount, 5) << "navigation keeps the record";
    }
    EXPECT_EQ(host.listSelection[IDC_MOVE_LIST], 1) << "ply 4 is on line 2";
    onMoveListPicked(0);
    EXPECT_EQ(currentPosition.ply, 2) << "a picked line shows the position after it";
    EXPECT_EQ(engine.stop.load(), uint32_t(StopAbort)) << "navigation signals the engine to stop";
}

TEST_F(GuiMoveList, RetractGoesBackOnePlyOnTheEnginesTurnAndTwoOnTheUsers) {
    for (const char* move : {"e2e4", "e7e5", "g1f3"}) userMove(move);
    // Retract on the engine's turn takes back one ply and leaves the user to move; on the user's
    // turn it takes back two plies, the user's move and the engine's reply, which reaches ply 0.
    engineSide = EngineBlack;  // Black to move: the engine's turn
    onPanelCommand(IDC_RETRACT);
    EXPECT_EQ(currentPosition.ply, 2);
    onPanelCommand(IDC_RETRACT);  // White to move: the user's turn
    EXPECT_EQ(currentPosition.ply, 0);
}

TEST_F(GuiMoveList, AMoveAfterGoingBackCutsTheListToTheNewGame) {
    for (const char* move : {"e2e4", "e7e5", "g1f3", "b8c6"}) userMove(move);
    // From ply 1 a different Black move replaces the rest of the record, so the game ends at ply 2
    // and the list shrinks to match a fresh fill.
    onPanelCommand(IDC_GO_START);
    onPanelCommand(IDC_GO_FORWARD);
    userMove("c7c5");
    EXPECT_EQ(currentGame.plyCount, 2);
    EXPECT_EQ(listed(), refilled());
    EXPECT_EQ(listed().size(), 1u);
}
