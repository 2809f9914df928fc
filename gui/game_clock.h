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
    // By side: its clock ran while nobody could lose on time (nobody's or
    // both sides were the engine's, or no time control was set).
    bool ranWithoutFlagFall[2] = {false, false};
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
// Whether a side that runs out of time loses: the engine plays one side and
// a time control is set.
bool lossOnTimeApplies();
// Time that ran while nobody could lose on time makes no flag fall once one
// can: a side whose clock ran then keeps at least one increment for the move
// it makes now or next, from now on. Until then the running clock is noted.
void settleTimeRunWithoutFlagFall();
void updateClocks(bool checkLoss);
void setEngineClock(Color side);
void invalidateClockButtons();
