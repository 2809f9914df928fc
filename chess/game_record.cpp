// The game record: storing moves as long-algebraic text with the key history
// and the interface's clock charge, and replaying the record to any ply.
#include "chess/game_record.h"

#include <cstdint>
#include <cstring>

#include "common/run_mode.h"
#include "platform/platform.h"

// Allocated zero-filled before main and never freed, so threads still running at
// exit never see a destroyed record.
GameRecord& currentGame = *new GameRecord();
GuiClock guiClock{};
GameResult gameResult = Running;

namespace {

constexpr int KeyHistorySlots = 2 * GameRecordSlots;

// Only the ply decides: a move made after taking moves back from a full record
// cuts the record and must still be stored, or board and record fall out of step.
bool recordHasRoom(int ply) { return ply >= 0 && ply < MaxRecordedPlies; }

void noteKey(GameRecord& record, const Position& pos) {
    if (pos.ply < KeyHistorySlots) record.keyHistory[pos.ply] = pos.hash;
}

// A clock that was never started must not overflow the counter.
void chargeClock(int32_t& counter, int64_t elapsed) {
    if (elapsed < 0) elapsed = 0;
    int64_t total = int64_t(counter) + elapsed;
    counter = total > INT32_MAX ? INT32_MAX : int32_t(total);
}

}  // namespace

// A game that is over has no running move: its clocks stand.
void chargeGuiClock(Color side) {
    int64_t now = platform::monotonicMs();
    if (gameResult == Running) chargeClock(guiClock.elapsedMs[side & 1], now - guiClock.startTick);
    guiClock.startTick = now;
}

void appendMoveToRecord(GameRecord& record, Move move, const Position& before) {
    int p = before.ply;
    if (!recordHasRoom(p)) {
        postStatusMessage("Hit Maximum Move Number");
        return;
    }
    if (&record == &currentGame) {
        // Also a move made after going back in the game: the game goes on
        // from there, and its mover's clock has run since it last switched.
        chargeGuiClock(Color(before.sideToMove & 1));
        record.keyHistory[p] = before.hash;
        gameResult = Running;
    }
    record.plyCount = p + 1;
    moveToText(record.moveText[p], move, before, LongAlgebraic);
}

void replayRecordToPly(GameRecord& record, Position& out, int n) {
    out = record.startPosition;
    if (n < 1) return;
    for (int i = 0; i < record.plyCount && i < n && i < GameRecordSlots; i++) {
        noteKey(record, out);
        // A slot filled by a reader may lack its final zero.
        char text[MoveTextSize + 1];
        std::memcpy(text, record.moveText[i], MoveTextSize);
        text[MoveTextSize] = 0;
        applyTextMove(text, out, false, record);
        noteKey(record, out);
    }
}
