// Board set-up. While the board is edited only its bytes change: the derived
// state is rebuilt when the position is accepted (through the FEN reader,
// which also validates it) or rotated.
#include "gui/board_setup.h"

#include <algorithm>
#include <string>

#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "engine/new_game.h"
#include "gui/board_view.h"
#include "gui/clipboard.h"
#include "gui/engine_results.h"
#include "gui/gui_host.h"
#include "gui/layout.h"
#include "gui/main_window.h"
#include "gui/mouse_entry.h"
#include "gui/move_list.h"
#include "gui/resource_ids.h"
#include "gui/side_panel.h"
#include "search/engine_state.h"

DialogControls* setupPanelControls = nullptr;

namespace {

BoardSetupPanel boardSetupPanel;

constexpr int CastlingBoxes[4] = {IDC_SETUP_WHITE_OO, IDC_SETUP_WHITE_OOO, IDC_SETUP_BLACK_OO, IDC_SETUP_BLACK_OOO};
constexpr uint8_t CastlingRightBits = 0x0F;

// The first checked palette button; 0 when none is.
int checkedPaletteIndex(DialogControls& panel) {
    for (int i = 0; i < 12; i++)
        if (panel.checked(IDC_SETUP_PALETTE_FIRST + i)) return i;
    return 0;
}

void selectPaletteIndex(DialogControls& panel, int index) {
    for (int i = 0; i < 12; i++) panel.setChecked(IDC_SETUP_PALETTE_FIRST + i, i == index);
}

void focusMain() {
    if (GuiHost* host = guiHost()) host->focusMainWindow();
}

// Ends set-up and closes the panel; the callers decide what the board shows.
// The panel may hold the keyboard focus as it goes (Escape, Done and Cancel
// are typed or pressed there), and a closed window leaves the keys nowhere:
// the main window takes them back, so that S and the other keys work at once.
void leaveSetup() {
    mainWindowState.setupMode = false;
    mainWindowState.setupOpen = false;
    setupPanelControls = nullptr;
    if (GuiHost* host = guiHost()) {
        host->closeChildDialog(GuiWindow::SetupPanel);
        host->focusMainWindow();
    }
}

// The accepted position starts a new game, as a pasted position does.
// The square under a point of the board, as file and row; false outside it.
bool boardSquareAt(int x, int y, int& file, int& row) {
    int square = squareAtPoint(boardView, x, y);
    if (square < 0) return false;
    file = square & 7;
    row = square >> 3;
    return true;
}

void emptySquareAt(int x, int y) {
    int file, row;
    if (!boardSquareAt(x, y, file, row)) return;
    currentPosition.board[file + 8 * row] = EmptySquare;
    redrawBoard();
}

}  // namespace

void BoardSetupPanel::onInit(DialogControls& dialog) {
    selectPaletteIndex(dialog, 5);
    dialog.setChecked(IDC_SETUP_WHITE_TO_MOVE, currentPosition.sideToMove == White);
    dialog.setChecked(IDC_SETUP_BLACK_TO_MOVE, currentPosition.sideToMove == Black);
    showCastlingBoxes(dialog);
}

bool BoardSetupPanel::onCommand(DialogControls& dialog, int id, int) {
    switch (id) {
    case IDC_SETUP_DONE: accept(dialog); return true;
    case IDC_SETUP_CLEAR:
        clearPosition(currentPosition);
        showEmptiedBoard(dialog);
        return true;
    case IDC_SETUP_START:
        parseFen(currentPosition, NewGameFen, currentCastling);
        showEmptiedBoard(dialog);
        return true;
    case IDC_SETUP_CANCEL:
    case DialogIdCancel: cancel(); return true;
    case IDC_SETUP_FLIP: flipBoard(); return true;
    }
    return false;
}

void BoardSetupPanel::accept(DialogControls& dialog) {
    uint8_t rights = currentPosition.castlingRights & uint8_t(~CastlingRightBits);
    for (int i = 0; i < 4; i++)
        if (dialog.checked(CastlingBoxes[i])) rights |= uint8_t(1 << i);
    currentPosition.castlingRights = rights;
    currentPosition.sideToMove = dialog.checked(IDC_SETUP_BLACK_TO_MOVE) ? Black : White;
    // A refused position leaves the board as edited (the reader shows why).
    if (!parseFen(currentPosition, fenOf(currentPosition), currentCastling)) return;
    showPastedPosition(currentPosition);
    leaveSetup();
    syncMoveList(false);
}

