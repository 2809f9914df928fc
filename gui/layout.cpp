// Window layout arithmetic and square hit-testing.
#include "gui/layout.h"

#include <algorithm>

#include "gui/main_window.h"

namespace {

// Height of the analysis strip along the bottom of the client area. The board reserves this height
// when the strip is open, and the strip is placed with it.
constexpr int32_t AnalysisHeight = 125;
// The side panel is cut short by this much while the analysis strip is open, so that it ends above
// the strip.
constexpr int32_t PanelShortening = 124;

}  // namespace

// Example: client width 800 and panel width 200 give 569 pixels of width; if the height allows
// more, the square size is (569+4)/8 = 71 and the left edge is (800-568-200+3)/2 = 17. The +4 lets
// a board up to four pixels short still round up a size.
BoardGeometry computeBoardGeometry(int32_t clientWidth, int32_t clientHeight, int32_t panelWidth, bool analysisOpen) {
    int32_t availableWidth = clientWidth - panelWidth - 31;
    int32_t availableHeight = clientHeight - (2 * BoardTop + (analysisOpen ? AnalysisHeight : 8));
    int32_t squareSize = (std::min(availableWidth, availableHeight) + 4) / 8;
    // Bitmaps drawn at 64 pixels need no scaling; one pixel either way is not worth it.
    if (squareSize == 63 || squareSize == 65) squareSize = 64;
    // Centres the eight squares in the width left of the panel, rounding up.
    int32_t left = (clientWidth - 8 * squareSize - panelWidth + 3) / 2;
    return {left, squareSize};
}

// Child windows are placed only when a host exists, but boardView is always updated, so
// hit-testing follows the latest size even without a host.
void layoutWindow() {
    MainWindowState& w = mainWindowState;
    int a = w.analysisOpen ? 1 : 0;
    if (GuiHost* host = guiHost()) {
        int32_t x = w.clientWidth - w.panelWidth;
        if (w.panelExists)
            host->moveWindow(GuiWindow::Panel, {x, 0, x + w.panelWidth, w.clientHeight - PanelShortening * a});
        // The set-up panel takes the panel's column at full client height, including while the
        // analysis strip is open.
        if (w.setupOpen) host->moveWindow(GuiWindow::SetupPanel, {x, 0, x + w.panelWidth, w.clientHeight});
        if (w.analysisOpen) {
            host->moveWindow(GuiWindow::Analysis, {0, w.clientHeight - AnalysisHeight, w.clientWidth, w.clientHeight});
            // Control 106 is inset 4 pixels on each side and is 96 pixels high, starting 24 pixels
            // down; control 1045 is a 22 by 21 box in the strip's top-right corner.
            host->moveControl(GuiWindow::Analysis, 106, {4, 24, 4 + w.clientWidth - 8, 24 + 96});
            host->moveControl(GuiWindow::Analysis, 1045, {w.clientWidth - 26, 2, w.clientWidth - 4, 23});
        }
    }
    BoardGeometry g = computeBoardGeometry(w.clientWidth, w.clientHeight, w.panelWidth, w.analysisOpen);
    boardView.left = g.left;
    boardView.squareSize = g.squareSize;
    boardView.top = BoardTop;
}

void sizeWindowToDefault() {
    const MainWindowState& w = mainWindowState;
    int a = w.analysisOpen ? 1 : 0;
    // The height is the larger of what the board needs and what the panel needs, plus 117 when the
    // analysis strip is open. Example: a panelHeightPlus16 of 600 with no strip makes the panel
    // term 636. The width is always the panel width plus 557.
    int32_t height = std::max(2 * BoardTop + 582 + 117 * a, w.panelHeightPlus16 + 36 + 117 * a);
    if (GuiHost* host = guiHost()) host->resizeMainWindow(w.panelWidth + 557, height);
}

int squareAtPoint(const BoardView& view, int32_t x, int32_t y) {
    // A window too small for a board (minimised, for one) has no squares to hit.
    if (view.squareSize < 1) return -1;
    int file = (x - view.left) / view.squareSize;
    int row = (y - view.top) / view.squareSize;
    // On a flipped board the top-left screen square is file 7, row 7, so a point there answers 63
    // instead of 0.
    if (view.flipped) {
        file = 7 - file;
        row = 7 - row;
    }
    if (file < 0 || file > 7 || row < 0 || row > 7) return -1;
    return file + 8 * row;
}

// This is the inverse of squareAtPoint. Example: square 9 is file 1, row 1, so on an unflipped
// board its left edge is view.left plus one square size.
GuiRect squareRect(const BoardView& view, int square) {
    int file = square % 8, row = square / 8;
    int32_t x = view.left + view.squareSize * (view.flipped ? 7 - file : file);
    int32_t y = view.top + view.squareSize * (view.flipped ? 7 - row : row);
    return {x, y, x + view.squareSize, y + view.squareSize};
}
