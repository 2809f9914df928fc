// The side panel's clocks and the loss on time.
#include "gui/game_clock.h"

#include <algorithm>
#include <cstdio>

#include "chess/make_move.h"
#include "search/engine_state.h"
#include "engine/engine_threads.h"
#include "common/run_mode.h"
#include "engine/time_allocation.h"
#include "gui/engine_results.h"
#include "gui/main_window.h"
#include "gui/resource_ids.h"
#include "gui/side_panel.h"
#include "platform/platform.h"

ClockDisplay clockDisplay;

namespace {

struct ClockReading {
    int32_t whiteSeconds, blackSeconds;
    int32_t whiteRemaining, blackRemaining;  // not clamped
};

// The clocks go by the position on the board, not by the record's end: after
// a Retract or a step back the game goes on from the board, where a move cuts
// the record, and a side whose move was taken back is no longer to move.
int gamePly() { return currentPosition.ply; }

// The plies played since the game's start position. A position read from a
// FEN starts at ply 0 whichever side is to move, so the plies' parity does not
// tell whose clock is whose: the side to move at the start does.
int playedPlies(int ply) { return std::max(ply - int(currentGame.startPosition.ply), 0); }

Color sideToMoveAt(int ply) {
    Color first = Color(currentGame.startPosition.sideToMove);
    return playedPlies(ply) & 1 ? ~first : first;
}

int movesMadeBy(Color side, int ply) {
    int plies = playedPlies(ply);
    return side == Color(currentGame.startPosition.sideToMove) ? (plies + 1) / 2 : plies / 2;
}

// Elapsed milliseconds with the running move added, kept inside 32 bits.
int32_t elapsedWithRunningMove(Color side, int ply) {
    int64_t ms = guiClock.elapsedMs[side];
    if (clockRuns() && sideToMoveAt(ply) == side) ms += platform::monotonicMs() - guiClock.startTick;
    return int32_t(std::clamp<int64_t>(ms, 0, INT32_MAX));
}

// The base time and the increments earned, but never less than one increment
// for each move the side has made and the one it is making: a game of no base
// time and an increment gives each move its increment, the first one too.
double allowanceSeconds(Color side, int ply) {
    double made = movesMadeBy(side, ply), increment = guiClock.incrementSeconds;
    return std::max(made * increment + double(guiClock.gameMinutes) * 60, (made + 1) * increment);
}

// Whole seconds, held inside 32 bits however many increments were earned.
int allowanceOf(Color side, int ply) {
    return int(std::clamp(allowanceSeconds(side, ply), double(INT32_MIN), double(INT32_MAX)));
}

ClockReading readClock(int ply) {
    ClockReading r;
    r.whiteSeconds = elapsedWithRunningMove(White, ply) / 1000;
    r.blackSeconds = elapsedWithRunningMove(Black, ply) / 1000;
    int whiteAllowance = allowanceOf(White, ply);
    int blackAllowance = allowanceOf(Black, ply);
    r.whiteRemaining = guiClock.running ? whiteAllowance - r.whiteSeconds : whiteAllowance;
    r.blackRemaining = guiClock.running ? blackAllowance - r.blackSeconds : blackAllowance;
    return r;
}

void showClockTexts(const ClockReading& r) {
    char white[ClockTextSize], black[ClockTextSize];
    formatClockText(white, r.whiteSeconds);
    formatClockText(black, r.blackSeconds);
    formatClockText(clockDisplay.whiteClockText, std::max(r.whiteRemaining, 0));
    formatClockText(clockDisplay.blackClockText, std::max(r.blackRemaining, 0));
    if (!interfaceVisible()) return;
    guiHost()->setControlText(GuiWindow::Panel, IDC_WHITE_ELAPSED, white);
    guiHost()->setControlText(GuiWindow::Panel, IDC_BLACK_ELAPSED, black);
    invalidateClockButtons();
}

bool timeControlSet() { return guiClock.gameMinutes != 0 || guiClock.incrementSeconds > 0; }

// The side's time used is cut back so that one increment is left of its allowance.
void keepOneIncrement(Color side, int ply) {
    if (guiClock.incrementSeconds <= 0) return;
    double mostMs = (allowanceSeconds(side, ply) - guiClock.incrementSeconds) * 1000;
    if (guiClock.elapsedMs[side] > mostMs) guiClock.elapsedMs[side] = int32_t(std::max(mostMs, 0.0));
}

void declareLossOnTime(GameResult result, const char* text) {
    gameResult = result;
    guiClock.timeLossDeclared = 1;
    if (interfaceVisible()) guiHost()->beep(64);
    showStatus(text);
    if (engineWorksOn(engine, SearchMode::Ponder)) stopSearch(engine, StopAbort);
}

}  // namespace

