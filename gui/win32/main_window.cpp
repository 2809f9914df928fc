// The main window: its creation after the engine has started, with the side
// panel, the clock font and the board bitmaps, and the window procedure that
// hands every message it handles to the interface logic.
#include <windows.h>
#include <windowsx.h>

#include <cstdlib>

#include "engine/startup.h"
#include "gui/gui_host.h"
#include "gui/resource_ids.h"
#include "gui/win32/graphical_mode.h"
#include "gui/win32/win32_host.h"
#include "gui/win32/windows_state.h"
#include "platform/win32_text.h"

// Null until each window or font is made. Other files reach these windows through these handles.
HWND mainWindow = nullptr;
HWND panelDialog = nullptr;
HWND setupDialog = nullptr;
HWND analysisDialog = nullptr;
HFONT boldFont = nullptr;

namespace {

// Client-independent outer size in pixels, passed to CreateWindowExA.
constexpr int InitialWidth = 776, InitialHeight = 590;
// The panel's size until it has been measured.
constexpr int DefaultPanelWidth = 226, DefaultPanelHeightPlus16 = 564;

// The defaults are set first, so the caller gets sizes even when the panel cannot be made or
// measured. The panel is made only while panelDialog is null.
void createPanel(HINSTANCE instance, int& width, int& heightPlus16) {
    width = DefaultPanelWidth;
    heightPlus16 = DefaultPanelHeightPlus16;
    // Wide, so that the players' names and the status show any script.
    if (!panelDialog)
        panelDialog = CreateDialogW(instance, platform::wideText(RES_DIALOG_CLIENT).c_str(), mainWindow, panelDialogProc);
    RECT rect{};
    if (!panelDialog || !GetWindowRect(panelDialog, &rect)) return;
    width = rect.right - rect.left;
    // Stores the measured height plus 16. For example, a panel 548 pixels tall gives 564, the
    // default. std::abs keeps the height positive whichever edge is larger.
    heightPlus16 = std::abs(rect.bottom - rect.top) + 16;
}

}  // namespace

bool createMainWindow(HINSTANCE instance, int showCommand, Win32Host& host) {
    // The engine starts before the window is made, so it is running even when creation fails and
    // returns false.
    startGuiEngine();
    HWND window = CreateWindowExA(0, RES_CLASS_NAME, engineName, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                  CW_USEDEFAULT, CW_USEDEFAULT, InitialWidth, InitialHeight, nullptr, nullptr,
                                  instance, nullptr);
    if (!window) return false;
    // Set before the panel is made, because the panel uses mainWindow as its owner.
    mainWindow = window;
    // A 20-pixel-high, 12-pixel-wide bold font; the clock buttons draw with it.
    boldFont = CreateFontA(20, 12, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, FF_SWISS, nullptr);
    int panelWidth = 0, panelHeightPlus16 = 0;
    createPanel(instance, panelWidth, panelHeightPlus16);
    host.loadBitmaps();
    // Runs after the panel is measured and the bitmaps are loaded, so the logic gets real sizes.
    onMainWindowCreated(panelWidth, panelHeightPlus16);
    ShowWindow(window, showCommand);
    SetFocus(window);
    return true;
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        onMainWindowDestroyed();
        // From here guiHost() answers null, which callers such as openTunerDialog check.
        setGuiHost(nullptr);
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        onWindowSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT:
        // Paints only when there is an update region.
        if (GetUpdateRect(window, nullptr, FALSE)) {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            onPaint();
            EndPaint(window, &paint);
        }
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, so the class's white brush is never painted over the
        // window.
        return 1;
    case WM_KEYDOWN:
        onKeyDown(static_cast<int>(wParam), GetKeyState(VK_CONTROL) < 0);
        return 0;
    case WM_COMMAND:
        onMenuCommand(LOWORD(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        onLeftButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        onLeftButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        onMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), (wParam & MK_LBUTTON) != 0,
                    (wParam & MK_RBUTTON) != 0);
        return 0;
    case WM_RBUTTONDOWN:
        onRightButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
