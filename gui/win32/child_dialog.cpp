// Modeless dialogs inside the main window (the board set-up panel, the
// analysis window): made from their template with the shared dialog
// procedure, shown, raised above their siblings, and destroyed again.
#include "gui/gui_host.h"
#include "gui/win32/dialog_window.h"
#include "gui/win32/win32_host.h"
#include "gui/win32/windows_state.h"

namespace {

// The handle that the rest of the program knows the window by.
HWND* childHandle(GuiWindow window) {
    switch (window) {
    case GuiWindow::SetupPanel: return &setupDialog;
    case GuiWindow::Analysis: return &analysisDialog;
    default: return nullptr;
    }
}

// A panel passes its keys on to the main window's key handling.
INT_PTR CALLBACK childDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN) {
        onKeyDown(static_cast<int>(wParam), GetKeyState(VK_CONTROL) < 0);
        return TRUE;
    }
    return logicDialogProc(dialog, message, wParam, lParam);
}

}  // namespace

DialogControls* Win32Host::openChildDialog(GuiWindow window, const char* templateName, DialogLogic& logic) {
    HWND* handle = childHandle(window);
    if (!handle || !mainWindow) return nullptr;
    closeChildDialog(window);
    ChildDialog& child = childDialogs_[static_cast<int>(window)];
    child.binding = DialogBinding{&logic, false};
    HWND dialog = CreateDialogParamA(instance_, templateName, mainWindow, childDialogProc,
                                     reinterpret_cast<LPARAM>(&child.binding));
    if (!dialog) {
        childDialogs_.erase(static_cast<int>(window));
        return nullptr;
    }
    *handle = dialog;
    child.controls = std::make_unique<Win32DialogControls>(dialog, false);
    return child.controls.get();
}

void Win32Host::showChildDialog(GuiWindow window) {
    if (HWND* handle = childHandle(window); handle && *handle) ShowWindow(*handle, SW_SHOW);
}

void Win32Host::raiseWindow(GuiWindow window) {
    if (HWND* handle = childHandle(window); handle && *handle)
        SetWindowPos(*handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Host::closeChildDialog(GuiWindow window) {
    HWND* handle = childHandle(window);
    if (handle && *handle) {
        HWND dialog = *handle;
        *handle = nullptr;
        // The procedure reads the binding until the window is gone: destroy first.
        DestroyWindow(dialog);
    }
    childDialogs_.erase(static_cast<int>(window));
}
