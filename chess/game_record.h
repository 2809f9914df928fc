// One game: its start position, the moves as long-algebraic text, a comment per
// move and the position key after every ply (for repetition tests).
#pragma once

#include <cstdint>
#include <string>

#include "chess/move_text.h"
#include "chess/position.h"

constexpr int GameRecordSlots = 1000;
constexpr int MaxRecordedPlies = 996;

struct GameRecord {
    Position startPosition;
    int32_t plyCount;
    char moveText[GameRecordSlots][MoveTextSize];
    std::string comment[GameRecordSlots];
    uint64_t keyHistory[2 * GameRecordSlots];
};

// The game being played or shown; allocated zero-filled at start-up, never freed.
extern GameRecord& currentGame;

// Clock bookkeeping of the graphical interface, charged here when moves are recorded.
// elapsedMs is by colour (White, Black): a game may start with either side to
// move at ply 0, and each side's clock must still be its own.
struct GuiClock {
    int32_t elapsedMs[2];
    int64_t startTick;
    float gameMinutes = 5.0f;       // base time per player, from "Minutes"
    float incrementSeconds = 5.0f;  // added per move made, from "Seconds"
    uint8_t running;                // from the first move until a game is loaded from a file
    uint8_t timeLossDeclared;
};
extern GuiClock guiClock;
extern GameResult gameResult;

// The longest time control the clock holds: its elapsed counters count up to
// 2^31 ms (about 596 hours), so neither the base time nor one move's increment
// may be longer, and neither is negative.
constexpr int32_t MaxClockMinutes = INT32_MAX / 60000;
constexpr int32_t MaxClockIncrementSeconds = INT32_MAX / 1000;
constexpr int32_t clampClockMinutes(int64_t m) { return m < 0 ? 0 : m > MaxClockMinutes ? MaxClockMinutes : int32_t(m); }
constexpr int32_t clampClockIncrement(int64_t s) {
    return s < 0 ? 0 : s > MaxClockIncrementSeconds ? MaxClockIncrementSeconds : int32_t(s);
}

// The time since the clock last switched goes to `side`'s counter while the
// game runs, and the clock switches now: at every move recorded in
// currentGame, and whenever the game goes on from another of its positions.
void chargeGuiClock(Color side);

// Moves past the recording limit are still played but leave neither text nor
// key: a repetition test of a position at `ply` reads only the keys the record
// holds, and only positions up to plyCount can be rebuilt from it.
inline int recordedKeyCount(int ply) { return ply < MaxRecordedPlies ? ply : MaxRecordedPlies; }
inline bool recordReaches(const GameRecord& record, int ply) { return ply <= record.plyCount; }

void appendMoveToRecord(GameRecord& record, Move move, const Position& before);
void replayRecordToPly(GameRecord& record, Position& out, int n);
