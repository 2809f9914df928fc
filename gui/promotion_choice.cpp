// The promotion piece asked of the user in the PAWN dialog when a pawn was
// moved to the last row without naming one.
#include "chess/move_text.h"
#include "gui/main_window.h"

PieceType askPromotionPiece() {
    if (!interfaceVisible()) return Queen;
    PieceType choice = guiHost()->askPromotion();
    // The dialog offers only these four; anything else would make no move.
    return choice == Queen || choice == Rook || choice == Bishop || choice == Knight ? choice : Queen;
}
