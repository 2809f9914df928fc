// The tuner dialog's window: created modeless over its logic, the
// owner-drawn Auto Learn face, drop-down lists tall enough for every item,
// and the training log reaching the log control. The worker hands the log
// over without waiting for the window thread, so the program's end may wait
// for the worker while no message is answered any more.
#include "gui/win32/tuner_dialog_window.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "gui/tuner_window.h"
#include "gui/win32/dialog_window.h"
#include "gui/win32/graphical_mode.h"
#include "gui/win32/win32_host.h"
#include "gui/win32/windows_state.h"
#include "training/training_log.h"

HWND neuralNetDialog = nullptr;

namespace {

// Tells the dialog that the worker left a log text for it.
constexpr UINT TunerShowLogMessage = WM_APP + 1;

// The log text the worker left for the dialog's next show; texts left
// before that show are replaced, so a busy log costs one message at a time.
struct LogHandOver {
    std::mutex mutex;
    std::string text;
    bool posted = false;
};

// The one tuner dialog's binding lives as long as the program.
DialogBinding tunerBinding{nullptr, false};
// The open dialog's hand-over; each opening gets its own, so that a worker
// still holding an old one never blocks the new dialog's shows.
std::shared_ptr<LogHandOver> logHandOver;

void leaveLogText(HWND dialog, LogHandOver& handOver, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(handOver.mutex);
        handOver.text = text;
        if (handOver.posted) return;
        handOver.posted = true;
    }
    // A closed dialog takes no message; its hand-over is dropped with it.
    if (PostMessageA(dialog, TunerShowLogMessage, 0, 0)) return;
    std::lock_guard<std::mutex> lock(handOver.mutex);
    handOver.posted = false;
}

void showLeftLogText(HWND dialog) {
    if (!logHandOver) return;
    std::string text;
    {
        std::lock_guard<std::mutex> lock(logHandOver->mutex);
        text.swap(logHandOver->text);
        logHandOver->posted = false;
    }
    SetDlgItemTextA(dialog, IDC_TUNER_LOG, text.c_str());
    // Auto Learn may have ended by itself (a failed match or training): its
    // button is drawn afresh with the line that says so.
    InvalidateRect(GetDlgItem(dialog, IDC_TUNER_AUTO_LEARN), nullptr, TRUE);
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

// What the log holds is shown at once: a report made while the dialog was
// closed would otherwise wait for the next command's output.
void showLogIn(HWND dialog) {
    auto handOver = std::make_shared<LogHandOver>();
    logHandOver = handOver;
    openTrainingLogDisplay(
        [dialog, handOver](const std::string& text) { leaveLogText(dialog, *handOver, text); });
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
    logHandOver.reset();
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
    case TunerShowLogMessage:
        showLeftLogText(dialog);
        return TRUE;
    case WM_DESTROY:
        onDestroy(dialog);
        return FALSE;
    }
    return FALSE;
}

bool Win32Host::openTunerDialog(TunerDialogLogic& logic) {
    if (neuralNetDialog) return false;
    tunerBinding = DialogBinding{&logic, false};
    HWND dialog = CreateDialogParamA(instance_, TunerDialogTemplate, mainWindow, neuralNetDialogProc,
                                     reinterpret_cast<LPARAM>(&tunerBinding));
    if (!dialog) return false;
    ShowWindow(dialog, SW_SHOW);
    return true;
}
