// Fixture of the interface tests: the graphical mode with a fake host, the
// standard start on the board, and every global the interface changes saved
// before each test and restored after it. No engine thread runs: requests
// stay in the engine's slot, where the tests look at them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "chess/game_record.h"
#include "chess/make_move.h"
#include "search/engine_state.h"
#include "engine/engine_threads.h"
#include "common/run_mode.h"
#include "engine/settings.h"
#include "engine/winboard/winboard.h"
#include "gui/board_setup.h"
#include "gui/board_view.h"
#include "gui/choice_menu.h"
#include "gui/engine_results.h"
#include "gui/game_clock.h"
#include "gui/main_window.h"
#include "gui/move_list.h"
#include "gui/panel_mode.h"
#include "gui/status_hold.h"
#include "search/search_reports.h"
#include "search/search_switches.h"
#include "tests/chess/test_setup.h"
#include "tests/gui/fake_host.h"

// Holds a snapshot of one Settings object taken at construction and writes it back in the
// destructor, so whatever a test changes in those settings is undone when the object is destroyed.
class SavedSettings {
public:
    // The map, the player name and each atomic display flag are read once here; the destructor
    // restores exactly these values, not the ones at any later time.
    explicit SavedSettings(Settings& s)
        : settings(s), values(settingsSnapshot(s)), name(getPlayerName(s)), displayInfo(s.DisplayInfo.load()),
          displayArrows(s.DisplayArrows.load()), autoFlip(s.AutoFlip.load()), whitePov(s.EvalWhitePOV.load()) {}
    ~SavedSettings() {
        {
            // The lock is held only while the map is assigned; the block ends it before the name
            // and the flags are written.
            std::lock_guard<std::mutex> lock(settings.mutex);
            settings.values = values;
        }
        setPlayerName(settings, name);
        settings.DisplayInfo = displayInfo;
        settings.DisplayArrows = displayArrows;
        settings.AutoFlip = autoFlip;
        settings.EvalWhitePOV = whitePov;
    }

private:
    // A reference, so the Settings must outlive this object; GuiTest resets its two snapshots in
    // TearDown, while the global settings still exist.
    Settings& settings;
    SettingsMap values;
    std::string name;
    uint8_t displayInfo, displayArrows, autoFlip, whitePov;
};

class GuiTest : public ::testing::Test {
public:
    FakeHost host;

    // Every global is saved before any is changed: the two SavedSettings are built before the
    // settings writes below, so their destructors undo those writes too.
    void SetUp() override {
        initChessOnce();
        savedGame = std::make_unique<GameRecord>(currentGame);
        savedPosition = currentPosition;
        savedMode = runMode;
        savedChess960 = chess960;
        savedSide = engineSide;
        savedResult = gameResult;
        savedLimits = searchLimits;
        savedClock = guiClock;
        savedSwitches = searchSwitches;
        savedMaxDepth = guiMaxDepth;
        savedPonder = engine.ponderEnabled;
        savedRequestedThreads = engine.requestedThreads;
        gui = std::make_unique<SavedSettings>(guiSettings);
        active = std::make_unique<SavedSettings>(activeSettings);

        runMode = Gui;
        // A fresh FakeHost is installed before any window code runs, so no chosen files, texts or
        // lists carry over from an earlier test.
        host = FakeHost();
        setGuiHost(&host);
        boardView = BoardView{};
        mainWindowState = MainWindowState{};
        statusHold = StatusHold{};
        clockDisplay = ClockDisplay{};
        moveListState = MoveListState{};
        panelMode = PanelPlay;
        savedEngineSide = EngineNone;
        engineSide = EngineNone;
        gameResult = Running;
        guiClock = GuiClock{};
        setSetting(guiSettings, "ShowLastMove", "1");
        setPlayerName(guiSettings, "Human");
        guiSettings.DisplayArrows = 1;
        guiSettings.DisplayInfo = 0;
        guiSettings.AutoFlip = 0;
        guiSettings.EvalWhitePOV = 0;
        startFrom(StartFen);
        // Clears results, search information and status text that an earlier test or the start
        // position may have left, and marks the status as already shown.
        drainQueues();
    }

