// Shared fixture of the protocol tests: the globals that the protocol commands
// change are saved before each test and restored after it, and the output of a
// command is captured as text. No engine thread runs in these tests: requests
// stay in the slot, where the tests look at them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chess/game_record.h"
#include "chess/make_move.h"
#include "search/engine_state.h"
#include "common/run_mode.h"
#include "engine/settings.h"
#include "engine/winboard/winboard.h"
#include "tests/chess/test_setup.h"

class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sets up the chess tables before SetUp parses the start position below.
        initChessOnce();
        savedMode = runMode;
        savedPosition = currentPosition;
        // A heap copy of the whole game record. TearDown assigns it back through *savedGame, so it
        // relies on SetUp having run first.
        savedGame = std::make_unique<GameRecord>(currentGame);
        savedChess960 = chess960;
        savedLimits = searchLimits;
        savedSide = engineSide;
        savedResult = gameResult;
        savedPending = engine.pending;
        // Only the listed engine fields are copied, one by one. The stop flag and ponder state are
        // not saved: TearDown sets them to fixed values instead.
        savedEngine = EngineValues::of(engine);
        savedWinBoard = WinBoardValues::now();
        savedActive = settingsSnapshot(activeSettings);
        savedActiveName = getPlayerName(activeSettings);
        // The globals are saved before this reset, so TearDown brings back what was there before
        // the test, not the start position. Each test begins at the start position with an empty
        // move list (plyCount 0).
        parseFen(currentPosition, StartFen, currentCastling);
        currentGame.startPosition = currentPosition;
        currentGame.plyCount = 0;
    }

    void TearDown() override {
        runMode = savedMode;
        currentPosition = savedPosition;
        currentGame = *savedGame;
        chess960 = savedChess960;
        searchLimits = savedLimits;
        engineSide = savedSide;
        gameResult = savedResult;
        engine.pending = savedPending;
        // A command under test may have raised the stop flag or started pondering. These two are
        // reset to idle whatever their value was before the test.
        engine.stop.store(StopNone);
        engine.ponderState.store(NotPondering);
        savedEngine.restore(engine);
        savedWinBoard.restore();
        {
            // The map is assigned directly, so the settings mutex is held for the assignment.
            std::lock_guard<std::mutex> lock(activeSettings.mutex);
            activeSettings.values = savedActive;
        }
        // The player name is not part of the settings map, so it is restored apart from it.
        setPlayerName(activeSettings, savedActiveName);
    }

    template <class Action>
    static std::string output(Action action) {
        // Only what action writes to stdout is returned. Output to stderr still goes to the
        // console.
        testing::internal::CaptureStdout();
        action();
        return testing::internal::GetCapturedStdout();
    }

private:
    struct EngineValues {
        uint8_t debugLog;
        uint32_t ponderEnabled;
        int32_t multiPv, requestedThreads, syzygyProbeDepth, contemptMid, contemptEnd;
        std::string syzygyPath;

        static EngineValues of(const EngineState& e) {
            return {e.debugLog, e.ponderEnabled, e.multiPv, e.requestedThreads, e.syzygyProbeDepth,
                    e.contemptMid, e.contemptEnd, e.syzygyPath};
        }
        void restore(EngineState& e) const {
            e.debugLog = debugLog;
            e.ponderEnabled = ponderEnabled;
            e.multiPv = multiPv;
            e.requestedThreads = requestedThreads;
            e.syzygyProbeDepth = syzygyProbeDepth;
            e.contemptMid = contemptMid;
            e.contemptEnd = contemptEnd;
            e.syzygyPath = syzygyPath;
        }
    };

    // postThinking is read with load() and set by assignment. The other fields are plain globals,
    // copied and written back as they are.
    struct WinBoardValues {
        uint8_t quit, post;
        int32_t analyzing, periodMoves, games;
        float timeLeft, opponentTimeLeft;
        WinBoardClock clock;

        static WinBoardValues now() {
            return {wbQuit, postThinking.load(), wbAnalyzing, movesPerPeriod, pgnGameCounter,
                    wbTimeLeft, wbOpponentTimeLeft, wbClock};
        }
        void restore() const {
            wbQuit = quit;
            postThinking = post;
            wbAnalyzing = analyzing;
            movesPerPeriod = periodMoves;
            pgnGameCounter = games;
            wbTimeLeft = timeLeft;
            wbOpponentTimeLeft = opponentTimeLeft;
            wbClock = clock;
        }
    };

    // Each saved value starts value-initialised. SetUp overwrites all of them before TearDown
    // reads them.
    RunMode savedMode{};
    Position savedPosition{};
    std::unique_ptr<GameRecord> savedGame;
    uint8_t savedChess960 = 0;
    SearchLimits savedLimits{};
    EngineSide savedSide{};
    GameResult savedResult{};
    SearchRequest savedPending{};
    EngineValues savedEngine{};
    WinBoardValues savedWinBoard{};
    SettingsMap savedActive;
    std::string savedActiveName;
};

// The position after a sequence of coordinate moves from a FEN.
inline Position positionAfter(const std::string& fen, std::initializer_list<const char*> moves) {
    Position pos = positionFromFen(fen);
    for (const char* m : moves) {
        // A fresh scratch record for each move keeps the game record out of the result: only pos
        // changes. A move that fails to apply is reported with its text, and the loop goes on from
        // pos as it stands.
        GameRecord scratch{};
        EXPECT_TRUE(applyTextMove(m, pos, false, scratch)) << m;
    }
    return pos;
}