void formatClockText(char (&out)[ClockTextSize], int32_t seconds) {
    std::snprintf(out, sizeof out, "%d:%.2d", seconds / 60, seconds % 60);
}

void restartGameClock() {
    clockDisplay.standing = false;
    clockDisplay.ranWithoutFlagFall[White] = clockDisplay.ranWithoutFlagFall[Black] = false;
    guiClock.elapsedMs[0] = guiClock.elapsedMs[1] = 0;
    guiClock.startTick = platform::monotonicMs();
    guiClock.timeLossDeclared = 0;
}

void startGameClockIfStopped() {
    if (guiClock.running) return;
    if (runMode == Gui) restartGameClock();
    guiClock.running = 1;
}

void chargeClockBeforeLeavingPosition() {
    if (clockDisplay.standing)
        guiClock.startTick = platform::monotonicMs();
    else
        chargeGuiClock(sideToMoveAt(gamePly()));
}

bool clockRuns() { return gameResult == Running && guiClock.running && !clockDisplay.standing; }

void setClocksStanding(bool stand) {
    bool stood = clockDisplay.standing;
    if (stand && !stood) chargeGuiClock(sideToMoveAt(gamePly()));
    // While they stand the clocks count nothing, and a move made meanwhile is
    // charged nothing; when they run again, they run from now.
    if (stood) guiClock.startTick = platform::monotonicMs();
    if (stand == stood) return;
    clockDisplay.standing = stand;
    invalidateClockButtons();
}

bool lossOnTimeApplies() { return (engineSide == EngineWhite || engineSide == EngineBlack) && timeControlSet(); }

void settleTimeRunWithoutFlagFall() {
    int ply = gamePly();
    bool (&ran)[2] = clockDisplay.ranWithoutFlagFall;
    if (!lossOnTimeApplies()) {
        if (clockRuns()) ran[sideToMoveAt(ply)] = true;
        return;
    }
    if (!ran[White] && !ran[Black]) return;
    // The move under way is charged up to now, so that its time is settled
    // with the rest and runs on from now.
    if (clockRuns()) chargeGuiClock(sideToMoveAt(ply));
    for (Color side : {White, Black}) {
        if (ran[side]) keepOneIncrement(side, ply);
        ran[side] = false;
    }
}

void updateClocks(bool checkLoss) {
    settleTimeRunWithoutFlagFall();
    int ply = gamePly();
    ClockReading r = readClock(ply);
    if (r.whiteSeconds != clockDisplay.lastWhiteSeconds || r.blackSeconds != clockDisplay.lastBlackSeconds ||
        ply != clockDisplay.lastPly) {
        showClockTexts(r);
        clockDisplay.lastWhiteSeconds = r.whiteSeconds;
        clockDisplay.lastBlackSeconds = r.blackSeconds;
        clockDisplay.lastPly = ply;
    }
    if (!checkLoss || !clockRuns() || guiClock.timeLossDeclared || !lossOnTimeApplies()) return;
    // Only the side to move can lose on time: the other's clock stands.
    Color toMove = sideToMoveAt(ply);
    if (toMove == Black && r.blackRemaining <= 0)
        declareLossOnTime(WhiteWins, "Result 1-0\n(Black loses on time.)");
    else if (toMove == White && r.whiteRemaining <= 0)
        declareLossOnTime(BlackWins, "Result 0-1\n(White loses on time.)");
}

void setEngineClock(Color side) {
    if (runMode != Gui) return;
    if (searchLimits.maxSecondsPerMove != 0) {
        searchLimits.targetTime = float(searchLimits.maxSecondsPerMove);
        return;
    }
    double remainingMs = allowanceSeconds(side, gamePly()) * 1000 - guiClock.elapsedMs[side];
    allocateTime(engine, float(remainingMs * 0.001), 0, guiClock.incrementSeconds);
}

void invalidateClockButtons() {
    if (!interfaceVisible()) return;
    guiHost()->invalidateControl(GuiWindow::Panel, IDC_WHITE_CLOCK);
    guiHost()->invalidateControl(GuiWindow::Panel, IDC_BLACK_CLOCK);
}

ClockButtonFace clockButtonFace(int id) {
    bool white = id == IDC_WHITE_CLOCK;
    const char* text = white ? clockDisplay.whiteClockText : clockDisplay.blackClockText;
    if (!clockRuns()) return {text, ClockColors::Unchanged};
    bool whiteToMove = sideToMoveAt(gamePly()) == White;
    return {text, white == whiteToMove ? ClockColors::ToMove : ClockColors::Waiting};
}
