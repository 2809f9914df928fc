// Dialog controls through the Win32 API, the shared dialog procedure, modal
// runs and the common file dialogs.
#include "gui/win32/dialog_window.h"

#include <commdlg.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "gui/win32/win32_host.h"
#include "gui/win32/windows_state.h"
#include "platform/win32_text.h"

namespace {

// Combo boxes and list boxes answer different messages for the same acts.
bool isComboBox(HWND control) {
    char className[16] = {};
    GetClassNameA(control, className, sizeof className);
    return lstrcmpiA(className, "ComboBox") == 0;
}

const DialogBinding* bindingOf(HWND dialog) {
    return reinterpret_cast<const DialogBinding*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

}  // namespace

// A field's text in UTF-8, as the program holds names and paths: a name typed
// in any script is kept whole.
std::string Win32DialogControls::text(int id) {
    HWND control = GetDlgItem(dialog_, id);
    if (!control) return {};
    int length = GetWindowTextLengthW(control);
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    int copied = GetWindowTextW(control, buffer.data(), length + 1);
    return platform::utf8Text(std::wstring(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0));
}

void Win32DialogControls::setText(int id, const std::string& text) {
    SetDlgItemTextW(dialog_, id, platform::wideText(text).c_str());
}

bool Win32DialogControls::checked(int id) { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }

void Win32DialogControls::setChecked(int id, bool on) { CheckDlgButton(dialog_, id, on ? BST_CHECKED : BST_UNCHECKED); }

void Win32DialogControls::enable(int id, bool on) { EnableWindow(GetDlgItem(dialog_, id), on); }

void Win32DialogControls::listReset(int id) {
    HWND control = GetDlgItem(dialog_, id);
    SendMessageA(control, isComboBox(control) ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
}

void Win32DialogControls::listAdd(int id, const std::string& text) {
    HWND control = GetDlgItem(dialog_, id);
    SendMessageA(control, isComboBox(control) ? CB_ADDSTRING : LB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(text.c_str()));
}

int Win32DialogControls::listSelection(int id) {
    HWND control = GetDlgItem(dialog_, id);
    LRESULT selected = SendMessageA(control, isComboBox(control) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    return selected < 0 ? -1 : static_cast<int>(selected);
}

void Win32DialogControls::listSelect(int id, int index) {
    HWND control = GetDlgItem(dialog_, id);
    SendMessageA(control, isComboBox(control) ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::string Win32DialogControls::listText(int id, int index) {
    HWND control = GetDlgItem(dialog_, id);
    bool combo = isComboBox(control);
    LRESULT length = SendMessageA(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return {};
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    LRESULT copied = SendMessageA(control, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(index),
                                  reinterpret_cast<LPARAM>(buffer.data()));
    return copied < 0 ? std::string() : std::string(buffer.data(), static_cast<size_t>(copied));
}

void Win32DialogControls::end(int result) {
    // A modeless dialog has no modal loop to end.
    if (modal_)
        EndDialog(dialog_, result);
    else
        DestroyWindow(dialog_);
}

INT_PTR CALLBACK logicDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (auto* made = reinterpret_cast<DialogBinding*>(lParam)) made->window = dialog;
        if (const DialogBinding* binding = bindingOf(dialog)) {
            Win32DialogControls controls(dialog, binding->modal);
            binding->logic->onInit(controls);
        }
        return TRUE;
    }
    case WM_COMMAND: {
        const DialogBinding* binding = bindingOf(dialog);
        if (!binding) return FALSE;
        Win32DialogControls controls(dialog, binding->modal);
        return binding->logic->onCommand(controls, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    }
    }
    return FALSE;
}

HWND Win32Host::ownerWindow() const {
    return modalDialog_ && modalDialog_->window ? modalDialog_->window : mainWindow;
}

int Win32Host::runModalDialog(const char* templateName, DialogLogic& logic) {
    DialogBinding binding{&logic, true};
    // A wide dialog: its fields hold text in any script (an edit control made
    // by the narrow call keeps only the code page's letters).
    std::wstring name = platform::wideText(templateName);
    HWND owner = ownerWindow();
    const DialogBinding* outer = std::exchange(modalDialog_, &binding);
    INT_PTR result = DialogBoxParamW(instance_, name.c_str(), owner, logicDialogProc,
                                     reinterpret_cast<LPARAM>(&binding));
    modalDialog_ = outer;
    return result < 0 ? 0 : static_cast<int>(result);
}

// The wide dialog, so that a file in a folder named in any script comes back
// as a name the program can open (UTF-8, as every path of the program).
bool Win32Host::chooseFile(bool save, std::string& fileName, const char* description, const char* pattern) {
    wchar_t buffer[MAX_PATH] = {};
    std::wstring proposed = platform::wideText(fileName);
    // A proposed name longer than the dialog's buffer is not proposed.
    if (proposed.size() < MAX_PATH) std::copy(proposed.begin(), proposed.end(), buffer);
    // The filter is pairs of zero-ended texts, closed by an empty one.
    std::wstring filter =
        platform::wideText(description) + L'\0' + platform::wideText(pattern) + L'\0' + L'\0';
    OPENFILENAMEW request = {};
    request.lStructSize = sizeof request;
    request.hwndOwner = ownerWindow();
    request.lpstrFilter = filter.c_str();
    request.nFilterIndex = 1;
    request.lpstrFile = buffer;
    request.nMaxFile = MAX_PATH;
    request.lpstrDefExt = L"";
    request.Flags = OFN_HIDEREADONLY;
    BOOL chosen = save ? GetSaveFileNameW(&request) : GetOpenFileNameW(&request);
    CommDlgExtendedError();
    if (!chosen) return false;
    fileName = platform::utf8Text(buffer);
    return true;
}
