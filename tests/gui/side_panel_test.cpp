// The side panel: its modes, the Move button, player names, the material and
// move-number texts, and the greeting of a new game.
#include <gtest/gtest.h>

#include "book/opening_book.h"
#include "engine/new_game.h"
#include "gui/resource_ids.h"
#include "gui/side_panel.h"
#include "search/search_output.h"
#include "tests/gui/gui_fixture.h"

using GuiSidePanel = GuiTest;

// Book mode takes the engine off both sides and shows Human for Black; a second click restores the
// side held before, its name and its menu check.
TEST_F(GuiSidePanel, BookClickedTwiceReturnsToPlayWithTheEngineSideOfBefore) {
    engineSide = EngineBlack;
    onPanelCommand(IDC_BOOK_MODE);
    EXPECT_EQ(panelMode.load(), PanelBook);
    EXPECT_EQ(engineSide, EngineNone);
    EXPECT_TRUE(modeButtonPressed(IDC_BOOK_MODE));
    EXPECT_FALSE(modeButtonPressed(IDC_ANALYZE_MODE));
    EXPECT_EQ(host.panelText(IDC_BLACK_NAME), "Human");
    onPanelCommand(IDC_BOOK_MODE);
    EXPECT_EQ(panelMode.load(), PanelPlay);
    EXPECT_EQ(engineSide, EngineBlack);
    EXPECT_EQ(host.panelText(IDC_BLACK_NAME), EngineDisplayName);
    EXPECT_TRUE(host.checked(IDM_ENGINE_BLACK));
    EXPECT_FALSE(host.checked(IDM_TWO_PLAYER));
}

TEST_F(GuiSidePanel, AnalyzeStartsAnAnalysisOfTheShownPositionAndShowsSearchInfo) {
    // With the engine on White, search info stays hidden in Play mode until Analyze is chosen.
    engineSide = EngineWhite;
    play({"d2d4"});
    EXPECT_FALSE(searchInfoShown());
    onPanelCommand(IDC_ANALYZE_MODE);
    EXPECT_EQ(panelMode.load(), PanelAnalyze);
    EXPECT_TRUE(engine.pending.pending);
    EXPECT_EQ(engine.pending.mode, SearchMode::Analyze);
    EXPECT_EQ(engine.pending.position.hash, currentPosition.hash);
    EXPECT_TRUE(searchInfoShown());
    // In Analyze mode a step back replaces the pending search with an Analyze search of the new
    // position, as the matching hash shows.
    onPanelCommand(IDC_GO_BACK);
    EXPECT_EQ(engine.pending.mode, SearchMode::Analyze) << "navigation analyses the new position";
    EXPECT_EQ(engine.pending.position.hash, currentPosition.hash);
    // Leaving Analyze withdraws the pending search and restores the engine side held before the
    // mode change.
    onPanelCommand(IDC_ANALYZE_MODE);
    EXPECT_EQ(panelMode.load(), PanelPlay);
    EXPECT_FALSE(engine.pending.pending) << "back in Play the analysis is withdrawn";
    EXPECT_EQ(engineSide, EngineWhite);
}

TEST_F(GuiSidePanel, NewGameKeepsTheEngineSideAndLeavesBookMode) {
    // The engine side is changed while Book mode is on, and leaving Book mode must keep that new
    // side, not the one held when Book mode began.
    engineSide = EngineBlack;
    onPanelCommand(IDC_BOOK_MODE);
    engineSide = EngineWhite;
    setPanelMode(0);
    EXPECT_EQ(panelMode.load(), PanelPlay);
    EXPECT_EQ(engineSide, EngineWhite);
}

TEST_F(GuiSidePanel, MoveWithTheEngineIdleHandsItTheSideToMove) {
    // Move hands the engine the side to move, Black after e2e4, queues a Think search and starts
    // the clock.
    play({"e2e4"});
    onPanelCommand(IDC_MOVE_NOW);
    EXPECT_EQ(engineSide, EngineBlack);
    EXPECT_EQ(host.panelText(IDC_BLACK_NAME), EngineDisplayName);
    EXPECT_EQ(host.panelText(IDC_WHITE_NAME), "Human");
    EXPECT_TRUE(engine.pending.pending);
    EXPECT_EQ(engine.pending.mode, SearchMode::Think);
    EXPECT_TRUE(guiClock.running);
}

// The engine has found its move, which waits for the timer, when Move is
// pressed: that move is played, and the position is not searched again.
TEST_F(GuiSidePanel, MoveWhileTheEnginesMoveWaitsPlaysThatMove) {
    // With pondering off, any search pending after the engine's move could only be a second search
    // of the same position.
    engine.ponderEnabled = 0;
    play({"e2e4"});
    engineSide = EngineBlack;
    // Queues a found move for the current position, with NullMove as its second move, as if the
    // engine had finished its search.
    queueEngineResult(parseCoordinateMove("e7e5"), NullMove, currentPosition.hash);
    onPanelCommand(IDC_MOVE_NOW);
    EXPECT_EQ(currentGame.plyCount, 2);
    EXPECT_EQ(currentPosition.board[sq("e5")], makePieceCode(Black, Pawn));
    EXPECT_EQ(engineSide, EngineBlack);
    EXPECT_FALSE(engine.pending.pending) << "no second search of the position";
}

TEST_F(GuiSidePanel, MoveCutsTheRecordAtTheShownPosition) {
    play({"e2e4", "e7e5", "g1f3"});
    // Shows ply 1 while the record holds three plies; Move then drops the plies after the shown
    // position and gives the engine Black, the side to move there.
    replayRecordToPly(currentGame, currentPosition, 1);
    onPanelCommand(IDC_MOVE_NOW);
    EXPECT_EQ(currentGame.plyCount, 1);
    EXPECT_EQ(engineSide, EngineBlack);
}

