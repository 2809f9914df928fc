// Modeless child dialogs of the main window (the analysis window): created
// hidden with a DialogLogic, shown, and destroyed, their handles kept where
// the host finds its windows.
#include "gui/win32/dialog_window.h"
#include "gui/win32/win32_host.h"
#include "gui/win32/windows_state.h"

namespace {

// The procedure reads the binding for as long as the dialog lives.
DialogBinding analysisBinding{nullptr, false};

HWND* handleOf(GuiWindow window) { return window == GuiWindow::Analysis ? &analysisDialog : nullptr; }

}  // namespace

bool Win32Host::openChildDialog(GuiWindow window, const char* templateName, DialogLogic& logic) {
    HWND* handle = handleOf(window);
    if (!handle || !mainWindow) return false;
    if (*handle) return true;
    analysisBinding.logic = &logic;
    *handle = CreateDialogParamA(instance_, templateName, mainWindow, logicDialogProc,
                                 reinterpret_cast<LPARAM>(&analysisBinding));
    return *handle != nullptr;
}

void Win32Host::showChildDialog(GuiWindow window) {
    if (HWND* handle = handleOf(window); handle && *handle) ShowWindow(*handle, SW_SHOW);
}

void Win32Host::closeChildDialog(GuiWindow window) {
    HWND* handle = handleOf(window);
    if (!handle || !*handle) return;
    HWND dialog = *handle;
    *handle = nullptr;
    DestroyWindow(dialog);
}
