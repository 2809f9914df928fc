// Board set-up through the fake host: the panel and its palette, placing and
// removing pieces with the mouse, the palette keys, the castling boxes,
// accepting a valid and refusing an invalid position, and Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "engine/new_game.h"
#include "gui/analysis_window.h"
#include "gui/board_setup.h"
#include "gui/resource_ids.h"
#include "tests/gui/gui_fixture.h"

namespace {

class BoardSetup : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        savedCastling = currentCastling;
        mainWindowState.panelExists = true;
    }
    void TearDown() override {
        currentCastling = savedCastling;
        GuiTest::TearDown();
    }

    FakeDialog& panel() { return host.childDialogs[GuiWindow::SetupPanel]; }
    bool panelOpen() { return host.childOpen[GuiWindow::SetupPanel]; }
    void press(int id) { ASSERT_TRUE(host.pressChild(GuiWindow::SetupPanel, id)) << id; }
    void select(int paletteIndex) {
        for (int i = 0; i < 12; i++) panel().checks[IDC_SETUP_PALETTE_FIRST + i] = i == paletteIndex;
    }
    int selected() {
        int found = -1;
        for (int i = 0; i < 12; i++)
            if (panel().checks[IDC_SETUP_PALETTE_FIRST + i]) {
                EXPECT_EQ(found, -1) << "one palette button only";
                found = i;
            }
        return found;
    }
    void click(const char* square) {
        GuiPoint p = centreOf(sq(square));
        onLeftButtonDown(p.x, p.y);
    }
    void drag(std::initializer_list<const char*> squares, bool left) {
        for (const char* s : squares) {
            GuiPoint p = centreOf(sq(s));
            onMouseMove(p.x, p.y, left, !left);
        }
    }
    PieceCode at(const char* square) { return currentPosition.board[sq(square)]; }
    static std::string shownStatus() {
        std::lock_guard<std::mutex> lock(statusMutex);
        return statusText;
    }

    // Palette indices.
    static constexpr int WhiteKing = 0, WhiteQueen = 1, WhiteRook = 2, WhitePawn = 5;
    static constexpr int BlackKing = 6, BlackQueen = 7, BlackRook = 8, BlackPawn = 11;

private:
    CastlingInfo savedCastling{};
};

}  // namespace

TEST_F(BoardSetup, TheModeOpensThePanelOverTheSidePanel) {
    onKeyDown('S', false);
    ASSERT_TRUE(panelOpen());
    EXPECT_EQ(host.dialogNames.back(), RES_DIALOG_BOARDSET);
    EXPECT_TRUE(mainWindowState.setupMode);
    EXPECT_EQ(engine.stop.load(), uint32_t(StopAbort)) << "any search is abandoned";
    EXPECT_EQ(host.windowRects[GuiWindow::SetupPanel], host.windowRects[GuiWindow::Panel]);
    EXPECT_EQ(host.text(GuiWindow::SetupPanel, IDC_STATUS_TEXT), SetupModeHelp);
    EXPECT_EQ(selected(), WhitePawn);
    EXPECT_TRUE(panel().checks[IDC_SETUP_WHITE_TO_MOVE]);
    EXPECT_FALSE(panel().checks[IDC_SETUP_BLACK_TO_MOVE]);
    for (int id : {IDC_SETUP_WHITE_OO, IDC_SETUP_WHITE_OOO, IDC_SETUP_BLACK_OO, IDC_SETUP_BLACK_OOO})
        EXPECT_TRUE(panel().checks[id]) << id;
    showStatus("while setting up");
    EXPECT_EQ(host.text(GuiWindow::SetupPanel, IDC_STATUS_TEXT), "while setting up");

    // Off again: the mouse moves pieces as usual, the panel stays until Done or Cancel.
    onMenuCommand(IDM_SETUP_BOARD);
    EXPECT_FALSE(mainWindowState.setupMode);
    EXPECT_TRUE(panelOpen());
    onMenuCommand(IDM_SETUP_BOARD);
    EXPECT_EQ(std::count(host.dialogNames.begin(), host.dialogNames.end(), RES_DIALOG_BOARDSET), 1)
        << "no second panel";

    // A new game ends set-up.
    newGame(1, nullptr);
    EXPECT_FALSE(panelOpen());
    EXPECT_FALSE(mainWindowState.setupMode);
    EXPECT_EQ(setupPanelControls, nullptr);
}

