// The PAWN dialog: the piece a pawn becomes on the last row. It closes only
// through one of the four pieces; Escape and the close command do nothing.
#include "gui/resource_ids.h"
#include "gui/win32/graphical_mode.h"

PieceType promotionChoice = Queen;

namespace {

bool pieceOfButton(int id, PieceType& piece) {
    switch (id) {
    case IDC_PROMOTE_QUEEN: piece = Queen; return true;
    case IDC_PROMOTE_ROOK: piece = Rook; return true;
    case IDC_PROMOTE_BISHOP: piece = Bishop; return true;
    case IDC_PROMOTE_KNIGHT: piece = Knight; return true;
    }
    return false;
}

}  // namespace

INT_PTR CALLBACK promotionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND: {
        PieceType piece;
        if (!pieceOfButton(LOWORD(wParam), piece)) return TRUE;
        promotionChoice = piece;
        EndDialog(dialog, 1);
        return TRUE;
    }
    }
    return FALSE;
}
