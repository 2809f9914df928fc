// The host's window side: texts and lists of the panels' controls, placing
// the child windows, the menus built at run time, message boxes, beeps, the
// window-less timer, the promotion dialog and the clipboard.
#include "gui/win32/win32_host.h"

#include <cstring>

#include "gui/resource_ids.h"
#include "gui/win32/graphical_mode.h"
#include "gui/win32/windows_state.h"
#include "platform/win32_text.h"

namespace {

// Menu numbers below this pick a drop-down of the main window's menu bar by its position; numbers
// from it on pick a popup made at run time, so the third popup created is menu 102.
constexpr GuiMenu FirstCreatedMenu = 100;

// Maps the logic's window names to the handles in windows_state; a panel that is not open gives
// null, and so does a value outside the enum, so every caller below then does nothing.
HWND windowOf(GuiWindow window) {
    switch (window) {
    case GuiWindow::Main: return mainWindow;
    case GuiWindow::Panel: return panelDialog;
    case GuiWindow::SetupPanel: return setupDialog;
    case GuiWindow::Analysis: return analysisDialog;
    }
    return nullptr;
}

HWND controlOf(GuiWindow window, int id) {
    HWND parent = windowOf(window);
    return parent ? GetDlgItem(parent, id) : nullptr;
}

// Gives 0 when the window or the control is missing, so list calls on a closed panel are skipped
// without a result.
LRESULT sendToControl(GuiWindow window, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = controlOf(window, id);
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

void CALLBACK guiTimerProc(HWND, UINT, UINT_PTR, DWORD) { onTimer(); }

}  // namespace

Win32Host::~Win32Host() {
    endDraw();
    for (HBITMAP bitmap : bitmaps_)
        if (bitmap) DeleteObject(bitmap);
}

// The texts are UTF-8 (names from game files and settings, paths): the wide
// call shows them in any script, whatever the system's code page.
void Win32Host::setControlText(GuiWindow window, int id, const char* text) {
    if (HWND control = controlOf(window, id)) SetWindowTextW(control, platform::wideText(text ? text : "").c_str());
}

void Win32Host::invalidateControl(GuiWindow window, int id) {
    if (HWND control = controlOf(window, id)) InvalidateRect(control, nullptr, TRUE);
}

// FALSE leaves the background unerased, so the next paint draws straight over the old picture.
void Win32Host::invalidateMain() {
    if (mainWindow) InvalidateRect(mainWindow, nullptr, FALSE);
}

void Win32Host::listReset(GuiWindow window, int id) { sendToControl(window, id, LB_RESETCONTENT, 0, 0); }

void Win32Host::listAdd(GuiWindow window, int id, const char* text) {
    // A null text adds an empty line rather than none.
    sendToControl(window, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void Win32Host::listDelete(GuiWindow window, int id, int index) {
    sendToControl(window, id, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void Win32Host::listSelect(GuiWindow window, int id, int index) {
    // An index of -1 becomes an all-ones WPARAM, which the list box reads as -1 and uses to clear
    // the selection.
    sendToControl(window, id, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void Win32Host::moveWindow(GuiWindow window, const GuiRect& rect) {
    // The rect's edges become a width and a height: left 10 and right 110 give width 100.
    if (HWND w = windowOf(window))
        MoveWindow(w, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

void Win32Host::moveControl(GuiWindow window, int id, const GuiRect& rect) {
    if (HWND control = controlOf(window, id))
        MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

void Win32Host::resizeMainWindow(int width, int height) {
    if (!mainWindow) return;
    // The window is restored first, so the new size applies to a normal window and not to a
    // minimized or maximized one.
    ShowWindow(mainWindow, SW_RESTORE);
    SetWindowPos(mainWindow, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

void Win32Host::focusMainWindow() {
    if (mainWindow) SetFocus(mainWindow);
}

void Win32Host::postCommand(int id) {
    // Posted, not sent: the main window handles the command after the current message has
    // returned.
    if (mainWindow) PostMessageA(mainWindow, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

void Win32Host::postDestroy() {
    if (mainWindow) PostMessageA(mainWindow, WM_DESTROY, 0, 0);
}

HMENU Win32Host::menuHandle(GuiMenu menu) const {
    // Created popups are found by their offset from FirstCreatedMenu; an offset past the vector's
    // end gives null.
    if (menu >= FirstCreatedMenu) {
        size_t index = static_cast<size_t>(menu - FirstCreatedMenu);
        return index < createdMenus_.size() ? createdMenus_[index] : nullptr;
    }
    HMENU bar = mainWindow ? GetMenu(mainWindow) : nullptr;
    // Menu 1 is the bar's second drop-down; a negative number or a missing bar gives null.
    return bar && menu >= 0 ? GetSubMenu(bar, menu) : nullptr;
}

void Win32Host::checkMenuItem(int id, bool checked) {
    // By command, so the item is found in any submenu of the bar as well as on the bar itself.
    if (HMENU bar = mainWindow ? GetMenu(mainWindow) : nullptr)
        CheckMenuItem(bar, static_cast<UINT>(id), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void Win32Host::enableMenuItem(int id, bool enabled) {
    if (HMENU bar = mainWindow ? GetMenu(mainWindow) : nullptr)
        EnableMenuItem(bar, static_cast<UINT>(id), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

int Win32Host::menuItemCount(GuiMenu menu) {
    HMENU handle = menuHandle(menu);
    return handle ? GetMenuItemCount(handle) : 0;
}

GuiMenu Win32Host::createPopupMenu() {
    // A failed CreatePopupMenu still takes a number; its null handle makes every later append to
    // it do nothing.
    createdMenus_.push_back(CreatePopupMenu());
    return FirstCreatedMenu + static_cast<GuiMenu>(createdMenus_.size() - 1);
}

void Win32Host::appendPopup(GuiMenu parent, GuiMenu popup, const char* text) {
    HMENU parentHandle = menuHandle(parent), popupHandle = menuHandle(popup);
    // With MF_POPUP the popup's handle stands where the item's id would be.
    if (parentHandle && popupHandle)
        AppendMenuA(parentHandle, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popupHandle), text);
}

void Win32Host::appendMenuItem(GuiMenu menu, int id, const char* text) {
    if (HMENU handle = menuHandle(menu)) AppendMenuA(handle, MF_STRING, static_cast<UINT_PTR>(id), text);
}

void Win32Host::appendSeparator(GuiMenu menu, int id) {
    if (HMENU handle = menuHandle(menu)) AppendMenuA(handle, MF_SEPARATOR, static_cast<UINT_PTR>(id), "Separator");
}

void Win32Host::setMenuItemText(GuiMenu menu, int position, const char* text) {
    HMENU handle = menuHandle(menu);
    if (!handle || !text) return;
    // Only the string changes: the item keeps its submenu and its id.
    MENUITEMINFOA item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STRING;
    item.dwTypeData = const_cast<char*>(text);
    // TRUE means position counts places in the menu, not command ids.
    SetMenuItemInfoA(handle, static_cast<UINT>(position), TRUE, &item);
}

int Win32Host::messageBox(const char* text, const char* caption, uint32_t flags) {
    return MessageBoxA(ownerWindow(), text, caption, flags);
}

void Win32Host::beep(uint32_t type) { MessageBeep(type); }

void Win32Host::startTimer(int id, int milliseconds) {
    // Killing first means that restarting a running timer replaces it rather than leaving two
    // timers running.
    killTimer(id);
    // A timer without a window: the system chooses its id.
    UINT_PTR systemId = SetTimer(nullptr, static_cast<UINT_PTR>(id), static_cast<UINT>(milliseconds), guiTimerProc);
    // A failed SetTimer leaves no entry, so a later killTimer for this id does nothing.
    if (systemId) timers_[id] = systemId;
}

void Win32Host::killTimer(int id) {
    auto found = timers_.find(id);
    if (found == timers_.end()) return;
    // KillTimer takes the id the system gave, not the logic's.
    KillTimer(nullptr, found->second);
    timers_.erase(found);
}

PieceType Win32Host::askPromotion() {
    // Queen is set beforehand, so it is the answer if the dialog ends without setting
    // promotionChoice; DialogBoxParamA returns only once the dialog has ended.
    promotionChoice = Queen;
    DialogBoxParamA(instance_, RES_DIALOG_PAWN, mainWindow, promotionDialogProc, 0);
    return promotionChoice;
}

bool Win32Host::setClipboardText(const std::string& text) {
    if (!OpenClipboard(mainWindow)) return false;
    bool done = false;
    EmptyClipboard();
    // One byte more than the text, for the NUL that CF_TEXT data must end with.
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        if (void* target = GlobalLock(memory)) {
            std::memcpy(target, text.c_str(), text.size() + 1);
            GlobalUnlock(memory);
            // Once SetClipboardData succeeds the system owns the memory; in every other case it is
            // freed below.
            done = SetClipboardData(CF_TEXT, memory) != nullptr;
        }
        if (!done) GlobalFree(memory);
    }
    CloseClipboard();
    return done;
}

std::string Win32Host::clipboardText() {
    std::string text;
    if (!OpenClipboard(mainWindow)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        // The clipboard's text need not end where its memory ends.
        if (const char* chars = static_cast<const char*>(GlobalLock(data))) {
            size_t limit = GlobalSize(data);
            // strnlen stops at the first NUL or after GlobalSize bytes, whichever comes first, so
            // text with no NUL ends at the block's end.
            text.assign(chars, strnlen(chars, limit));
            GlobalUnlock(data);
        }
    }
    // The text was copied into the string before this, because the clipboard's handle must not be
    // used after the clipboard is closed.
    CloseClipboard();
    return text;
}
