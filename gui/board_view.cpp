// The one board view of the main window and the names of its bitmaps.
#include "gui/board_view.h"

BoardView boardView;

namespace {

constexpr const char* BitmapNames[PieceBitmapSlots] = {
    "wpawn1", "wknight1", "wbishop1", "wrook1", "wqueen1", "wking1", "square1", nullptr,
    "bpawn1", "bknight1", "bbishop1", "brook1", "bqueen1", "bking1", "square1", nullptr,
    "wpawn2", "wknight2", "wbishop2", "wrook2", "wqueen2", "wking2", "square2", nullptr,
    "bpawn2", "bknight2", "bbishop2", "brook2", "bqueen2", "bking2", "square2", nullptr,
};

}  // namespace

const char* bitmapResourceName(int slot) {
    return slot >= 0 && slot < PieceBitmapSlots ? BitmapNames[slot] : nullptr;
}
