// The tuner dialog's window: created modeless over its logic, the
// owner-drawn Auto Learn face, drop-down lists tall enough for every item,
// and the training log reaching the log control. While the window thread
// waits for the training worker it keeps answering its messages, because
// the worker's log display waits for the window thread.
#include "gui/win32/tuner_dialog_window.h"

#include <cstring>

#include "gui/tuner_window.h"
#include "gui/win32/dialog_window.h"
#include "gui/win32/graphical_mode.h"
#include "gui/win32/win32_host.h"
#include "gui/win32/windows_state.h"
#include "training/training_log.h"

HWND neuralNetDialog = nullptr;

namespace {

// The one tuner dialog's binding lives as long as the program.
DialogBinding tunerBinding{nullptr, false};

void answerMessagesWhileWaiting() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The main loop must still see it.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
}

void fitDropDownHeight(HWND dialog, int id) {
    HWND combo = GetDlgItem(dialog, id);
    RECT client;
    if (!combo || !GetClientRect(combo, &client)) return;
    LRESULT items = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    if (items < 0) items = 0;
    int height = client.bottom - client.top;
    SetWindowPos(combo, nullptr, 0, 0, client.right - client.left, (static_cast<int>(items) + 2) * height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void drawAutoLearn(const DRAWITEMSTRUCT& item) {
    RECT face = item.rcItem;
    drawButtonFace(autoLearnShownPressed(trainingController.settings), face, item.hDC);
    const char* caption = "Auto Learn";
    ExtTextOutA(item.hDC, 5, 5, 0, nullptr, caption, static_cast<UINT>(std::strlen(caption)), nullptr);
}

void showLogIn(HWND dialog) {
    setTrainingLogDisplay(
        [dialog](const std::string& text) { SetDlgItemTextA(dialog, IDC_TUNER_LOG, text.c_str()); });
}

BOOL onInitDialog(HWND dialog, WPARAM wParam, LPARAM lParam) {
    neuralNetDialog = dialog;
    logicDialogProc(dialog, WM_INITDIALOG, wParam, lParam);
    for (int id : {IDC_TUNER_NET, IDC_TUNER_FIRST_OPPONENT, IDC_TUNER_SECOND_OPPONENT, IDC_TUNER_OPENINGS,
                   IDC_TUNER_TIME})
        fitDropDownHeight(dialog, id);
    showLogIn(dialog);
    return TRUE;
}

INT_PTR onCommand(HWND dialog, WPARAM wParam, LPARAM lParam) {
    // Messages that reach a closing dialog start nothing.
    if (neuralNetDialog != dialog) return TRUE;
    INT_PTR handled = logicDialogProc(dialog, WM_COMMAND, wParam, lParam);
    if (tunerButtonOf(LOWORD(wParam)) && neuralNetDialog == dialog)
        InvalidateRect(GetDlgItem(dialog, IDC_TUNER_AUTO_LEARN), nullptr, TRUE);
    return handled;
}

// The window is gone, by its close box or with the main window: nothing is
// shown in it any more and the worker is asked to stop.
void onDestroy(HWND dialog) {
    if (neuralNetDialog != dialog) return;
    neuralNetDialog = nullptr;
    setTrainingLogDisplay({});
    if (tunerBinding.logic) static_cast<TunerDialogLogic*>(tunerBinding.logic)->onWindowGone();
}

}  // namespace

INT_PTR CALLBACK neuralNetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return onInitDialog(dialog, wParam, lParam);
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlID == IDC_TUNER_AUTO_LEARN) drawAutoLearn(item);
        return TRUE;
    }
    case WM_COMMAND:
        return onCommand(dialog, wParam, lParam);
    case WM_DESTROY:
        onDestroy(dialog);
        return FALSE;
    }
    return FALSE;
}

bool Win32Host::openTunerDialog(TunerDialogLogic& logic) {
    if (neuralNetDialog) return false;
    logic.setWaitStep(answerMessagesWhileWaiting);
    tunerBinding = DialogBinding{&logic, false};
    HWND dialog = CreateDialogParamA(instance_, TunerDialogTemplate, mainWindow, neuralNetDialogProc,
                                     reinterpret_cast<LPARAM>(&tunerBinding));
    if (!dialog) return false;
    ShowWindow(dialog, SW_SHOW);
    return true;
}
