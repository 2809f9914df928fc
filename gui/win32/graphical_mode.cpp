// The graphical mode's frame: the main window class, the host that the logic
// draws through, and the message loop, which gives the modeless dialogs their
// keyboard. The engine threads are stopped only after the loop, when no
// window message can reach them any more.
#include "gui/win32/graphical_mode.h"

#include "gui/gui_host.h"
#include "gui/resource_ids.h"
#include "gui/win32/tuner_dialog_window.h"
#include "gui/win32/win32_host.h"
#include "gui/win32/windows_state.h"
#include "training/training_controller.h"

namespace {

bool registerMainWindowClass(HINSTANCE instance) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 4;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, RES_ICON_NAME);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = RES_MENU_NAME;
    windowClass.lpszClassName = RES_CLASS_NAME;
    return RegisterClassA(&windowClass) != 0;
}

// Board set-up's palette keys work wherever the focus is in the main window,
// also on a control of a panel, which would otherwise keep them.
bool takenBySetup(const MSG& message) {
    if (message.message != WM_KEYDOWN || !setupTakesKey(static_cast<int>(message.wParam))) return false;
    if (message.hwnd != mainWindow && !IsChild(mainWindow, message.hwnd)) return false;
    onKeyDown(static_cast<int>(message.wParam), GetKeyState(VK_CONTROL) < 0);
    return true;
}

// The modeless dialogs' keyboard: Tab and the arrow keys move between their
// controls, Escape closes them, as in any dialog.
bool takenByDialog(MSG& message) {
    for (HWND dialog : {setupDialog, analysisDialog, neuralNetDialog})
        if (dialog && IsDialogMessageA(dialog, &message)) return true;
    return false;
}

int runMessageLoop() {
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (takenBySetup(message) || takenByDialog(message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace

int runGraphicalMode(HINSTANCE instance, int showCommand) {
    if (!registerMainWindowClass(instance)) return 0;
    Win32Host host(instance);
    setGuiHost(&host);
    int exitCode = 0;
    if (createMainWindow(instance, showCommand, host)) exitCode = runMessageLoop();
    setGuiHost(nullptr);
    // A training command still running gives up at its next game or position,
    // and a match or trainer run it waits on is ended with all it started,
    // leaving its unfinished files unwritten; its log has nowhere to go any
    // more, so nothing needs answering while it ends.
    // It goes first because its step may still stop or start the engine's
    // search (reloading weights does).
    stopTrainingWorker(trainingController);
    // The engine started with the window; stop it even when the window failed.
    onMessageLoopEnded();
    return exitCode;
}
