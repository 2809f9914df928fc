// Window layout and square hit-testing.
#include <gtest/gtest.h>

#include "gui/layout.h"
#include "gui/resource_ids.h"
#include "tests/gui/gui_fixture.h"

// The case strings give the rule the expectations follow: take the smaller of the board's room
// across and down, add 4 and divide by 8, with 63 and 65 snapped to 64. An open analysis window
// takes 125 rows, so 590 rows give 55 and 715 rows give 64 again.
TEST(GuiLayoutArithmetic, SquareSizeAndLeftEdgeFromTheClientArea) {
    struct Case {
        int width, height;
        bool analysis;
        BoardGeometry expected;
        const char* why;
    };
    const Case cases[] = {
        {776, 590, false, {20, 64}, "width 519 decides: (519 + 4) / 8 = 65, snapped to 64"},
        {776, 536, false, {20, 64}, "height 500 decides: (500 + 4) / 8 = 63, snapped to 64"},
        {781, 600, false, {15, 66}, "(524 + 4) / 8 = 66 stays"},
        {776, 531, false, {28, 62}, "(495 + 4) / 8 = 62"},
        {776, 590, true, {56, 55}, "the analysis window takes 125 rows: (437 + 4) / 8 = 55"},
        {776, 715, true, {20, 64}, "125 more rows give the board its size back"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(computeBoardGeometry(c.width, c.height, 226, c.analysis), c.expected) << c.why;
}

// The square is rank times 8 plus file, counted from the top left. It comes from C++ division,
// which truncates toward zero, so an offset of -1 to -63 still gives file or rank 0 and -64 gives
// -1. Flipping mirrors the result: the top-left pixel gives 63.
TEST(GuiLayoutArithmetic, PointsBecomeSquaresByTruncatingDivision) {
    BoardView view;
    view.left = 20;
    view.top = 14;
    view.squareSize = 64;
    struct Case {
        bool flipped;
        int x, y, square;
        const char* why;
    };
    const Case cases[] = {
        {false, 25, 19, 0, "a8 at the top left"},
        {false, 20 + 4 * 64 + 10, 14 + 6 * 64 + 10, 52, "e2"},
        {false, 19, 13, 0, "a pixel left of and above the board still counts as a8"},
        {false, 20 - 63, 14, 0, "less than a square out: file 0 by truncation"},
        {false, 20 - 64, 14, -1, "a whole square out is ignored"},
        {false, 20 + 8 * 64 - 1, 14 + 8 * 64 - 1, 63, "the last pixel of h1"},
        {false, 20 + 8 * 64, 14, -1, "right of the board"},
        {false, 25, 14 + 8 * 64, -1, "below the board"},
        {true, 25, 19, 63, "flipped: the top-left square is h1"},
        {true, 20 + 8 * 64 - 1, 14 + 8 * 64 - 1, 0, "flipped: the bottom-right square is a8"},
        {true, 19, 13, 63, "flipped, just outside the top-left corner"},
    };
    for (const Case& c : cases) {
        view.flipped = c.flipped;
        EXPECT_EQ(squareAtPoint(view, c.x, c.y), c.square) << c.why;
    }
    // A window too small for a board has no square to hit (and no division by zero).
    view.squareSize = 0;
    // A square size of zero or below must return -1 before anything is divided by it.
    EXPECT_EQ(squareAtPoint(view, 25, 19), -1);
    view.squareSize = -6;
    EXPECT_EQ(squareAtPoint(view, 25, 19), -1);
}

using GuiLayout = GuiTest;

// At 776 by 590 the panel starts at x 550, which is 776 minus 226. Opening the analysis window and
// calling layoutWindow ends the panel at 466 and puts the analysis window on rows 465 to 590.
// Those are the 125 rows the arithmetic test takes away, so the squares drop from 64 to 55.
TEST_F(GuiLayout, ResizePlacesPanelAndAnalysisWindowAndStoresTheBoardGeometry) {
    mainWindowState.panelExists = true;
    onWindowSize(776, 590);
    EXPECT_EQ(boardView.squareSize, 64);
    EXPECT_EQ(boardView.left, 20);
    EXPECT_EQ(host.windowRects[GuiWindow::Panel], (GuiRect{550, 0, 776, 590}));
    EXPECT_EQ(host.windowRects.count(GuiWindow::Analysis), 0u);

    mainWindowState.analysisOpen = true;
    layoutWindow();
    EXPECT_EQ(host.windowRects[GuiWindow::Panel], (GuiRect{550, 0, 776, 466})) << "shortened by 124";
    EXPECT_EQ(host.windowRects[GuiWindow::Analysis], (GuiRect{0, 465, 776, 590}));
    EXPECT_EQ((host.controlRects[{GuiWindow::Analysis, IDC_ANALYSIS_TEXT}]), (GuiRect{4, 24, 772, 120}));
    EXPECT_EQ((host.controlRects[{GuiWindow::Analysis, IDC_ANALYSIS_CLOSE}]), (GuiRect{750, 2, 772, 23}));
    EXPECT_EQ(boardView.squareSize, 55);
}

// Three calls record three resizes. The width stays 783 while the panel width stays 226. The
// height follows the panel from 610 to 736, then grows by 117 when the analysis window opens.
TEST_F(GuiLayout, DefaultWindowSizeFollowsThePanel) {
    mainWindowState.panelWidth = 226;
    mainWindowState.panelHeightPlus16 = 564;
    sizeWindowToDefault();
    mainWindowState.panelHeightPlus16 = 700;
    sizeWindowToDefault();
    mainWindowState.analysisOpen = true;
    sizeWindowToDefault();
    ASSERT_EQ(host.resizes.size(), 3u);
    EXPECT_EQ(host.resizes[0], std::make_pair(783, 610)) << "board rows decide";
    EXPECT_EQ(host.resizes[1], std::make_pair(783, 736)) << "a tall panel decides";
    EXPECT_EQ(host.resizes[2], std::make_pair(783, 853)) << "117 more for the analysis window";
}