// A new child window goes below its siblings: a panel left there would hide
// its palette, Done and Cancel under the side panel and the analysis strip,
// while the board took the clicks and the panel the status texts.
TEST_F(BoardSetup, ThePanelOpensAboveTheSidePanelAndTheAnalysisStrip) {
    openAnalysisWindow(true);
    ASSERT_TRUE(mainWindowState.analysisOpen);
    onKeyDown('S', false);
    ASSERT_TRUE(panelOpen());
    EXPECT_TRUE(host.onTop(GuiWindow::SetupPanel));
    EXPECT_EQ(host.siblingOrder.size(), 3u);

    // Cancel closes it; the next set-up opens above the others again.
    press(IDC_SETUP_CANCEL);
    EXPECT_FALSE(panelOpen());
    onKeyDown('S', false);
    EXPECT_TRUE(host.onTop(GuiWindow::SetupPanel));
    closeAnalysisWindow();
}

TEST_F(BoardSetup, PaletteKeys) {
    onKeyDown('S', false);
    struct Case {
        int from;
        int key;
        int to;
    };
    const Case cases[] = {
        {WhiteQueen, 'D', BlackQueen}, {WhiteQueen, 'A', WhiteQueen}, {BlackQueen, 'A', WhiteQueen},
        {BlackQueen, 'D', BlackQueen}, {BlackPawn, 'S', BlackPawn},   {WhiteKing, 'W', WhiteKing},
        {WhitePawn, 'S', BlackKing},   {WhiteRook, 'W', WhiteQueen},  {WhiteRook, 'H', WhiteRook},
    };
    for (const Case& c : cases) {
        select(c.from);
        onKeyDown(c.key, false);
        EXPECT_EQ(selected(), c.to) << c.from << " " << char(c.key);
    }
    // Other keys do nothing in set-up.
    uint64_t hash = currentPosition.hash;
    onKeyDown(GuiKeyLeft, false);
    EXPECT_EQ(currentPosition.hash, hash);

    // The palette keys reach set-up wherever the focus is, and only while it is on.
    for (int key : {'A', 'D', 'W', 'S'}) EXPECT_TRUE(setupTakesKey(key)) << char(key);
    EXPECT_FALSE(setupTakesKey('H'));
    onMenuCommand(IDM_SETUP_BOARD);
    EXPECT_FALSE(setupTakesKey('S'));
}

TEST_F(BoardSetup, ClicksPlaceDragsPaintPawnsAndTheRightButtonRemoves) {
    onKeyDown('S', false);
    press(IDC_SETUP_CLEAR);
    select(WhiteRook);
    click("a4");
    drag({"b4", "c4", "d4"}, true);
    EXPECT_EQ(at("a4"), makePieceCode(White, Rook));
    for (const char* s : {"b4", "c4", "d4"}) EXPECT_EQ(at(s), EmptySquare) << "a drag paints pawns only: " << s;
    select(BlackPawn);
    click("a6");
    drag({"b6", "c6", "d6"}, true);
    for (const char* s : {"a6", "b6", "c6", "d6"}) EXPECT_EQ(at(s), makePieceCode(Black, Pawn)) << s;

    GuiPoint p = centreOf(sq("a4"));
    onRightButtonDown(p.x, p.y);
    EXPECT_EQ(at("a4"), EmptySquare);
    drag({"a6", "b6", "c6"}, false);
    for (const char* s : {"a6", "b6", "c6"}) EXPECT_EQ(at(s), EmptySquare) << s;
    EXPECT_EQ(at("d6"), makePieceCode(Black, Pawn));

    // Points off the board are ignored.
    uint8_t before[64];
    std::memcpy(before, currentPosition.board, 64);
    onLeftButtonDown(5000, 5000);
    onRightButtonDown(5000, 5000);
    EXPECT_EQ(std::memcmp(before, currentPosition.board, 64), 0);
}

