// The side panel's buttons, mode and per-move refresh.
#include "gui/side_panel.h"

#include <cstdio>
#include <cstring>
#include <span>

#include "book/opening_book.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "engine/engine_threads.h"
#include "engine/new_game.h"
#include "common/run_mode.h"
#include "engine/settings.h"
#include "gui/board_setup.h"
#include "gui/board_view.h"
#include "gui/engine_duty.h"
#include "gui/engine_results.h"
#include "gui/game_clock.h"
#include "gui/analysis_window.h"
#include "gui/developer_displays.h"
#include "gui/main_window.h"
#include "gui/move_list.h"
#include "gui/resource_ids.h"
#include "gui/status_hold.h"
#include "search/search_output.h"
#include "search/search_switches.h"
#include "search/transposition_table.h"
#include "tablebase/tablebase_registry.h"

// Read and written through load and store; the panel starts in Play.
std::atomic<PanelMode> panelMode{PanelPlay};
// The engine's side before Book or Analyze was entered; toggleMode restores it on leaving.
EngineSide savedEngineSide = EngineNone;

namespace {

constexpr int StatusLineSize = 256;

void setPanelText(int id, const char* text) {
    // Text writes are skipped while the interface is hidden, so callers need not check.
    if (interfaceVisible()) guiHost()->setControlText(GuiWindow::Panel, id, text);
}

void focusMain() {
    if (interfaceVisible()) guiHost()->focusMainWindow();
}

Color sideToMove() { return Color(currentPosition.sideToMove); }

void startAnalysis() { startSearch(engine, currentPosition, SearchMode::Analyze); }

// The Book and Analyze buttons: the first press enters the mode, the second
// returns to Play with the engine's side from before.
void toggleMode(PanelMode mode) {
    if (panelMode.load() != mode) {
        setPanelMode(mode);
    } else {
        // The side is restored after setPanelMode(PanelPlay) has aborted the mode's search.
        setPanelMode(PanelPlay);
        engineSide = savedEngineSide;
        updatePlayerNames();
    }
    focusMain();
}

bool engineBusy(bool& thinking, bool& pondering) {
    // The result and both flags are read under engine.mutex, so all three describe the same moment
    // of engine.current.
    std::lock_guard<std::mutex> lock(engine.mutex);
    thinking = engine.current.pending && engine.current.mode == SearchMode::Think;
    pondering = engine.current.pending && engine.current.mode == SearchMode::Ponder;
    return engine.current.pending != 0;
}

void moveNow() {
    setPanelMode(PanelPlay);
    // The record is cut to the shown ply, so later moves are dropped, and the game runs again.
    currentGame.plyCount = currentPosition.ply;
    gameResult = Running;
    invalidateClockButtons();
    bool thinking = false, pondering = false;
    // Any pending search other than pondering is stopped with StopAndReport. Only a Think search
    // first hands the engine the side to move.
    if (engineBusy(thinking, pondering) && !pondering) {
        if (thinking) {
            engineSide = EngineSide(sideToMove());
            updatePlayerNames();
        }
        stopSearch(engine, StopAndReport);
        redrawBoard();
        focusMain();
        return;
    }
    // The engine takes the side to move so that startEngineMoveIfDue below finds its move due.
    engineSide = EngineSide(sideToMove());
    // A search that has just ended may have left its move waiting for the
    // timer, or may still be handing it over: that move is played first, as
    // the timer would play it, and its position is not searched a second time.
    if (pondering)
        stopSearch(engine, StopAbort);
    else
        waitUntilReported(engine);
    pollEngineResults();
    updatePlayerNames();
    startEngineMoveIfDue();
    focusMain();
}

void appendStatusLine(std::string& text, const char* format, int value) {
    char line[StatusLineSize];
    // The text is formatted with one int; anything beyond StatusLineSize - 1 characters is cut.
    std::snprintf(line, sizeof line, format, value);
    text += line;
}

// A data file that is there but could not be read whole, under its count.
void appendProblemLine(std::string& text, const std::string& problem) {
    if (!problem.empty()) text += problem + "\n";
}

}  // namespace

bool searchInfoShown() {
    // Search info shows only in the graphical mode: always while analysing, otherwise as
    // DisplayInfo says.
    return runMode == Gui && (panelMode.load() == PanelAnalyze || guiSettings.DisplayInfo.load());
}

bool modeButtonPressed(int id) {
    return (id == IDC_ANALYZE_MODE && panelMode.load() == PanelAnalyze) ||
           (id == IDC_BOOK_MODE && panelMode.load() == PanelBook);
}

