// GDI side of the host: the board's bitmaps scaled with StretchBlt, solid
// fills and frames, the arrows' pens and gradient-filled heads, and labels.
// Every call draws through the device contexts that beginDraw took.
#include "gui/win32/win32_host.h"

#include "gui/board_view.h"
#include "gui/win32/windows_state.h"

namespace {

RECT toRect(const GuiRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// GradientFill takes 16-bit colour channels.
TRIVERTEX vertex(GuiPoint p, GuiColor color) {
    TRIVERTEX v{};
    v.x = p.x;
    v.y = p.y;
    // GuiColor keeps red in its low byte, green in the next and blue in the third; each 8-bit
    // channel moves to the high byte of a 16-bit one, so red 0xFF becomes 0xFF00, and green,
    // already in bits 8 to 15, only needs masking.
    v.Red = static_cast<COLOR16>((color & 0xFF) << 8);
    v.Green = static_cast<COLOR16>(color & 0xFF00);
    v.Blue = static_cast<COLOR16>(((color >> 16) & 0xFF) << 8);
    v.Alpha = 0;
    return v;
}

}  // namespace

void Win32Host::loadBitmaps() {
    // Slots with no resource name keep a null bitmap, which drawBitmap skips.
    for (int slot = 0; slot < PieceBitmapSlots; slot++) {
        const char* name = bitmapResourceName(slot);
        if (name) bitmaps_[slot] = static_cast<HBITMAP>(LoadImageA(instance_, name, IMAGE_BITMAP, 0, 0, 0));
    }
}

void Win32Host::beginDraw() {
    // A nested call does nothing; if GetDC fails, drawing() stays false and every drawing call is
    // skipped.
    if (!mainWindow || drawing()) return;
    windowDc_ = GetDC(mainWindow);
    if (!windowDc_) return;
    memoryDc_ = CreateCompatibleDC(windowDc_);
    // The memory DC reads coordinates the way the window DC does.
    SetMapMode(memoryDc_, GetMapMode(windowDc_));
}

void Win32Host::endDraw() {
    if (!drawing()) return;
    if (memoryDc_) DeleteDC(memoryDc_);
    ReleaseDC(mainWindow, windowDc_);
    memoryDc_ = nullptr;
    windowDc_ = nullptr;
}

void Win32Host::fillRect(const GuiRect& rect, GuiColor color) {
    if (!drawing()) return;
    RECT r = toRect(rect);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(windowDc_, &r, brush);
    DeleteObject(brush);
}

void Win32Host::frameRect(const GuiRect& rect, GuiColor color) {
    if (!drawing()) return;
    RECT r = toRect(rect);
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(windowDc_, &r, brush);
    DeleteObject(brush);
}

void Win32Host::drawBitmap(int slot, const GuiRect& target) {
    if (!drawing() || !memoryDc_ || slot < 0 || slot >= PieceBitmapSlots || !bitmaps_[slot]) return;
    BITMAP info{};
    GetObjectA(bitmaps_[slot], sizeof info, &info);
    HGDIOBJ old = SelectObject(memoryDc_, bitmaps_[slot]);
    POINT corners[2] = {{target.left, target.top}, {target.right, target.bottom}};
    // The target's corners become logical units of the window DC before the width and height are
    // taken.
    DPtoLP(windowDc_, corners, 2);
    int width = corners[1].x - corners[0].x, height = corners[1].y - corners[0].y;
    // Equal sizes are copied directly; otherwise, for example for a 64-pixel bitmap in a 48-pixel
    // square, the bitmap is stretched, and COLORONCOLOR drops rows and columns rather than merging
    // them.
    if (width == info.bmWidth && height == info.bmHeight) {
        BitBlt(windowDc_, corners[0].x, corners[0].y, width, height, memoryDc_, 0, 0, SRCCOPY);
    } else {
        SetStretchBltMode(windowDc_, COLORONCOLOR);
        SetBrushOrgEx(windowDc_, 0, 0, nullptr);
        StretchBlt(windowDc_, corners[0].x, corners[0].y, width, height, memoryDc_, 0, 0, info.bmWidth,
                   info.bmHeight, SRCCOPY);
    }
    // The old bitmap is put back, so the piece bitmap is not left selected when the destructor
    // deletes it.
    SelectObject(memoryDc_, old);
}

void Win32Host::drawLine(GuiPoint from, GuiPoint to, GuiColor color, int width) {
    if (!drawing()) return;
    LOGBRUSH brush{BS_SOLID, color, 0};
    // A geometric pen with flat caps, so the line stops exactly at its end points whatever its
    // width.
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, width, &brush, 0, nullptr);
    HGDIOBJ old = SelectObject(windowDc_, pen);
    MoveToEx(windowDc_, from.x, from.y, nullptr);
    LineTo(windowDc_, to.x, to.y);
    // The old pen is selected back before the new one is deleted, since a pen still selected in a
    // DC must not be deleted.
    SelectObject(windowDc_, old);
    DeleteObject(pen);
}

void Win32Host::fillGradientTriangle(const GuiPoint (&vertices)[3], GuiColor color) {
    if (!drawing()) return;
    // All three corners share one colour, so the triangle comes out solid.
    TRIVERTEX corners[3] = {vertex(vertices[0], color), vertex(vertices[1], color), vertex(vertices[2], color)};
    GRADIENT_TRIANGLE triangle{0, 1, 2};
    GradientFill(windowDc_, corners, 3, &triangle, 1, GRADIENT_FILL_TRIANGLE);
}

void Win32Host::drawLabel(const GuiRect& rect, const char* text, GuiColor color, uint32_t align) {
    if (!drawing() || !text) return;
    RECT r = toRect(rect);
    int oldMode = SetBkMode(windowDc_, TRANSPARENT);
    COLORREF oldColor = SetTextColor(windowDc_, color);
    // A length of -1 reads the text up to its NUL; align is passed on as DrawText's format flags,
    // and the old background mode and text colour are restored afterwards.
    DrawTextA(windowDc_, text, -1, &r, align);
    SetTextColor(windowDc_, oldColor);
    SetBkMode(windowDc_, oldMode);
}