TEST_F(GuiSidePanel, AutoFlipTurnsTheBoardForTheEngineAsWhite) {
    // With AutoFlip on, an engine on White flips the board, and exactly one of the four side items
    // in the menu is checked.
    guiSettings.AutoFlip = 1;
    engineSide = EngineWhite;
    updatePlayerNames();
    EXPECT_TRUE(boardView.flipped);
    EXPECT_TRUE(host.checked(IDM_FLIP_BOARD));
    EXPECT_TRUE(host.checked(IDM_ENGINE_WHITE));
    int checks = 0;
    for (int id : {IDM_ENGINE_WHITE, IDM_ENGINE_BLACK, IDM_TWO_PLAYER, IDM_ENGINE_SELFPLAY}) checks += host.checked(id);
    EXPECT_EQ(checks, 1);
    // With the engine on both sides the board is not flipped and both names show the engine.
    engineSide = EngineBoth;
    updatePlayerNames();
    EXPECT_FALSE(boardView.flipped);
    EXPECT_EQ(host.panelText(IDC_WHITE_NAME), EngineDisplayName);
    EXPECT_EQ(host.panelText(IDC_BLACK_NAME), EngineDisplayName);
}

TEST_F(GuiSidePanel, MaterialAndMoveNumberTexts) {
    struct Case {
        const char* fen;
        const char* white;
        const char* black;
    };
    // Each text lists what one side has beyond the other, as a count and a letter, with pawns as a
    // lowercase p before the pieces; equal material, as at the start, shows nothing.
    const Case cases[] = {
        {StartFen, "", ""},
        {"4k3/pp6/8/8/8/8/8/1N2K3 w - - 0 1", "1N", "2p"},
        {"4k3/8/8/8/8/8/PP6/1N2K3 w - - 0 1", "2p, 1N", ""},
        {"q3k3/8/8/8/8/8/8/RR2K3 w - - 0 1", "2R", "1Q"},
    };
    for (const Case& c : cases) {
        MaterialTexts t = materialTexts(positionFromFen(c.fen));
        EXPECT_EQ(t.white, c.white) << c.fen;
        EXPECT_EQ(t.black, c.black) << c.fen;
    }
    // After the rook reaches a8 with check, the move number gains CHECK! and White's text shows
    // the rook that Black has nothing to match.
    startFrom("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    play({"a1a8"});
    updateMoveInfo(currentPosition, false);
    EXPECT_EQ(host.panelText(IDC_MOVE_NUMBER), "Move # 1  CHECK!");
    EXPECT_EQ(host.panelText(IDC_WHITE_MATERIAL), "1R");
    EXPECT_EQ(host.panelText(IDC_BLACK_MATERIAL), "");
}

TEST_F(GuiSidePanel, NewGameResetsThePanelAndGreets) {
    play({"e2e4", "e7e5"});
    fillMoveList(currentGame);
    // A selected square and some elapsed time are set so the test can see newGame clear them along
    // with the record and the list.
    boardView.selectedSquare = 12;
    guiClock.elapsedMs[0] = 5000;
    newGame(1, nullptr);
    EXPECT_EQ(currentGame.plyCount, 0);
    EXPECT_TRUE(host.lists[IDC_MOVE_LIST].empty());
    EXPECT_EQ(boardView.selectedSquare, NoSquareSelected);
    EXPECT_EQ(guiClock.elapsedMs[0], 0);
    EXPECT_EQ(host.panelText(IDC_MOVE_NUMBER), "Move # 1");
    // The greeting reaches the status text only after a timer tick.
    onTimer();
    std::string status = host.panelText(IDC_STATUS_TEXT);
    EXPECT_EQ(status.rfind("The Game Begins...\n\nThreads : ", 0), 0u) << status;
    EXPECT_NE(status.find("\nHash : "), std::string::npos);
    EXPECT_NE(status.find("\nOpening : "), std::string::npos);
    EXPECT_NE(status.find("\nBitbases : "), std::string::npos);
}

// A data file that was there at start-up but not read whole is named in the
// greeting, each right under the count it explains.
TEST_F(GuiSidePanel, GreetingNamesTheDataFilesThatWereNotReadWhole) {
    // A book is created if none exists yet, because the test writes its loadProblem.
    if (!openingBook) createOpeningBook();
    // The problem texts are saved, and they are put back right after greetingText, before any
    // check, so a failing check cannot leave them changed.
    const std::string netsBefore = engine.netsFileProblem, bitbasesBefore = engine.bitbasesFileProblem;
    const std::string bookBefore = openingBook->loadProblem;
    engine.netsFileProblem = "/p/NeuralNets.nwt is damaged: cut short after 13 of 14 nets";
    engine.bitbasesFileProblem = "/p/EndgameBitbases.egb is empty";
    openingBook->loadProblem = "/p/TestBook.obk is a directory";
    const std::string text = greetingText();
    engine.netsFileProblem = netsBefore;
    engine.bitbasesFileProblem = bitbasesBefore;
    openingBook->loadProblem = bookBefore;
    // Each expected piece joins a problem text to the count line before it and the label after it,
    // which fixes where the text is placed.
    for (const char* expected : {" positions\n/p/TestBook.obk is a directory\nNeural Nets : ",
                                 " loaded\n/p/NeuralNets.nwt is damaged: cut short after 13 of 14 nets\nBitbases : ",
                                 " loaded\n/p/EndgameBitbases.egb is empty\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // With the problem texts restored, no path under /p/ appears, so the named paths come only
    // from those problem fields.
    EXPECT_EQ(greetingText().find("/p/"), std::string::npos) << "whole or missing files are not named";
}
