// The board as the main window shows it: geometry, orientation, the selected
// square, the last drawn position with its arrows, and the piece bitmap slots.
// Drawing goes through the host (gui/gui_host.h); this file owns what a
// drawing contains.
#pragma once

#include <cstdint>

#include "chess/position.h"
#include "chess/types.h"
#include "gui/gui_host.h"

constexpr int NoSquareSelected = 66;
constexpr int JustMovedMarker = 67;
constexpr int MaxArrows = 20;
constexpr int ArrowLabelSize = 16;
constexpr int PieceBitmapSlots = 32;

struct BoardView {
    uint8_t flipped = 0;
    int32_t left = 14;
    int32_t top = 14;
    int32_t squareSize = 64;
    int32_t selectedSquare = NoSquareSelected;
    Position lastDrawnPosition{};
    Move arrowMoves[MaxArrows]{};
    int32_t arrowCount = 0;
    char arrowLabels[MaxArrows][ArrowLabelSize]{};
};

extern BoardView boardView;

// Slot of a piece bitmap: set 0 on light squares (file + row even; a8 is
// light), set 1 on dark squares, plus the piece code. Slots 6, 14, 22, 30
// hold the square bitmaps; 7, 15, 23, 31 stay empty.
constexpr int pieceBitmapSlot(PieceCode code, bool darkSquare) { return (darkSquare ? 16 : 0) + code; }

// The resource name of a slot, or null for the four empty slots.
const char* bitmapResourceName(int slot);

constexpr GuiColor LightSquareColor = 0xC0C0C0;
constexpr GuiColor DarkSquareColor = 0x808080;
constexpr GuiColor LastMoveFrameColor = 0x000000;
constexpr GuiColor SelectionFrameColor = 0xFFFFFF;
constexpr GuiColor MarkFrameColor = 0x0000FF;

// Draws the whole board of the position; squares whose byte differs from the
// previous board get the last-move frame. With arrows, the book's moves (Book
// mode, engine off) or the stored arrows while the board is unchanged.
void drawBoard(const Position& position, const Position& previous, bool withArrows);
// drawBoard of currentPosition against itself, with arrows.
void redrawBoard();

enum class SquareDrawMode : int { Frame = 0, Bitmap = 1, Fill = 5 };
// Fill: the colour; Bitmap: the bitmap of currentPosition's piece on the
// square; Frame: a frame in the colour (twice, inset by one, for width 2).
void drawSquare(int square, SquareDrawMode mode, GuiColor color, int frameWidth);
// A one-pixel red frame around the square.
void markSquare(int square);
void setBoardFlipped(bool flipped);

// ---- arrows ----

// Colours of the arrows by line index mod 8.
extern const GuiColor arrowColors[8];

// Everything an arrow draws, in pixels.
struct ArrowShape {
    GuiPoint lineFrom, lineTo;
    GuiPoint head[3];
    GuiRect labelRect;
    uint32_t labelAlign;
};
ArrowShape arrowShape(const BoardView& view, Move move);

// Only while the DisplayArrows flag is set or the panel is in Book mode.
void drawArrow(Move move, GuiColor color, const char* label);
// Erases the stored arrows, draws these (at most 20) from the last to the
// first, and stores them.
void drawArrows(const Move moves[], int count);
void clearArrows();