    // Runs in the reverse direction of SetUp: queues are emptied and the host detached before the
    // saved globals are written back.
    void TearDown() override {
        drainQueues();
        // A set-up panel left open must not outlive this test's host.
        closeSetupPanel();
        setGuiHost(nullptr);
        // With no engine thread running, a request a test made stays in these slots; clearing both
        // keeps it from reaching the next test.
        engine.pending.pending = 0;
        engine.pending.mode = SearchMode::None;
        engine.current.pending = 0;
        engine.current.mode = SearchMode::None;
        engine.stop.store(StopNone);
        engine.ponderState.store(NotPondering);
        engine.ponderEnabled = savedPonder;
        engine.requestedThreads = savedRequestedThreads;
        currentGame = *savedGame;
        currentPosition = savedPosition;
        runMode = savedMode;
        chess960 = savedChess960;
        engineSide = savedSide;
        gameResult = savedResult;
        searchLimits = savedLimits;
        guiClock = savedClock;
        searchSwitches = savedSwitches;
        guiMaxDepth = savedMaxDepth;
        panelMode = PanelPlay;
        boardView = BoardView{};
        mainWindowState = MainWindowState{};
        // Resetting the snapshots runs their destructors, which restore guiSettings and
        // activeSettings.
        gui.reset();
        active.reset();
    }

    // A new record starting from the position, shown on the board.
    void startFrom(const std::string& fen) {
        // Setting plyCount to 0 discards the moves of the previous record; the board and the
        // record's start are the same position.
        currentPosition = positionFromFen(fen);
        currentGame.startPosition = currentPosition;
        currentGame.plyCount = 0;
    }

    // Plays coordinate moves into the record and onto the board.
    void play(std::initializer_list<const char*> moves) {
        // ASSERT_TRUE returns only from this helper: moves before an illegal one stay played, and
        // the test goes on unless it checks for a fatal failure.
        for (const char* text : moves) {
            Move move = parseCoordinateMove(text);
            ASSERT_TRUE(isMoveLegal(currentPosition, move, true, KindAny)) << text;
            // The move is appended while currentPosition is still the position before it, so
            // makeMove must come after.
            appendMoveToRecord(currentGame, move, currentPosition);
            makeMove(currentPosition, move);
        }
    }

    static void drainQueues() {
        {
            std::lock_guard<std::mutex> lock(resultQueueMutex);
            bestMoveQueue.clear();
            ponderMoveQueue.clear();
            rootKeyQueue.clear();
        }
        {
            std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
            searchInfoQueue.clear();
        }
        std::lock_guard<std::mutex> lock(statusMutex);
        statusText.clear();
        statusState = StatusShown;
    }

    // The centre of a square in client coordinates.
    static GuiPoint centreOf(int square) {
        // Integer division rounds down: a square spanning 0 to 51 has its centre at 25.
        GuiRect r = squareRectOf(square);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static GuiRect squareRectOf(int square);

    // Square 0 is a8 and files run left to right along each rank, so "e2" gives 4 + 8 * 6 = 52 and
    // h1 gives 63.
    static int sq(const char* name) { return (name[0] - 'a') + 8 * ('8' - name[1]); }

private:
    std::unique_ptr<GameRecord> savedGame;
    Position savedPosition{};
    RunMode savedMode{};
    uint8_t savedChess960 = 0;
    EngineSide savedSide{};
    GameResult savedResult{};
    SearchLimits savedLimits{};
    GuiClock savedClock{};
    SearchSwitches savedSwitches{};
    int32_t savedMaxDepth = 0;
    uint32_t savedPonder = 0;
    int32_t savedRequestedThreads = 0;
    std::unique_ptr<SavedSettings> gui, active;
};

#include "gui/layout.h"
// Reads the current boardView, so the rectangle follows whatever size the last resize set; SetUp
// resets boardView to its default.
inline GuiRect GuiTest::squareRectOf(int square) { return squareRect(boardView, square); }
