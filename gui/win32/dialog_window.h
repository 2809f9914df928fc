// Dialogs on Windows: DialogControls over a dialog's HWND, and the one
// dialog procedure that hands WM_INITDIALOG and WM_COMMAND to a DialogLogic.
#pragma once

#include <windows.h>

#include "gui/dialog_host.h"

// What logicDialogProc is given as the creation parameter; it must live as
// long as the dialog (modal runs keep it on their stack).
struct DialogBinding {
    DialogLogic* logic;
    bool modal;  // EndDialog for a modal dialog, DestroyWindow for a modeless one
    HWND window = nullptr;  // the dialog, once it has been made
};

class Win32DialogControls final : public DialogControls {
public:
    Win32DialogControls(HWND dialog, bool modal) : dialog_(dialog), modal_(modal) {}
    std::string text(int id) override;
    void setText(int id, const std::string& text) override;
    bool checked(int id) override;
    void setChecked(int id, bool on) override;
    void enable(int id, bool on) override;
    void listReset(int id) override;
    void listAdd(int id, const std::string& text) override;
    int listSelection(int id) override;
    void listSelect(int id, int index) override;
    std::string listText(int id, int index) override;
    void end(int result) override;
    HWND handle() const { return dialog_; }

private:
    HWND dialog_;
    bool modal_;
};

// The procedure of every dialog with a DialogLogic; a DialogBinding comes as
// the creation parameter (DialogBoxParamA / CreateDialogParamA).
INT_PTR CALLBACK logicDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
