// The board as the main window shows it: geometry, orientation, the selected
// square, the last drawn position with its arrows, and the piece bitmap slots.
// Drawing goes through the host (gui/gui_host.h); this file owns what a
// drawing contains.
#pragma once

#include <cstdint>

#include "chess/position.h"
#include "chess/types.h"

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
