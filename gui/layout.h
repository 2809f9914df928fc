// Window layout: where the side panel, the set-up panel and the analysis
// window go, the board's square size and left edge, the default window size,
// and which square a point of the client area falls on.
#pragma once

#include <cstdint>

#include "gui/board_view.h"
#include "gui/gui_host.h"

struct BoardGeometry {
    int32_t left;
    int32_t squareSize;
    bool operator==(const BoardGeometry&) const = default;
};

BoardGeometry computeBoardGeometry(int32_t clientWidth, int32_t clientHeight, int32_t panelWidth, bool analysisOpen);

// Places the child windows and stores the board geometry in boardView.
void layoutWindow();
void sizeWindowToDefault();

// The square under the point, or -1 outside the board. The division
// truncates toward zero, so a point less than a square left of or above the
// board still counts as file or row 0.
int squareAtPoint(const BoardView& view, int32_t x, int32_t y);
// The pixel rectangle of a square, flip-aware.
GuiRect squareRect(const BoardView& view, int square);
