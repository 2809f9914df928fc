// The CLIENT side panel's dialog procedure: its commands go to the logic,
// and it paints its owner-drawn clock and mode buttons as the logic says.
#include <cstring>

#include "gui/gui_host.h"
#include "gui/resource_ids.h"
#include "gui/win32/graphical_mode.h"
#include "gui/win32/windows_state.h"

namespace {

constexpr COLORREF PressedFaceColor = 0x99CCCC;

// The text is drawn inside a rectangle inset by 2 pixels on three sides and 1 at the bottom.
// Colours change only for ToMove and Waiting; any other value keeps the device context's current
// colours.
void drawClockButton(const DRAWITEMSTRUCT& item) {
    ClockButtonFace face = clockButtonFace(static_cast<int>(item.CtlID));
    const char* text = face.text ? face.text : "";
    RECT inner = item.rcItem;
    inner.left += 2;
    inner.top += 2;
    inner.right -= 2;
    inner.bottom -= 1;
    if (face.colors == ClockColors::ToMove) {
        SetBkColor(item.hDC, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(item.hDC, RGB(255, 255, 255));
    } else if (face.colors == ClockColors::Waiting) {
        SetBkColor(item.hDC, GetSysColor(COLOR_BTNFACE));
        SetTextColor(item.hDC, RGB(0, 0, 0));
    }
    HGDIOBJ oldFont = SelectObject(item.hDC, boldFont);
    int length = static_cast<int>(std::strlen(text));
    // Clipped: the text's own background, as tall as the bold font, would
    // otherwise reach below the box on a button shorter than that font.
    ExtTextOutA(item.hDC, 50 - 6 * length, 4, ETO_OPAQUE | ETO_CLIPPED, &inner, text, static_cast<UINT>(length),
                nullptr);
    // Puts the old font back, so the device context is left as it was given.
    SelectObject(item.hDC, oldFont);
}

void drawModeButton(const DRAWITEMSTRUCT& item) {
    int id = static_cast<int>(item.CtlID);
    RECT face = item.rcItem;
    drawButtonFace(modeButtonPressed(id), face, item.hDC);
    const char* caption = id == IDC_ANALYZE_MODE ? "Analyze" : "Book";
    // The captions differ in length, so each gets its own x offset.
    int x = id == IDC_ANALYZE_MODE ? 5 : 9;
    ExtTextOutA(item.hDC, x, 5, 0, nullptr, caption, static_cast<UINT>(std::strlen(caption)), nullptr);
}

}  // namespace

// The edge is drawn on the full rectangle. The rectangle then shrinks by 2 pixels on each side
// before the fill, so the fill does not cover the edge. The brush is made and deleted on every
// call.
void drawButtonFace(bool pressed, RECT& rect, HDC dc) {
    DrawEdge(dc, &rect, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    COLORREF fill = pressed ? PressedFaceColor : GetSysColor(COLOR_BTNFACE);
    SetBkColor(dc, fill);
    InflateRect(&rect, -2, -2);
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    SetTextColor(dc, RGB(0, 0, 0));
}

INT_PTR CALLBACK panelDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlID == IDC_WHITE_CLOCK || item.CtlID == IDC_BLACK_CLOCK) drawClockButton(item);
        else if (item.CtlID == IDC_BOOK_MODE || item.CtlID == IDC_ANALYZE_MODE) drawModeButton(item);
        else return FALSE;
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_MOVE_LIST) {
            HWND list = reinterpret_cast<HWND>(lParam);
            // With no line selected, LB_GETCURSEL gives -1, which is passed on unchanged.
            onMoveListPicked(static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0)));
        } else {
            onPanelCommand(LOWORD(wParam));
        }
        // Every command, of any control, is reported as handled.
        return TRUE;
    }
    return FALSE;
}
