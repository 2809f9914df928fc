// Moves entered with the mouse: a press selects a piece of the side to move,
// a second press (or the release after a drag) on a target square makes the
// move; pawns reaching the last row ask for their piece.
#pragma once

#include <cstdint>

// One press, or a release while a square is selected, at the client point.
void boardPress(int32_t x, int32_t y);
// Whether the engine thinks on its own move now (board input is then ignored).
bool engineThinksOnItsMove();
