// The main window's life: the engine start before the window, the set-up
// after it, paint, size, the timer tick, mouse and destruction.
#include "gui/main_window.h"

#include <thread>

#include "chess/make_move.h"
#include "engine/engine_threads.h"
#include "engine/game_end.h"
#include "engine/new_game.h"
#include "common/run_mode.h"
#include "engine/settings.h"
#include "gui/board_setup.h"
#include "gui/board_view.h"
#include "gui/choice_menu.h"
#include "gui/engine_duty.h"
#include "gui/engine_results.h"
#include "gui/game_clock.h"
#include "gui/analysis_window.h"
#include "gui/layout.h"
#include "gui/mouse_entry.h"
#include "gui/resource_ids.h"
#include "gui/search_switch_menu.h"
#include "gui/status_hold.h"
#include "platform/platform.h"
#include "search/engine_state.h"

// The window state shared by layout, painting, the mouse and the keys: client size, panel size and
// the set-up and analysis flags.
MainWindowState mainWindowState;

namespace {

// Null until setGuiHost is called; each use checks it directly or through interfaceVisible.
GuiHost* host = nullptr;

// Copies the settings into the menu check marks. Engine Black is always checked, which matches the
// engineSide set before this runs.
void setInitialChecks(GuiHost& h) {
    h.checkMenuItem(IDM_EVAL_WHITE_POV, getBoolSetting(guiSettings, "EvalWhitePOV"));
    h.checkMenuItem(IDM_DISPLAY_INFO, guiSettings.DisplayInfo.load());
    h.checkMenuItem(IDM_DISPLAY_ARROWS, guiSettings.DisplayArrows.load());
    h.checkMenuItem(IDM_PONDER, getBoolSetting(guiSettings, "Ponder"));
    h.checkMenuItem(IDM_HIGHLIGHT_LAST_MOVE, getBoolSetting(guiSettings, "ShowLastMove"));
    h.checkMenuItem(IDM_AUTO_FLIP, guiSettings.AutoFlip.load());
    h.checkMenuItem(IDM_ENGINE_BLACK, true);
}

// Fills the bands around the board: left and right strips as tall as the board, and full-width
// strips above and below it. The squares themselves are left for drawBoard.
void paintBands(GuiHost& h) {
    const MainWindowState& w = mainWindowState;
    const BoardView& v = boardView;
    int32_t boardRight = v.left + 8 * v.squareSize, boardBottom = v.top + 8 * v.squareSize;
    h.beginDraw();
    h.fillRect({0, v.top, v.left, boardBottom}, BandColor);
    h.fillRect({boardRight, v.top, w.clientWidth, boardBottom}, BandColor);
    h.fillRect({0, 0, w.clientWidth, BoardTop}, BandColor);
    h.fillRect({0, boardBottom, w.clientWidth, w.clientHeight}, BandColor);
    h.endDraw();
}

}  // namespace

uint64_t GuiHost::timeMs() { return uint64_t(platform::monotonicMs()); }

void setGuiHost(GuiHost* newHost) { host = newHost; }
GuiHost* guiHost() { return host; }

// Drawing and message boxes need both a host and the graphical run mode.
bool interfaceVisible() { return host != nullptr && runMode == Gui; }

// While the set-up panel is open it covers the side panel, so status text goes to the set-up panel
// instead.
GuiWindow statusWindow() { return mainWindowState.setupOpen ? GuiWindow::SetupPanel : GuiWindow::Panel; }

void showGameOver(const char* message) {
    if (interfaceVisible()) host->messageBox(message, " Game Over ", GuiBoxOk);
}

// The settings must be active before HashMB and Threads are read for the engine start.
void startGuiEngine() {
    activateSettings(guiSettings);
    initEngine(engine, getIntSetting(guiSettings, "HashMB"), getIntSetting(guiSettings, "Threads"));
}

// The panel sizes are stored before sizeWindowToDefault, which reads them. The menus are built
// before setInitialChecks marks their items, and engineSide is set before both the checks and the
// new game.
void onMainWindowCreated(int panelWidth, int panelHeightPlus16) {
    MainWindowState& w = mainWindowState;
    w.panelExists = true;
    w.panelWidth = panelWidth;
    w.panelHeightPlus16 = panelHeightPlus16;
    if (host) host->startTimer(GUI_TIMER_ID, GUI_TIMER_MS);
    sizeWindowToDefault();
    buildSearchSwitchItems();
    buildChoiceMenus(std::thread::hardware_concurrency());
    // A new user's first move is answered: the engine takes Black, which is
    // also the side the Computer menu marks.
    engineSide = EngineBlack;
    if (host) setInitialChecks(*host);
    newGame(1, nullptr);
    if (host) host->focusMainWindow();
    if (guiSettings.DisplayInfo.load()) openAnalysisWindow(true);
}

void onMainWindowDestroyed() {
    saveSettings(wbSettings, WbSettingsFile);
    saveSettings(guiSettings, GuiSettingsFile);
}

void onMessageLoopEnded() {
    stopThreads(engine, 0);
}

// The size is stored first because layoutWindow reads it from mainWindowState.
void onWindowSize(int width, int height) {
    mainWindowState.clientWidth = width;
    mainWindowState.clientHeight = height;
    layoutWindow();
}

// Nothing is drawn without a visible interface; the bands are painted first, then the board.
void onPaint() {
    if (!interfaceVisible()) return;
    paintBands(*host);
    drawBoard(currentPosition, currentPosition, true);
}

void onLeftButtonDown(int x, int y) {
    GameAction action;
    if (mainWindowState.setupMode)
        setupLeftButtonDown(x, y);
    else
        boardPress(x, y);
}

void onLeftButtonUp(int x, int y) {
    // This acts only outside set-up and only when a square is selected. The release point is
    // treated as a second press, so dragging from one square to another ends like two clicks; the
    // engine is then checked in case it now has to move.
    if (mainWindowState.setupMode || boardView.selectedSquare >= NoSquareSelected) return;
    boardPress(x, y);
    keepEngineToGame();
}

// Outside board set-up the mouse moves and the right button do nothing.
void onMouseMove(int x, int y, bool leftHeld, bool rightHeld) {
    if (mainWindowState.setupMode) setupMouseMove(x, y, leftHeld, rightHeld);
}
void onRightButtonDown(int x, int y) {
    GameAction action;
    if (mainWindowState.setupMode) setupRightButtonDown(x, y);
}

// Each tick takes in the engine's results, updates the clocks only while the game is still
// running, then checks whether the engine has to move.
void onTimer() {
    pollEngineResults();
    if (gameResult == Running) updateClocks(true);
    keepEngineToGame();
}