void BoardSetupPanel::cancel() {
    leaveSetup();
    // Start Board may have rewritten the castling record of a Chess960 game.
    currentCastling = castlingAtEntry;
    replayRecordToPly(currentGame, currentPosition, currentPosition.ply);
    redrawBoard();
}

void BoardSetupPanel::showEmptiedBoard(DialogControls& dialog) {
    currentPosition.castlingRights &= uint8_t(~CastlingRightBits);
    showCastlingBoxes(dialog);
    redrawBoard();
    focusMain();
}

void BoardSetupPanel::flipBoard() {
    Position rotated = currentPosition;
    for (int s = 0; s < 64; s++) rotated.board[63 - s] = currentPosition.board[s];
    rotated.sideToMove = White;
    rotated.castlingRights = 0;
    rotated.enPassant = NoSquare;
    rotated.ply = 0;
    recomputeState(rotated);
    currentPosition = rotated;
    redrawBoard();
}

void toggleSetupMode() {
    MainWindowState& w = mainWindowState;
    w.setupMode = !w.setupMode;
    if (!w.setupMode) return;
    engine.stop.store(StopAbort);
    redrawBoard();
    // Turned on again while the panel is still open: the panel stays as it is.
    if (setupPanelControls) return;
    boardSetupPanel.castlingAtEntry = currentCastling;
    GuiHost* host = guiHost();
    setupPanelControls =
        host ? host->openChildDialog(GuiWindow::SetupPanel, RES_DIALOG_BOARDSET, boardSetupPanel) : nullptr;
    w.setupOpen = setupPanelControls != nullptr;
    // It opens below the side panel and the analysis strip, which would hide it.
    if (w.setupOpen) host->raiseWindow(GuiWindow::SetupPanel);
    layoutWindow();
    if (interfaceVisible()) host->setControlText(GuiWindow::SetupPanel, IDC_STATUS_TEXT, SetupModeHelp);
}

void closeSetupPanel() { leaveSetup(); }

void placeSetupPiece(int file, int row, bool force) {
    int index = setupPanelControls ? checkedPaletteIndex(*setupPanelControls) : 0;
    PieceCode code = setupPalette[index];
    if (!force && pieceTypeOf(code) != Pawn) return;
    currentPosition.board[file + 8 * row] = code;
    redrawBoard();
}

void showCastlingBoxes(DialogControls& panel) {
    for (int i = 0; i < 4; i++) panel.setChecked(CastlingBoxes[i], (currentPosition.castlingRights >> i) & 1);
}

void setupLeftButtonDown(int x, int y) {
    focusMain();
    if (engineThinksOnItsMove()) return;
    int file, row;
    if (boardSquareAt(x, y, file, row)) placeSetupPiece(file, row, true);
}

void setupMouseMove(int x, int y, bool leftHeld, bool rightHeld) {
    int file, row;
    if (leftHeld) {
        if (boardSquareAt(x, y, file, row)) placeSetupPiece(file, row, false);
    } else if (rightHeld) {
        emptySquareAt(x, y);
    }
}

void setupRightButtonDown(int x, int y) { emptySquareAt(x, y); }

bool setupTakesKey(int key) {
    return mainWindowState.setupMode && (key == 'A' || key == 'D' || key == 'W' || key == 'S');
}

void setupKeyDown(int key) {
    if (!setupPanelControls) return;
    int j = checkedPaletteIndex(*setupPanelControls);
    bool black = colorOf(setupPalette[j]) == Black;
    switch (key) {
    case 'A': j = black ? j - 6 : j; break;
    case 'D': j = black ? j : j + 6; break;
    case 'W': j = std::max(j - 1, 0); break;
    case 'S': j = std::min(j + 1, 11); break;
    default: return;
    }
    selectPaletteIndex(*setupPanelControls, j);
}
