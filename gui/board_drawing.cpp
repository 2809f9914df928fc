// What a drawing of the board contains: the squares with their fills or
// bitmaps, the last-move and selection frames, and single squares redrawn.
#include <cstring>

#include "book/book_probe.h"
#include "chess/make_move.h"
#include "search/engine_state.h"
#include "engine/settings.h"
#include "gui/board_view.h"
#include "gui/layout.h"
#include "gui/main_window.h"
#include "gui/panel_mode.h"
#include "gui/resource_ids.h"

namespace {

// The sum of file and row decides the colour: an odd sum is dark, so file 0 row 0 is light.
bool isDark(int file, int row) { return (file + row) % 2 != 0; }

GuiRect inset(GuiRect r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// Only the board arrays are compared, so other position state does not matter.
bool sameBoard(const Position& a, const Position& b) { return std::memcmp(a.board, b.board, sizeof a.board) == 0; }

void drawBookArrows() {
    clearArrows();
    if (!openingBook) return;
    Move moves[MaxArrows];
    int16_t values[MaxArrows];
    // With no book, the arrows stay cleared. The count is clamped again before drawing.
    int count = probeBook(*openingBook, currentPosition, moves, values, MaxArrows);
    drawArrows(moves, count < MaxArrows ? count : MaxArrows);
}

// Arrows are drawn from last to first, so arrow 0 ends up on top.
void redrawStoredArrows() {
    for (int k = boardView.arrowCount - 1; k >= 0; k--)
        drawArrow(boardView.arrowMoves[k], arrowColors[k % 8], boardView.arrowLabels[k]);
}

}  // namespace

void drawBoard(const Position& position, const Position& previous, bool withArrows) {
    if (!interfaceVisible()) return;
    GuiHost& host = *guiHost();
    BoardView& view = boardView;
    bool framesShown = getBoolSetting(guiSettings, "ShowLastMove");
    host.beginDraw();
    for (int i = 0; i < 8; i++) {
        for (int j = 0; j < 8; j++) {
            int s = i + 8 * j;
            PieceCode code = position.board[s];
            // Codes of 16 and above are skipped and leave that square as it was.
            if (code >= 16) continue;
            GuiRect rect = squareRect(view, s);
            if (code == EmptySquare)
                host.fillRect(rect, isDark(i, j) ? DarkSquareColor : LightSquareColor);
            else
                host.drawBitmap(pieceBitmapSlot(code, isDark(i, j)), rect);
            // With ShowLastMove set, every square whose code differs from the previous position
            // gets a double frame.
            if (previous.board[s] != code && framesShown) {
                host.frameRect(rect, LastMoveFrameColor);
                host.frameRect(inset(rect, 1), LastMoveFrameColor);
            }
            if (s == view.selectedSquare) host.frameRect(rect, SelectionFrameColor);
        }
    }
    host.endDraw();
    if (withArrows) {
        // The book panel with no engine side draws book arrows. If the board has changed since the
        // last drawing, the stored arrows are forgotten; otherwise they are redrawn.
        if (panelMode.load() == PanelBook && engineSide == EngineNone)
            drawBookArrows();
        else if (!sameBoard(position, view.lastDrawnPosition))
            view.arrowCount = 0;
        else
            redrawStoredArrows();
    }
    // This is stored after the comparison, so the next call compares against this drawing.
    view.lastDrawnPosition = position;
}

void redrawBoard() { drawBoard(currentPosition, currentPosition, true); }

void drawSquare(int square, SquareDrawMode mode, GuiColor color, int frameWidth) {
    if (!interfaceVisible() || square < 0 || square >= 64) return;
    GuiHost& host = *guiHost();
    GuiRect rect = squareRect(boardView, square);
    host.beginDraw();
    if (mode == SquareDrawMode::Fill) {
        host.fillRect(rect, color);
    } else if (mode != SquareDrawMode::Frame) {
        PieceCode code = currentPosition.board[square];
        if (code < 16) host.drawBitmap(pieceBitmapSlot(code, isDark(square % 8, square / 8)), rect);
    } else {
        host.frameRect(rect, color);
        if (frameWidth == 2) host.frameRect(inset(rect, 1), color);
    }
    host.endDraw();
}

void markSquare(int square) { drawSquare(square, SquareDrawMode::Frame, MarkFrameColor, 1); }

void setBoardFlipped(bool flipped) {
    // Nothing happens if the board is already flipped that way; otherwise the menu check is
    // updated and the board is redrawn with its arrows.
    if (boardView.flipped == uint8_t(flipped)) return;
    boardView.flipped = flipped;
    if (GuiHost* host = guiHost()) host->checkMenuItem(IDM_FLIP_BOARD, flipped);
    redrawBoard();
}
