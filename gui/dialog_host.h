// The seam between a dialog's logic and its window: DialogControls is what
// the logic reads and writes in one open dialog (texts, check boxes, combo
// boxes, enabling, closing), DialogLogic is what the window tells the logic
// (initialisation and commands). The Win32 side implements DialogControls
// over the dialog's HWND; the tests implement it with plain maps, so that
// what a dialog shows and writes back is checked without a window system.
#pragma once

#include <string>

class DialogControls {
public:
    virtual ~DialogControls() = default;
    virtual std::string text(int id) = 0;
    virtual void setText(int id, const std::string& text) = 0;
    virtual bool checked(int id) = 0;
    virtual void setChecked(int id, bool on) = 0;
    virtual void enable(int id, bool on) = 0;
    // Combo and list boxes: empty, append a line, the selected line (-1 for
    // none), select a line.
    virtual void listReset(int id) = 0;
    virtual void listAdd(int id, const std::string& text) = 0;
    virtual int listSelection(int id) = 0;
    virtual void listSelect(int id, int index) = 0;
    // The text of a line of a combo or list box; empty for no such line.
    virtual std::string listText(int id, int index) { (void)id; (void)index; return {}; }
    // Closes the dialog; a modal dialog's run answers the result.
    virtual void end(int result) = 0;
};

class DialogLogic {
public:
    virtual ~DialogLogic() = default;
    // WM_INITDIALOG.
    virtual void onInit(DialogControls& dialog) = 0;
    // WM_COMMAND with the control id and the notification code; answers
    // whether the logic handled it. The close box arrives as IDCANCEL (2).
    virtual bool onCommand(DialogControls& dialog, int id, int notification) = 0;
};

// Dialog results and the standard button ids, with the values of Win32.
constexpr int DialogIdOk = 1, DialogIdCancel = 2;