TEST_F(BoardSetup, DoneStartsAGameFromAValidPositionKeepingOnlyRightsWithKingAndRook) {
    play({"e2e4"});
    onKeyDown('S', false);
    press(IDC_SETUP_CLEAR);
    for (int id : {IDC_SETUP_WHITE_OO, IDC_SETUP_WHITE_OOO, IDC_SETUP_BLACK_OO, IDC_SETUP_BLACK_OOO})
        EXPECT_FALSE(panel().checks[id]) << "a cleared board has no castling rights";
    select(WhiteKing);
    click("e1");
    select(WhiteRook);
    click("h1");  // no rook on a1: no queen-side right
    select(BlackKing);
    click("e7");  // off its first row: it cannot castle
    select(BlackRook);
    click("h8");
    for (int id : {IDC_SETUP_WHITE_OO, IDC_SETUP_WHITE_OOO, IDC_SETUP_BLACK_OO}) panel().checks[id] = true;
    panel().checks[IDC_SETUP_WHITE_TO_MOVE] = false;
    panel().checks[IDC_SETUP_BLACK_TO_MOVE] = true;
    press(IDC_SETUP_DONE);

    EXPECT_EQ(fenOf(currentPosition), "7r/4k3/8/8/8/8/8/4K2R b K - 0 1");
    EXPECT_FALSE(mainWindowState.setupMode);
    EXPECT_FALSE(panelOpen());
    EXPECT_EQ(setupPanelControls, nullptr);
    EXPECT_EQ(currentGame.plyCount, 0);
    EXPECT_EQ(currentGame.startPosition.hash, currentPosition.hash);
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "Position Pasted.");
}

// Done with Black to move: Black's clock runs; a position set up mated ends
// the game at once, as a mate on the board does.
TEST_F(BoardSetup, DoneWithBlackToMoveRunsBlacksClockAndAMateEndsTheGame) {
    struct Case {
        const char* fen;  // what the board shows when Done is pressed
        GameResult result;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R b - - 0 1", Running, {}},
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", WhiteWins, {" Game Over |Check Mate!"}},
    };
    for (const Case& c : cases) {
        startFrom(StartFen);
        host.boxes.clear();
        guiClock.running = 1;
        onKeyDown('S', false);
        Position edited = positionFromFen(c.fen);
        std::memcpy(currentPosition.board, edited.board, 64);
        for (int id : {IDC_SETUP_WHITE_OO, IDC_SETUP_WHITE_OOO, IDC_SETUP_BLACK_OO, IDC_SETUP_BLACK_OOO})
            panel().checks[id] = false;
        panel().checks[IDC_SETUP_WHITE_TO_MOVE] = false;
        panel().checks[IDC_SETUP_BLACK_TO_MOVE] = true;
        press(IDC_SETUP_DONE);
        ASSERT_EQ(fenOf(currentPosition), fenOf(edited)) << c.fen;
        EXPECT_EQ(gameResult, c.result) << c.fen;
        EXPECT_EQ(host.boxes, c.boxes) << c.fen;
        if (c.result == Running) {
            EXPECT_EQ(clockButtonFace(IDC_BLACK_CLOCK).colors, ClockColors::ToMove) << c.fen;
            EXPECT_EQ(clockButtonFace(IDC_WHITE_CLOCK).colors, ClockColors::Waiting) << c.fen;
        }
    }
}

TEST_F(BoardSetup, DoneRefusesAnInvalidPositionAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void(BoardSetup&)> edit;
        const char* message;
    };
    const Case cases[] = {
        {"missing king",
         [](BoardSetup&) {
             GuiPoint p = centreOf(sq("e8"));
             onRightButtonDown(p.x, p.y);
         },
         "Missing king"},
        {"two white kings",
         [](BoardSetup& t) {
             t.select(WhiteKing);
             t.click("d4");
         },
         "Too many kings"},
        {"nine pawns",
         [](BoardSetup& t) {
             t.select(WhitePawn);
             t.click("a3");
         },
         "Too many pawns"},
        {"king in capture",
         [](BoardSetup& t) {
             // White to move with the black king on an open file of a white rook.
             t.press(IDC_SETUP_CLEAR);
             t.select(WhiteKing);
             t.click("e1");
             t.select(BlackKing);
             t.click("e8");
             t.select(WhiteRook);
             t.click("e4");
         },
         "King can be captured"},
    };
    for (const Case& c : cases) {
        startFrom(StartFen);
        play({"e2e4", "e7e5"});
        drainQueues();
        onKeyDown('S', false);
        c.edit(*this);
        uint8_t edited[64];
        std::memcpy(edited, currentPosition.board, 64);
        press(IDC_SETUP_DONE);
        EXPECT_NE(shownStatus().find(c.message), std::string::npos) << c.what << ": " << shownStatus();
        EXPECT_NE(shownStatus().find("Not a valid Position"), std::string::npos) << c.what;
        EXPECT_TRUE(panelOpen()) << c.what;
        EXPECT_TRUE(mainWindowState.setupMode) << c.what;
        EXPECT_EQ(std::memcmp(edited, currentPosition.board, 64), 0) << c.what << ": the board stays as edited";
        EXPECT_EQ(currentGame.plyCount, 2) << c.what << ": the game is kept";
        press(IDC_SETUP_CANCEL);
    }
}