void setPanelMode(int mode) {
    // The side is saved before the next lines clear it.
    if (mode == PanelBook || mode == PanelAnalyze) savedEngineSide = engineSide;
    // Any nonzero mode sets the engine side to EngineNone; 0 becomes PanelPlay and leaves the side
    // untouched.
    if (mode != 0) {
        engineSide = EngineNone;
        updatePlayerNames();
    } else {
        mode = PanelPlay;
    }
    PanelMode old = panelMode.load();
    // Play to Play returns early: nothing is invalidated or aborted.
    if (old == PanelPlay && mode == PanelPlay) return;
    panelMode.store(PanelMode(mode));
    if (interfaceVisible()) {
        guiHost()->invalidateControl(GuiWindow::Panel, IDC_ANALYZE_MODE);
        guiHost()->invalidateControl(GuiWindow::Panel, IDC_BOOK_MODE);
    }
    // Analyze opens the analysis window and searches the current position; every other mode aborts
    // any running search.
    if (mode == PanelAnalyze) {
        openAnalysisWindow(true);
        startAnalysis();
    } else {
        stopSearch(engine, StopAbort);
    }
    // Arrows are cleared on entering or leaving Book mode.
    if (mode == PanelBook || old == PanelBook) {
        clearArrows();
        redrawBoard();
    }
}

void onPanelCommand(int id) {
    GameAction action;
    int ply = currentPosition.ply;
    switch (id) {
    case IDC_GO_END: goToPly(10000, true); break;
    case IDC_GO_START: goToPly(0, true); break;
    case IDC_GO_BACK: goToPly(ply - 1, true); break;
    case IDC_GO_FORWARD: goToPly(ply + 1, true); break;
    // Goes back one ply when the engine is to move, else two, so the user's last move goes
    // together with the engine's reply: ply 20 with the user to move goes to 18.
    case IDC_RETRACT: goToPly(engineSide == EngineSide(sideToMove()) ? ply - 1 : ply - 2, true); break;
    case IDC_MOVE_NOW: moveNow(); break;
    case IDC_BOOK_MODE: toggleMode(PanelBook); break;
    case IDC_ANALYZE_MODE: toggleMode(PanelAnalyze); break;
    default: break;
    }
}

// Any notification of the list box (a line picked) shows the position after the line.
void onMoveListPicked(int selectedLine) {
    GameAction action;
    int ply = 2 * selectedLine + 2 - (currentGame.startPosition.sideToMove == Black ? 1 : 0);
    goToPly(ply, false);
}

void goToPly(int ply, bool focus) {
    // The replay works on a copy, so currentPosition changes only when the target differs.
    Position target = currentPosition;
    replayRecordToPly(currentGame, target, ply);
    // A step that leaves the board where it is leaves its search alone.
    if (target.ply != currentPosition.ply || positionKeyOf(target) != positionKeyOf(currentPosition)) {
        // The search is aborted, its figures cleared and the clock charged before currentPosition
        // is replaced, so the charge falls on the position being left.
        engine.stop.store(StopAbort);
        clearSearchFigures();
        chargeClockBeforeLeavingPosition();
        currentPosition = target;
        redrawBoard();
        // Analysis restarts on the new position.
        if (panelMode.load() == PanelAnalyze) startAnalysis();
    }
    // Move info is refreshed even when the position stayed the same.
    updateMoveInfo(currentPosition, focus);
    if (focus) focusMain();
}

MaterialTexts materialTexts(const Position& position) {
    // Kings are not counted.
    static constexpr PieceType Types[] = {Pawn, Knight, Bishop, Rook, Queen};
    static constexpr char Letters[] = {'p', 'N', 'B', 'R', 'Q'};
    std::string texts[2];
    for (int i = 0; i < 5; i++) {
        int white = popCount(position.piecesOf(White, Types[i]));
        int black = popCount(position.piecesOf(Black, Types[i]));
        // Equal counts add nothing; the side with more gets the difference: 3 white pawns against
        // 1 adds "2p, " to White's text.
        if (white == black) continue;
        std::string& text = texts[white > black ? White : Black];
        text += std::to_string(white > black ? white - black : black - white) + Letters[i] + ", ";
    }
    for (std::string& text : texts)
        if (text.size() >= 2) text.resize(text.size() - 2);
    return {texts[White], texts[Black]};
}

