// The interface logic's host on Windows: GDI drawing on the main window, the
// controls of the child windows, the menus, message boxes, the timer, the
// promotion dialog and the clipboard. Only the window thread calls it.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <vector>

#include "gui/gui_host.h"
#include "gui/win32/dialog_window.h"

class Win32Host final : public GuiHost {
public:
    explicit Win32Host(HINSTANCE instance) : instance_(instance) {}
    ~Win32Host() override;

    // Loads the bitmaps of the 32 slots from the program's resources.
    void loadBitmaps();

    void beginDraw() override;
    void endDraw() override;
    void fillRect(const GuiRect& rect, GuiColor color) override;
    void frameRect(const GuiRect& rect, GuiColor color) override;
    void drawBitmap(int slot, const GuiRect& target) override;
    void drawLine(GuiPoint from, GuiPoint to, GuiColor color, int width) override;
    void fillGradientTriangle(const GuiPoint (&vertices)[3], GuiColor color) override;
    void drawLabel(const GuiRect& rect, const char* text, GuiColor color, uint32_t align) override;

    void setControlText(GuiWindow window, int id, const char* text) override;
    void invalidateControl(GuiWindow window, int id) override;
    void invalidateMain() override;
    void listReset(GuiWindow window, int id) override;
    void listAdd(GuiWindow window, int id, const char* text) override;
    void listDelete(GuiWindow window, int id, int index) override;
    void listSelect(GuiWindow window, int id, int index) override;
    void moveWindow(GuiWindow window, const GuiRect& rect) override;
    void moveControl(GuiWindow window, int id, const GuiRect& rect) override;
    void resizeMainWindow(int width, int height) override;
    void focusMainWindow() override;
    void postCommand(int id) override;
    void postDestroy() override;

    void checkMenuItem(int id, bool checked) override;
    void enableMenuItem(int id, bool enabled) override;
    int menuItemCount(GuiMenu menu) override;
    GuiMenu createPopupMenu() override;
    void appendPopup(GuiMenu parent, GuiMenu popup, const char* text) override;
    void appendMenuItem(GuiMenu menu, int id, const char* text) override;
    void appendSeparator(GuiMenu menu, int id) override;
    void setMenuItemText(GuiMenu menu, int position, const char* text) override;

    int messageBox(const char* text, const char* caption, uint32_t flags) override;
    void beep(uint32_t type) override;
    void startTimer(int id, int milliseconds) override;
    void killTimer(int id) override;
    PieceType askPromotion() override;
    int runModalDialog(const char* templateName, DialogLogic& logic) override;
    bool chooseFile(bool save, std::string& fileName, const char* description, const char* pattern) override;
    DialogControls* openChildDialog(GuiWindow window, const char* templateName, DialogLogic& logic) override;
    void showChildDialog(GuiWindow window) override;
    void raiseWindow(GuiWindow window) override;
    void closeChildDialog(GuiWindow window) override;
    bool openTunerDialog(TunerDialogLogic& logic) override;


    bool setClipboardText(const std::string& text) override;
    std::string clipboardText() override;

private:
    HMENU menuHandle(GuiMenu menu) const;
    // What a file dialog or a message box belongs to: the modal dialog in
    // which the user works, else the main window. A window disables its owner
    // while it is open and enables it when it closes: owned by the main window,
    // it would free the main window under a modal dialog that is still open.
    HWND ownerWindow() const;
    // A drawing target exists only inside beginDraw/endDraw.
    bool drawing() const { return windowDc_ != nullptr; }

    HINSTANCE instance_;
    HBITMAP bitmaps_[32] = {};
    HDC windowDc_ = nullptr;
    HDC memoryDc_ = nullptr;
    // Popups made at run time, numbered from FirstCreatedMenu on.
    std::vector<HMENU> createdMenus_;
    // The logic's timer ids and the ids the system gave the window-less timers.
    std::map<int, UINT_PTR> timers_;
    // The open child dialogs by window: what their procedure reads, and the
    // controls the logic keeps while they are open.
    struct ChildDialog {
        DialogBinding binding{};
        std::unique_ptr<Win32DialogControls> controls;
    };
    std::map<int, ChildDialog> childDialogs_;
    // The innermost modal dialog open, while runModalDialog runs.
    const DialogBinding* modalDialog_ = nullptr;
};
