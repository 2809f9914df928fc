// What a drawing of the board contains: fills, bitmap slots, frames and arrows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "book/opening_book.h"
#include "chess/move_text.h"
#include "tests/gui/gui_fixture.h"

namespace {

// Each Frame draw whose colour matches adds one, since the bool comparison converts to 0 or 1.
int countFramesOf(const FakeHost& host, GuiColor color) {
    int n = 0;
    for (const DrawCall& d : host.drawsOf(DrawCall::Frame)) n += d.color == color;
    return n;
}

// Returns the first recorded draw of that kind with exactly that rectangle, or nullptr. The
// pointer points into host.draws, so it is only good until those draws are cleared.
const DrawCall* drawAt(const FakeHost& host, DrawCall::Kind kind, const GuiRect& rect) {
    for (const DrawCall& d : host.draws)
        if (d.kind == kind && d.rect == rect) return &d;
    return nullptr;
}

// The contrast ratio of two colours as the accessibility guidelines define
// it: 1 for equal brightness up to 21 for black on white.
double contrastRatio(GuiColor a, GuiColor b) {
    auto luminance = [](GuiColor c) {
        double sum = 0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        for (int channel = 0; channel < 3; channel++) {
            // Channel 0 is the low byte and gets the first weight, 0.2126, the red weight of the
            // luminance formula, so the test reads a GuiColor with red in its lowest byte.
            double v = double((c >> (8 * channel)) & 0xFF) / 255;
            // Brightness values up to 0.04045 lie on the linear part of the sRGB curve; the gamma
            // power applies only above it.
            v = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            sum += weights[channel] * v;
        }
        return sum;
    };
    double la = luminance(a), lb = luminance(b);
    // Taking the max over the min makes the ratio independent of argument order. For example,
    // white has luminance 1 and black 0, giving 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

using GuiBoardDrawing = GuiTest;

TEST_F(GuiBoardDrawing, EmptySquaresAreFilledAndPiecesUseTheSlotOfTheirSquareColour) {
    redrawBoard();
    EXPECT_EQ(host.openDraws, 0);
    // The start position has 32 empty squares and 32 pieces, so each square gets exactly one fill
    // or one bitmap.
    EXPECT_EQ(host.drawsOf(DrawCall::Fill).size(), 32u);
    EXPECT_EQ(host.drawsOf(DrawCall::Bitmap).size(), 32u);
    struct Case {
        const char* square;
        DrawCall::Kind kind;
        int slot;
        GuiColor fill;
    };
    // The cases show that a piece on a dark square uses its light-square slot plus 16: the
    // knight's slot 9 becomes 25 on b8, and the king's slot 5 becomes 21 on e1.
    const Case cases[] = {
        {"a8", DrawCall::Bitmap, 11, 0},  // black rook on a light square
        {"b8", DrawCall::Bitmap, 16 + 9, 0},  // black knight on a dark square
        {"e1", DrawCall::Bitmap, 16 + 5, 0},  // white king on a dark square
        {"d1", DrawCall::Bitmap, 4, 0},  // white queen on a light square
        {"e4", DrawCall::Fill, -1, LightSquareColor},
        {"e3", DrawCall::Fill, -1, DarkSquareColor},
    };
    for (const Case& c : cases) {
        const DrawCall* d = drawAt(host, c.kind, squareRectOf(sq(c.square)));
        ASSERT_NE(d, nullptr) << c.square;
        if (c.kind == DrawCall::Bitmap)
            EXPECT_EQ(d->slot, c.slot) << c.square;
        else
            EXPECT_EQ(d->color, c.fill) << c.square;
    }
    EXPECT_EQ(countFramesOf(host, LastMoveFrameColor), 0) << "the board against itself has no changes";
    EXPECT_STREQ(bitmapResourceName(11), "brook1");
    EXPECT_STREQ(bitmapResourceName(16 + 5), "wking2");
    // Slot names end in 1 for light-square slots and 2 for dark ones, as "brook1" for slot 11 and
    // "wking2" for slot 21 show.
    EXPECT_STREQ(bitmapResourceName(22), "square2");
    EXPECT_EQ(bitmapResourceName(7), nullptr);
}

TEST_F(GuiBoardDrawing, LastMoveFramesOnlyForOneOrTrueAndOnEveryChangedSquare) {
    struct Case {
        const char* fen;
        const char* move;
        int squares;
    };
    const Case moves[] = {
        {StartFen, "e2e4", 2},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", 4}, // castling is the king taking its rook,
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5d6", 3},
    };
    struct Setting {
        const char* value;
        bool frames;
    };
    // Only "1" and "true" switch the frames on; "yes" counts as off.
    const Setting settings[] = {{"1", true}, {"true", true}, {"yes", false}, {"0", false}};
    for (const Case& c : moves) {
        for (const Setting& s : settings) {
            setSetting(guiSettings, "ShowLastMove", s.value);
            Position before = positionFromFen(c.fen);
            Position after = before;
            makeMove(after, parseCoordinateMove(c.move));
            // Clearing first means only the frames from this one drawBoard are counted.
            host.draws.clear();
            drawBoard(after, before, false);
            // Each changed square gets two frames. Castling king-takes-rook empties e1 and h1 and
            // fills g1 and f1, so 4 squares change. En passant e5d6 changes e5, d6 and the
            // captured pawn's d5, so 3 squares change.
            int expected = s.frames ? 2 * c.squares : 0;
            EXPECT_EQ(countFramesOf(host, LastMoveFrameColor), expected) << c.move << " with " << s.value;
        }
    }
    // Each framed square gets its rectangle and the one inset by a pixel.
    setSetting(guiSettings, "ShowLastMove", "1");
    Position before = positionFromFen(StartFen), after = before;
    makeMove(after, parseCoordinateMove("e2e4"));
    host.draws.clear();
    drawBoard(after, before, false);
    GuiRect e4 = squareRectOf(sq("e4"));
    EXPECT_NE(drawAt(host, DrawCall::Frame, e4), nullptr);
    EXPECT_NE(drawAt(host, DrawCall::Frame, (GuiRect{e4.left + 1, e4.top + 1, e4.right - 1, e4.bottom - 1})), nullptr);
}

TEST_F(GuiBoardDrawing, SelectedSquareGetsAWhiteFrame) {
    boardView.selectedSquare = sq("g1");
    redrawBoard();
    auto frames = host.drawsOf(DrawCall::Frame);
    // Exactly one frame: redrawBoard compares the board with itself, so no last-move frames are
    // added to the selection frame.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].color, SelectionFrameColor);
    EXPECT_EQ(frames[0].rect, squareRectOf(sq("g1")));
}

TEST_F(GuiBoardDrawing, NothingIsDrawnOutsideTheGraphicalMode) {
    runMode = Uci;
    redrawBoard();
    // Both the whole-board redraw and a direct single-square draw are suppressed in Uci mode.
    drawSquare(sq("e2"), SquareDrawMode::Bitmap, 0, 0);
    EXPECT_TRUE(host.draws.empty());
}

TEST(GuiArrowGeometry, LineHeadAndLabelOfAnArrow) {
    BoardView view;  // left 14, top 14, 64-pixel squares
    ArrowShape a = arrowShape(view, parseCoordinateMove("e2e4"));
    // File e starts at 14 + 4*64 = 270, so its centre is 302. Rank 2 is row 6 from the top, which
    // starts at 398 with centre 430. Moving 16 pixels toward e4 gives 414.
    EXPECT_EQ(a.lineFrom, (GuiPoint{302, 414})) << "a quarter square out of e2's centre";
    // e4's centre is y 302. The line stops 10 pixels short of it, at 312. The head's tip sits 5
    // pixels beyond that, at 307, and its base is 11 pixels either side at y 318.
    EXPECT_EQ(a.lineTo, (GuiPoint{302, 312}));
    EXPECT_EQ(a.head[0], (GuiPoint{302, 307}));
    EXPECT_EQ(a.head[1], (GuiPoint{291, 318}));
    EXPECT_EQ(a.head[2], (GuiPoint{313, 318}));
    // e4 spans 270 to 334 on both axes, so insetting by 2 gives 272 to 332.
    EXPECT_EQ(a.labelRect, (GuiRect{272, 272, 332, 332})) << "e4 inset by 2";

    // The same move seen from Black's side points down the screen, label at the bottom.
    view.flipped = 1;
    ArrowShape f = arrowShape(view, parseCoordinateMove("e2e4"));
    EXPECT_GT(f.lineTo.y, f.lineFrom.y);
    EXPECT_EQ(f.labelAlign, uint32_t(AlignBottom | AlignLeft | AlignSingleLine));

    // From and to on one square: no normalisation, everything on the centre.
    view.flipped = 0;
    // Square 36 has the same centre, 302 by 302, as e4 worked out above.
    ArrowShape z = arrowShape(view, encodeMove(36, 36));
    GuiPoint centre{302, 302};
    EXPECT_EQ(z.lineFrom, centre);
    EXPECT_EQ(z.lineTo, centre);
    for (const GuiPoint& p : z.head) EXPECT_EQ(p, centre);
}

TEST(GuiArrowGeometry, LabelPlacementByDirection) {
    BoardView view;
    struct Case {
        const char* move;
        uint32_t align;
    };
    const Case cases[] = {
        {"d4e3", AlignBottom | AlignRight}, {"d4c3", AlignBottom | AlignLeft}, {"d4d3", AlignBottom | AlignLeft},
        {"d4e5", AlignTop | AlignRight},    {"d4c5", AlignTop | AlignLeft},    {"d4d5", AlignTop | AlignLeft},
        {"d4e4", AlignTop | AlignLeft},     {"d4c4", AlignTop | AlignRight},   {"d4d4", AlignTop | AlignRight},
    };
    for (const Case& c : cases)
        EXPECT_EQ(arrowShape(view, parseCoordinateMove(c.move)).labelAlign, c.align | AlignSingleLine) << c.move;
}

TEST_F(GuiBoardDrawing, ArrowsStayWithTheirBoardAndNeedTheDisplaySwitch) {
    Move moves[2] = {parseCoordinateMove("e2e4"), parseCoordinateMove("d2d4")};
    // Only the first arrow gets a label.
    std::snprintf(boardView.arrowLabels[0], ArrowLabelSize, "0.25");
    redrawBoard();
    host.draws.clear();
    drawArrows(moves, 2);
    auto lines = host.drawsOf(DrawCall::Line);
    ASSERT_EQ(lines.size(), 2u);
    // Arrows are drawn last to first, so the first arrow's line and label end up on top.
    EXPECT_EQ(lines[0].color, arrowColors[1]) << "drawn from the last to the first";
    EXPECT_EQ(lines[1].color, arrowColors[0]);
    EXPECT_EQ(lines[1].width, 5);
    auto labels = host.drawsOf(DrawCall::Label);
    ASSERT_FALSE(labels.empty());
    for (const DrawCall& label : labels) EXPECT_EQ(label.text, "0.25");
    EXPECT_EQ(labels.back().color, arrowColors[0]);

    host.draws.clear();
    redrawBoard();
    // A redraw of an unchanged board repeats the stored arrows without another drawArrows call.
    EXPECT_EQ(host.drawsOf(DrawCall::Line).size(), 2u) << "the same board keeps its arrows";

    play({"e2e4"});
    host.draws.clear();
    redrawBoard();
    EXPECT_TRUE(host.drawsOf(DrawCall::Line).empty()) << "a changed board drops them";
    // Playing a move changes the board, so the stored arrows are discarded and their count is
    // reset.
    EXPECT_EQ(boardView.arrowCount, 0);

    guiSettings.DisplayArrows = 0;
    host.draws.clear();
    // With the display switch off, even a direct drawArrow call produces no draws.
    drawArrow(moves[0], arrowColors[0], nullptr);
    EXPECT_TRUE(host.draws.empty());
}

// Several arrow colours, the first line's green above all, are about as
// bright as the grey squares: a label in its arrow's colour gets a rim one
// pixel wide all round that stands out from that colour, drawn beneath it.
TEST_F(GuiBoardDrawing, ArrowLabelsHaveARimThatStandsOutFromTheirColour) {
    const Move move = parseCoordinateMove("g1f3");
    const ArrowShape shape = arrowShape(boardView, move);
    for (GuiColor color : arrowColors) {
        host.draws.clear();
        drawArrow(move, color, "0.16");
        std::vector<DrawCall> labels = host.drawsOf(DrawCall::Label);
        // Nine labels: eight rim copies, one for each neighbouring pixel, followed by the text
        // itself.
        ASSERT_EQ(labels.size(), 9u) << std::hex << color;
        const DrawCall& text = labels.back();
        EXPECT_EQ(text.color, color);
        EXPECT_EQ(text.rect, shape.labelRect);
        GuiColor rim = labels.front().color;
        // A ratio of 4.5 is the guidelines' minimum contrast for normal text.
        EXPECT_GE(contrastRatio(rim, color), 4.5) << std::hex << color << " on " << rim;
        std::set<std::pair<int, int>> offsets;
        for (size_t i = 0; i + 1 < labels.size(); i++) {
            EXPECT_EQ(labels[i].color, rim);
            EXPECT_EQ(labels[i].align, text.align);
            int dx = labels[i].rect.left - text.rect.left, dy = labels[i].rect.top - text.rect.top;
            // Each rim copy keeps the text's size and is shifted by its own offset, drawn with the
            // same alignment.
            EXPECT_EQ(labels[i].rect, (GuiRect{text.rect.left + dx, text.rect.top + dy, text.rect.right + dx,
                                               text.rect.bottom + dy}));
            offsets.insert({dx, dy});
        }
        EXPECT_EQ(offsets, (std::set<std::pair<int, int>>{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1},
                                                          {0, 1}, {1, 1}}))
            << "every direction, one pixel";
    }
}

TEST_F(GuiBoardDrawing, BookModeWithTheEngineOffShowsEveryBookMoveWithoutLabels) {
    OpeningBook& book = createOpeningBook();
    for (const char* move : {"e2e4", "d2d4", "g1f3"}) {
        Position next = positionFromFen(StartFen);
        makeMove(next, parseCoordinateMove(move));
        // Each position after one of the three first moves is stored in the book, so the start
        // position has three book moves.
        ASSERT_TRUE(addBookPosition(book, next, 1, true));
    }
    guiSettings.DisplayArrows = 0;
    // A label left over from earlier must not appear, because book arrows carry no labels.
    std::snprintf(boardView.arrowLabels[0], ArrowLabelSize, "old");
    panelMode = PanelBook;
    engineSide = EngineNone;
    redrawBoard();
    EXPECT_EQ(host.drawsOf(DrawCall::Line).size(), 3u) << "Book mode draws them even with the switch off";
    // Each book move gets one line and one triangular head.
    EXPECT_EQ(host.drawsOf(DrawCall::Triangle).size(), 3u);
    EXPECT_TRUE(host.drawsOf(DrawCall::Label).empty());
    createOpeningBook();
}