void updateMoveInfo(const Position& position, bool syncList) {
    if (runMode != Gui) return;
    // The selected square is redrawn plain and the selection cleared on every refresh.
    drawSquare(boardView.selectedSquare, SquareDrawMode::Bitmap, 0, 0);
    boardView.selectedSquare = NoSquareSelected;
    char moveNumber[64];
    // Plies 0 and 1 give move 1, and ply 2 gives move 2.
    std::snprintf(moveNumber, sizeof moveNumber, "Move # %d%s", position.ply / 2 + 1,
                  currentPosition.checkers ? "  CHECK!" : "");
    setPanelText(IDC_MOVE_NUMBER, moveNumber);
    MaterialTexts material = materialTexts(position);
    setPanelText(IDC_WHITE_MATERIAL, material.white.c_str());
    setPanelText(IDC_BLACK_MATERIAL, material.black.c_str());
    updateClocks(false);
    if (syncList) syncMoveList(true);
    // The evaluation takes precedence; the TT entry shows only when the evaluation display is off.
    if (searchSwitches.autoDisplayEval)
        showEvaluation(currentPosition);
    else if (searchSwitches.autoDisplayTTEntry)
        describeTTEntry(engine.tt, currentPosition);
}

void updatePlayerNames() {
    std::string player = getPlayerName(guiSettings);
    // EngineBoth puts the engine's name on both sides.
    bool engineWhite = engineSide == EngineWhite || engineSide == EngineBoth;
    bool engineBlack = engineSide == EngineBlack || engineSide == EngineBoth;
    setPanelText(IDC_WHITE_NAME, engineWhite ? EngineDisplayName : player.c_str());
    setPanelText(IDC_BLACK_NAME, engineBlack ? EngineDisplayName : player.c_str());
    // With AutoFlip the board is flipped only when the engine plays White.
    if (guiSettings.AutoFlip.load()) setBoardFlipped(engineSide == EngineWhite);
    if (GuiHost* host = guiHost()) {
        host->checkMenuItem(IDM_ENGINE_WHITE, engineSide == EngineWhite);
        host->checkMenuItem(IDM_ENGINE_BLACK, engineSide == EngineBlack);
        host->checkMenuItem(IDM_TWO_PLAYER, engineSide == EngineNone);
        host->checkMenuItem(IDM_ENGINE_SELFPLAY, engineSide == EngineBoth);
    }
}

std::string greetingText() {
    std::string text = std::string(GreetingText) + "\n\n";
    // Each line reflects the engine's state at the time of the call; a problem line follows its
    // count only when it is not empty.
    appendStatusLine(text, "Threads : %d\n", engine.threadCount);
    // Shifting by 20 turns bytes into whole MB: 67108864 gives 64.
    appendStatusLine(text, "Hash : %d MB\n", int(engine.tt.sizeBytes >> 20));
    appendProblemLine(text, engine.hashSizeProblem);
    // Without a book the count shows 0 and no problem line is added.
    appendStatusLine(text, "Opening : %d positions\n", openingBook ? openingBook->positionCount : 0);
    if (openingBook) appendProblemLine(text, openingBook->loadProblem);
    appendStatusLine(text, "Neural Nets : %d loaded\n", engine.netsLoaded);
    if (engine.devNetsLoaded > 0) appendStatusLine(text, "(Dev Nets : %d)\n", engine.devNetsLoaded);
    appendProblemLine(text, engine.netsFileProblem);
    appendStatusLine(text, "Bitbases : %d loaded\n", engine.bitbasesLoaded);
    appendProblemLine(text, engine.bitbasesFileProblem);
    if (tablebaseMaxPieces > 0) appendStatusLine(text, "TableBases : %d-man\n", tablebaseMaxPieces);
    return text;
}

void resetGameInfo(uint8_t redraw) {
    boardView.selectedSquare = NoSquareSelected;
    restartGameClock();
    forgetAnalysis();
    forgetPendingStatus();
    updatePlayerNames();
    // An open board setup is closed before the optional redraw.
    if (mainWindowState.setupMode) closeSetupPanel();
    // With redraw 0 only the state is reset; the list, board and greeting stay as they were.
    if (!redraw) return;
    fillMoveList(currentGame);
    updateMoveInfo(currentPosition, true);
    clearArrows();
    redrawBoard();
    postStatusMessage(greetingText());
}

void setGameResult(GameResult result) {
    // The result is stored before the search is aborted.
    gameResult = result;
    invalidateClockButtons();
    stopSearch(engine, StopAbort);
}

void startEngineMoveIfDue() {
    Color stm = sideToMove();
    // Nothing starts unless the engine is to move; stm is read before this check and used for the
    // engine clock.
    if (!engineIsToMove()) return;
    startGameClockIfStopped();
    settleTimeRunWithoutFlagFall();
    searchLimits.searchMoveCount = 0;
    setEngineClock(stm);
    startSearch(engine, currentPosition, SearchMode::Think);
}
