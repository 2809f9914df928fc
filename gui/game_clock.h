// The game clock as the side panel shows it: elapsed and remaining time of
// both sides, the loss on time, and the engine's time for its next move. The
// clock's counters themselves (GuiClock) are charged by the game record.
#pragma once

#include <cstdint>

#include "chess/game_record.h"

constexpr int ClockTextSize = 30;

struct ClockDisplay {
    char whiteClockText[ClockTextSize] = "0:00";
    char blackClockText[ClockTextSize] = "0:00";
    // Values of the last refresh; only a change redraws.
    int32_t lastWhiteSeconds = -1;
    int32_t lastBlackSeconds = -1;
    int32_t lastPly = -1;
    // The engine is to move and does not search (a game stepped back to its
    // turn waits for Move): both clocks stand, and nobody loses on time.
    bool standing = false;
};

extern ClockDisplay clockDisplay;

// "%d:%.2d" of minutes and seconds.
void formatClockText(char (&out)[ClockTextSize], int32_t seconds);

// Both elapsed times 0 from now, no loss declared.
void restartGameClock();
// Starts the clock with the first move or engine search of a game.
void startGameClockIfStopped();
// Before the board shows another position of the game (a Retract, a step
// through the moves): the side whose clock ran is charged until now, and from
// now on the clock runs for the side to move in the position shown.
void chargeClockBeforeLeavingPosition();
// Whether the side to move's clock runs now.
bool clockRuns();
// Stands both clocks, the mover charged until now, or lets the side to move's run on from now.
void setClocksStanding(bool stand);
void updateClocks(bool checkLoss);
void setEngineClock(Color side);
void invalidateClockButtons();
