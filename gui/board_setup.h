// Board set-up: the BOARDSET panel over the side panel with the palette of
// the twelve pieces, the side to move and the castling rights; the mouse and
// the keys A, D, W, S edit the board while set-up mode is on, and the edited
// position becomes a new game when it is accepted.
#pragma once

#include "chess/position.h"
#include "gui/dialog_host.h"

// The piece codes of the palette's radio buttons 130..141: white king, queen,
// rook, bishop, knight, pawn, then the same in black.
constexpr PieceCode setupPalette[12] = {5, 4, 3, 2, 1, 0, 13, 12, 11, 10, 9, 8};

constexpr const char* SetupModeHelp =
    "Board Setup Mode\n\n\nLeft Click : add piece\nRight Click: remove piece\n\nw a s d : piece shortcuts";

// The open panel's controls, null while it is closed.
extern DialogControls* setupPanelControls;

class BoardSetupPanel final : public DialogLogic {
public:
    void onInit(DialogControls& dialog) override;
    bool onCommand(DialogControls& dialog, int id, int notification) override;
    // The castling record as the game had it, for Cancel.
    CastlingInfo castlingAtEntry{};

private:
    void accept(DialogControls& dialog);
    void cancel();
    void showEmptiedBoard(DialogControls& dialog);
    void flipBoard();
};

// Menu "Set&up Board" and key S: turns set-up mode on (opening the panel) or off
// (leaving the panel open until Done, Cancel or a new game).
void toggleSetupMode();
// A new game ends set-up: the panel closes and the mode is off.
void closeSetupPanel();
void placeSetupPiece(int file, int row, bool force);
void showCastlingBoxes(DialogControls& panel);

// Input while set-up mode is on.
void setupLeftButtonDown(int x, int y);
void setupMouseMove(int x, int y, bool leftHeld, bool rightHeld);
void setupRightButtonDown(int x, int y);
void setupKeyDown(int key);
