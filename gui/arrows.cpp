// Analysis and book arrows: their geometry, drawing, and the set stored with
// the board they belong to.
#include <cmath>
#include <cstring>

#include "engine/settings.h"
#include "gui/board_view.h"
#include "gui/layout.h"
#include "gui/main_window.h"
#include "gui/panel_mode.h"

const GuiColor arrowColors[8] = {0x00C900, 0x88C900, 0xC98800, 0xC94400, 0xC90000, 0xC90088, 0x8800C9, 0x0000C9};

namespace {

constexpr int ArrowPenWidth = 5;
// cos and sin of the head's half angle, just off 45 degrees.
constexpr double HeadCos = 0.70712316, HeadSin = 0.7070904;

struct Centre {
    double x, y;
};

Centre centreOf(const BoardView& view, int square) {
    GuiRect r = squareRect(view, square);
    int half = view.squareSize / 2;
    return {double(r.left + half), double(r.top + half)};
}

int32_t nearest(double v) { return int32_t(std::lround(v)); }

// Relative luminance of a colour, 0 for black to 1 for white.
double luminance(GuiColor color) {
    const double weights[3] = {0.2126, 0.7152, 0.0722};  // red, green, blue
    double sum = 0;
    for (int channel = 0; channel < 3; channel++) {
        double v = double((color >> (8 * channel)) & 0xFF) / 255;
        v = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        sum += weights[channel] * v;
    }
    return sum;
}

// Black or white, whichever differs more from the colour in brightness.
GuiColor rimColorFor(GuiColor color) {
    double l = luminance(color);
    return (l + 0.05) / 0.05 >= 1.05 / (l + 0.05) ? 0x000000 : 0xFFFFFF;
}

// Several arrow colours, the first line's green above all, are about as
// bright as the grey squares, so a label in its arrow's colour alone is hard
// to read: a rim one pixel wide all round goes beneath it.
void drawLabelWithRim(GuiHost& host, const GuiRect& rect, const char* label, GuiColor color, uint32_t align) {
    GuiColor rim = rimColorFor(color);
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if (dx || dy)
                host.drawLabel({rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy}, label, rim, align);
    host.drawLabel(rect, label, color, align);
}

uint32_t labelAlignment(double dx, double dy) {
    if (dy > 0) return AlignBottom | (dx > 0 ? AlignRight : AlignLeft);
    if (dy < 0) return AlignTop | (dx > 0 ? AlignRight : AlignLeft);
    return AlignTop | (dx > 0 ? AlignLeft : AlignRight);
}

}  // namespace

ArrowShape arrowShape(const BoardView& view, Move move) {
    Centre f = centreOf(view, moveFrom(move));
    Centre t = centreOf(view, moveTo(move));
    double dx = t.x - f.x, dy = t.y - f.y;
    double length = std::sqrt(dx * dx + dy * dy);
    if (length > 0) {
        dx /= length;
        dy /= length;
    }
    dx *= view.squareSize * 0.25;
    dy *= view.squareSize * 0.25;
    double ex = t.x - 0.6 * dx, ey = t.y - 0.6 * dy;
    double px = ex + 0.3 * dx, py = ey + 0.3 * dy;
    ArrowShape shape;
    shape.lineFrom = {nearest(f.x + dx), nearest(f.y + dy)};
    shape.lineTo = {nearest(ex), nearest(ey)};
    shape.head[0] = {nearest(px), nearest(py)};
    shape.head[1] = {nearest(px - (HeadCos * dx - HeadSin * dy)), nearest(py - (HeadSin * dx + HeadCos * dy))};
    shape.head[2] = {nearest(px - (HeadCos * dx + HeadSin * dy)), nearest(py - (HeadCos * dy - HeadSin * dx))};
    GuiRect target = squareRect(view, moveTo(move));
    shape.labelRect = {target.left + 2, target.top + 2, target.right - 2, target.bottom - 2};
    shape.labelAlign = labelAlignment(dx, dy) | AlignSingleLine;
    return shape;
}

void drawArrow(Move move, GuiColor color, const char* label) {
    if (!interfaceVisible()) return;
    if (!guiSettings.DisplayArrows.load() && panelMode.load() != PanelBook) return;
    GuiHost& host = *guiHost();
    ArrowShape shape = arrowShape(boardView, move);
    host.beginDraw();
    host.drawLine(shape.lineFrom, shape.lineTo, color, ArrowPenWidth);
    host.fillGradientTriangle(shape.head, color);
    if (label && label[0]) drawLabelWithRim(host, shape.labelRect, label, color, shape.labelAlign);
    host.endDraw();
}

void drawArrows(const Move moves[], int count) {
    if (count > MaxArrows) count = MaxArrows;
    if (count < 0) count = 0;
    BoardView& view = boardView;
    if (view.arrowCount > 0) drawBoard(view.lastDrawnPosition, view.lastDrawnPosition, false);
    for (int i = count - 1; i >= 0; i--)
        drawArrow(moves[i], arrowColors[i % 8], view.arrowLabels[i][0] ? view.arrowLabels[i] : nullptr);
    view.arrowCount = count;
    for (int i = 0; i < count; i++) view.arrowMoves[i] = moves[i];
}

void clearArrows() {
    boardView.arrowCount = 0;
    std::memset(boardView.arrowLabels, 0, sizeof boardView.arrowLabels);
}