TEST_F(BoardSetup, CancelRestoresTheGame) {
    play({"e2e4", "e7e5"});
    const uint64_t afterTwo = currentPosition.hash;
    onKeyDown('S', false);
    select(WhiteQueen);
    click("d5");
    press(IDC_SETUP_CANCEL);
    EXPECT_EQ(currentPosition.hash, afterTwo);
    EXPECT_EQ(currentPosition.board[sq("d5")], EmptySquare);
    EXPECT_FALSE(mainWindowState.setupMode);
    EXPECT_FALSE(panelOpen());
    EXPECT_EQ(currentGame.plyCount, 2);

    // Clear Board resets the ply: Cancel then goes back to the game's start.
    onKeyDown('S', false);
    press(IDC_SETUP_CLEAR);
    press(IDC_SETUP_CANCEL);
    EXPECT_EQ(currentPosition.hash, currentGame.startPosition.hash);
    EXPECT_EQ(currentGame.plyCount, 2);
}

// Escape (the dialog's cancel command), Cancel and Done are typed or pressed
// in the panel, which holds the focus as it closes: the keys go back to the
// main window, so that S opens set-up again without a click on the board.
TEST_F(BoardSetup, EveryWayOfClosingGivesTheKeysBackToTheMainWindow) {
    struct Case {
        const char* what;
        int id;
    };
    const Case cases[] = {{"Escape", DialogIdCancel}, {"Cancel", IDC_SETUP_CANCEL}, {"Done", IDC_SETUP_DONE}};
    for (const Case& c : cases) {
        onKeyDown('S', false);
        ASSERT_TRUE(panelOpen()) << c.what;
        press(c.id);
        EXPECT_FALSE(panelOpen()) << c.what;
        EXPECT_TRUE(host.keysReachMain) << c.what;
        onKeyDown('S', false);
        EXPECT_TRUE(panelOpen()) << c.what << ", then S";
        press(IDC_SETUP_CANCEL);
    }
}

TEST_F(BoardSetup, CancelKeepsTheCastlingRecordOfAChess960Game) {
    onMenuCommand(IDM_NEW_CHESS960);
    const CastlingInfo before = currentCastling;
    const uint64_t start = currentPosition.hash;
    onKeyDown('S', false);
    press(IDC_SETUP_START);
    EXPECT_EQ(fenOf(currentPosition).substr(0, 43), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    press(IDC_SETUP_CANCEL);
    EXPECT_EQ(currentPosition.hash, start);
    EXPECT_EQ(std::memcmp(before.rookSquare, currentCastling.rookSquare, sizeof before.rookSquare), 0);
    EXPECT_EQ(currentCastling.rookMask, before.rookMask);
}

TEST_F(BoardSetup, FlipRotatesThePiecesWithWhiteToMoveAndNoRights) {
    startFrom("r3k2r/pp6/8/8/8/8/6PP/R3K2R b KQkq - 3 20");
    Position before = currentPosition;
    onKeyDown('S', false);
    press(IDC_SETUP_FLIP);
    for (int s = 0; s < 64; s++) EXPECT_EQ(currentPosition.board[63 - s], before.board[s]) << s;
    EXPECT_EQ(currentPosition.sideToMove, White);
    EXPECT_EQ(currentPosition.castlingRights, 0);
    EXPECT_EQ(currentPosition.enPassant, NoSquare);
    EXPECT_EQ(currentPosition.ply, 0);
    EXPECT_EQ(currentPosition.halfMoveClock, 3);
    EXPECT_EQ(currentPosition.kingSquare[White], 63 - before.kingSquare[White]) << "the derived state is rebuilt";
}
