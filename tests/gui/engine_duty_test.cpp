// The window's one rule for the engine and the clocks, after every action and
// timer tick: who searches, whose clock runs, and which engine move is played.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

#include "engine/engine_threads.h"
#include "engine/hash_size.h"
#include "engine/settings.h"
#include "gui/engine_duty.h"
#include "gui/resource_ids.h"
#include "gui/side_panel.h"
#include "platform/platform.h"
#include "tests/gui/gui_fixture.h"
#include "tests/search/search_fixture.h"

namespace {

enum class Search { None, Think, Ponder, Analyze };
enum class Lit { None, White, Black };

struct ActionCase {
    const char* what;
    std::function<void(FakeHost&)> act;
    Search search;  // after the action and one tick
    Lit lit;
    bool played;  // a move found for the board is played
};

class GuiEngineDuty : public GuiTest {
protected:
    void SetUp() override {
        initSearchOnce();
        GuiTest::SetUp();
        guiClock.gameMinutes = 2;
        guiClock.incrementSeconds = 1;
        engine.ponderEnabled = 1;
        engine.stop.store(StopNone);
    }

    // A game under way: the clocks run and the engine plays `side`.
    void gameAfter(std::initializer_list<const char*> moves, EngineSide side) {
        play(moves);
        engineSide = side;
        guiClock.running = 1;
        restartGameClock();
    }
    // The engine Black thinks on its move after 1. e4.
    void engineThinks() {
        gameAfter({"e2e4"}, EngineBlack);
        startEngineMoveIfDue();
        ASSERT_EQ(searchNow(), Search::Think);
    }
    // The engine Black ponders on 2. Nf3 after 1. e4 e5, White to move.
    void enginePonders() {
        gameAfter({"e2e4", "e7e5"}, EngineBlack);
        startPonder(parseCoordinateMove("g1f3"));
        ASSERT_EQ(searchNow(), Search::Ponder);
    }

    static Search searchNow() {
        std::lock_guard<std::mutex> lock(engine.mutex);
        if (!engine.pending.pending) return Search::None;
        switch (engine.pending.mode) {
        case SearchMode::Think: return Search::Think;
        case SearchMode::Ponder: return Search::Ponder;
        case SearchMode::Analyze: return Search::Analyze;
        default: return Search::None;
        }
    }
    static Lit litClock() {
        if (clockButtonFace(IDC_WHITE_CLOCK).colors == ClockColors::ToMove) return Lit::White;
        if (clockButtonFace(IDC_BLACK_CLOCK).colors == ClockColors::ToMove) return Lit::Black;
        return Lit::None;
    }
    // The engine reports a move for the position on the board; the timer ticks.
    static bool answerForBoardIsPlayed() {
        uint64_t before = positionKeyOf(currentPosition);
        queueEngineResult(fallbackMove(currentPosition, engine.tt), NullMove, before);
        onTimer();
        return positionKeyOf(currentPosition) != before;
    }
    static void pressSetupCancel(FakeHost& host) { ASSERT_TRUE(host.pressChild(GuiWindow::SetupPanel, IDC_SETUP_CANCEL)); }

    // Each action from the same start, checked after it and one tick; a loss
    // on time keeps its message over whatever the stopped search reports.
    template <size_t N>
    void runFrom(const std::function<void()>& start, const ActionCase (&cases)[N]) {
        for (const ActionCase& c : cases) {
            SCOPED_TRACE(c.what);
            startFrom(StartFen);
            gameResult = Running;
            panelMode = PanelPlay;
            start();
            c.act(host);
            onTimer();
            EXPECT_EQ(searchNow(), c.search);
            EXPECT_EQ(litClock(), c.lit);
            if (gameResult != Running) {
                EXPECT_NE(host.panelText(IDC_STATUS_TEXT).find("loses on time"), std::string::npos)
                    << "no figures over it";
            }
            EXPECT_EQ(answerForBoardIsPlayed(), c.played);
            closeSetupPanel();
            stopSearch(engine, StopAbort);
            engine.stop.store(StopNone);
        }
    }
};


void panel(int id) { onPanelCommand(id); }

// An action that leaves the board where it is leaves the search alone; one
// that leaves the engine to move at the record's end starts it; one that
// takes the engine's side from it, or ends the game, stops it and nothing of
// it is played.
TEST_F(GuiEngineDuty, EveryActionWhileTheEngineThinksLeavesOneSearchForTheSideItPlays) {
    const ActionCase cases[] = {
        {"Engine Plays White", [](FakeHost&) { onMenuCommand(IDM_ENGINE_WHITE); }, Search::None, Lit::Black, false},
        {"2 Player", [](FakeHost&) { onMenuCommand(IDM_TWO_PLAYER); }, Search::None, Lit::Black, false},
        {"loss on time",
         [](FakeHost&) {
             guiClock.gameMinutes = 0;
             guiClock.startTick -= 5000;
         },
         Search::None, Lit::None, false},
        {"|> at the end", [](FakeHost&) { panel(IDC_GO_END); }, Search::Think, Lit::Black, true},
        {"the shown line picked", [](FakeHost&) { onMoveListPicked(0); }, Search::Think, Lit::Black, true},
        {"< then >", [](FakeHost&) { panel(IDC_GO_BACK), panel(IDC_GO_FORWARD); }, Search::Think, Lit::Black, true},
        {"set-up then Cancel",
         [this](FakeHost& h) {
             onMenuCommand(IDM_SETUP_BOARD);
             onTimer();
             pressSetupCancel(h);
         },
         Search::Think, Lit::Black, true},
        {"Analyze on and off", [](FakeHost&) { panel(IDC_ANALYZE_MODE), panel(IDC_ANALYZE_MODE); }, Search::Think,
         Lit::Black, true},
        {"Book on and off", [](FakeHost&) { panel(IDC_BOOK_MODE), panel(IDC_BOOK_MODE); }, Search::Think, Lit::Black,
         true},
    };
    runFrom([this] { engineThinks(); }, cases);
}

TEST_F(GuiEngineDuty, EveryActionWhileTheEnginePondersLeavesOneSearchForTheSideItPlays) {
    const ActionCase cases[] = {
        {"Engine Plays White", [](FakeHost&) { onMenuCommand(IDM_ENGINE_WHITE); }, Search::Think, Lit::White, true},
        {"2 Player", [](FakeHost&) { onMenuCommand(IDM_TWO_PLAYER); }, Search::None, Lit::White, false},
        {"loss on time",
         [](FakeHost&) {
             guiClock.gameMinutes = 0;
             guiClock.startTick -= 5000;
         },
         Search::None, Lit::None, false},
        {"|> at the end", [](FakeHost&) { panel(IDC_GO_END); }, Search::Ponder, Lit::White, false},
        {"the shown line picked", [](FakeHost&) { onMoveListPicked(0); }, Search::Ponder, Lit::White, false},
        // Onto the engine's turn before the record's end: the game waits for Move.
        {"<", [](FakeHost&) { panel(IDC_GO_BACK); }, Search::None, Lit::None, false},
        {"< then >", [](FakeHost&) { panel(IDC_GO_BACK), panel(IDC_GO_FORWARD); }, Search::None, Lit::White, false},
        {"set-up then Cancel",
         [this](FakeHost& h) {
             onMenuCommand(IDM_SETUP_BOARD);
             onTimer();
             pressSetupCancel(h);
         },
         Search::None, Lit::White, false},
        {"Analyze on and off", [](FakeHost&) { panel(IDC_ANALYZE_MODE), panel(IDC_ANALYZE_MODE); }, Search::None,
         Lit::White, false},
        {"Book on and off", [](FakeHost&) { panel(IDC_BOOK_MODE), panel(IDC_BOOK_MODE); }, Search::None, Lit::White,
         false},
    };
    runFrom([this] { enginePonders(); }, cases);
}

// Retract with nothing to take back leaves the board, and the engine White
// goes on thinking on its first move.
TEST_F(GuiEngineDuty, RetractWithNothingToTakeBackLeavesTheEnginesSearch) {
    gameAfter({}, EngineWhite);
    startEngineMoveIfDue();
    engine.stop.store(StopNone);  // as the engine thread takes the request
    panel(IDC_RETRACT);
    onTimer();
    EXPECT_NE(engine.stop.load(), StopAbort) << "the search is not stopped";
    EXPECT_EQ(searchNow(), Search::Think);
    EXPECT_EQ(litClock(), Lit::White);
    EXPECT_TRUE(answerForBoardIsPlayed());
}

// Stepped back onto the engine's turn, the game waits with both clocks
// standing: nobody loses on time, and the time used does not count.
TEST_F(GuiEngineDuty, TheEnginesTurnBeforeTheRecordsEndWaitsWithTheClocksStanding) {
    enginePonders();
    panel(IDC_GO_BACK);
    int32_t blackUsed = guiClock.elapsedMs[Black];
    guiClock.startTick -= 600000;
    clockDisplay = ClockDisplay{.standing = true};
    onTimer();
    EXPECT_EQ(gameResult, Running);
    EXPECT_EQ(searchNow(), Search::None);
    EXPECT_EQ(host.panelText(IDC_BLACK_ELAPSED), "0:00");
    EXPECT_FALSE(answerForBoardIsPlayed()) << "the game waits for Move";
    onPanelCommand(IDC_MOVE_NOW);
    EXPECT_EQ(guiClock.elapsedMs[Black], blackUsed) << "the standing time is nobody's";
    EXPECT_EQ(searchNow(), Search::Think);
    EXPECT_EQ(litClock(), Lit::Black);
    EXPECT_EQ(currentGame.plyCount, 1) << "Move cuts the record at the shown position";
}

// A loaded game's clocks stand until Move: the time used stands with them.
TEST_F(GuiEngineDuty, ALoadedGamesTimeUsedStands) {
    play({"e2e4"});
    engineSide = EngineBlack;
    guiClock.running = 0;
    guiClock.startTick = platform::monotonicMs() - 8000;
    onTimer();
    EXPECT_EQ(host.panelText(IDC_BLACK_ELAPSED), "0:00");
    EXPECT_EQ(searchNow(), Search::None) << "a loaded game waits for Move";
}

// No base time and an increment: every move has its increment, the first
// one too, and the engine's clock runs on its first search.
TEST_F(GuiEngineDuty, NoMinutesAndAnIncrementGivesEachMoveItsIncrement) {
    guiClock.gameMinutes = 0;
    guiClock.incrementSeconds = 5;
    engineSide = EngineWhite;
    onTimer();
    updateClocks(true);
    EXPECT_EQ(gameResult, Running) << "nobody loses before the first move";
    EXPECT_EQ(std::string(clockButtonFace(IDC_WHITE_CLOCK).text), "0:05");
    EXPECT_EQ(std::string(clockButtonFace(IDC_BLACK_CLOCK).text), "0:05");

    onMenuCommand(IDM_NEW_GAME);
    EXPECT_EQ(searchNow(), Search::Think);
    EXPECT_EQ(litClock(), Lit::White);
    EXPECT_GT(searchLimits.targetTime, 0.0f);
    EXPECT_LT(searchLimits.targetTime + searchLimits.extraTime, 5.0f) << "the search fits the increment";
    guiClock.startTick -= 4000;
    onTimer();
    EXPECT_EQ(gameResult, Running);
    EXPECT_TRUE(answerForBoardIsPlayed());
    EXPECT_EQ(std::string(clockButtonFace(IDC_BLACK_CLOCK).text), "0:05");
    guiClock.startTick -= 6000;
    onTimer();
    EXPECT_EQ(gameResult, WhiteWins) << "Black used more than its 5 s";
}

// Under 2 Player the clocks count but nobody loses on time. A side handed to
// the engine afterwards has its increment for the move from that moment, as a
// game's first move has, however long the clocks ran under 2 Player; what a
// side used within its allowance stays counted, and past the one increment it
// left the side loses on time as before.
TEST_F(GuiEngineDuty, ASideHandedToTheEngineKeepsItsIncrementWhateverRanUnderTwoPlayer) {
    struct Case {
        const char* what;
        float minutes, seconds;
        std::vector<const char*> moves;  // each made 10 s after the one before, under 2 Player
        int command;                     // the side handed to the engine 5 s after the last move
        bool engineThinks;
        const char *whiteClock, *blackClock, *whiteElapsed;
        bool lostFourSecondsLater;
    } cases[] = {
        {"0 + 3 s, the engine takes the side to move", 0, 3, {}, IDM_ENGINE_WHITE, true, "0:03", "0:03", "0:00", true},
        {"0 + 3 s, after a move of 10 s by each side", 0, 3, {"a2a3", "a7a6"}, IDM_ENGINE_WHITE, true, "0:03", "0:03",
         "0:03", true},
        {"0 + 3 s, the engine takes the side not to move", 0, 3, {}, IDM_ENGINE_BLACK, false, "0:03", "0:03", "0:00",
         true},
        {"5 min + 0: the time used stays counted", 5, 0, {}, IDM_ENGINE_WHITE, true, "4:55", "5:00", "0:05", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        guiClock.gameMinutes = c.minutes;
        guiClock.incrementSeconds = c.seconds;
        guiClock.running = 1;  // a game has begun earlier in the run
        engineSide = EngineNone;
        gameResult = Running;
        startFrom("r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9");
        restartGameClock();
        for (const char* move : c.moves) {
            guiClock.startTick -= 10000;
            onTimer();
            play({move});
        }
        guiClock.startTick -= 5000;
        onTimer();
        ASSERT_EQ(gameResult, Running) << "nobody loses on time under 2 Player";

        onMenuCommand(c.command);
        onTimer();
        EXPECT_EQ(gameResult, Running);
        EXPECT_EQ(searchNow(), c.engineThinks ? Search::Think : Search::None);
        if (c.engineThinks && c.seconds > 0) {
            EXPECT_LT(searchLimits.targetTime + searchLimits.extraTime, c.seconds) << "the search fits the increment";
        }
        EXPECT_EQ(std::string(clockButtonFace(IDC_WHITE_CLOCK).text), c.whiteClock);
        EXPECT_EQ(std::string(clockButtonFace(IDC_BLACK_CLOCK).text), c.blackClock);
        EXPECT_EQ(host.panelText(IDC_WHITE_ELAPSED), c.whiteElapsed);

        guiClock.startTick -= 4000;
        onTimer();
        EXPECT_EQ(gameResult, c.lostFourSecondsLater ? BlackWins : Running);
        stopSearch(engine, StopAbort);
        engine.stop.store(StopNone);
    }
}

// While the book editor is open the engine reads no book: its search, its
// ponder or its analysis stops when the editor opens, no timer tick starts
// one, and a move found for the board is not played. After Done the engine
// goes back to what the panel and the game ask for: its move is searched,
// its ponder on the same reply goes on, Analyze analyses the board again.
TEST_F(GuiEngineDuty, NoSearchWhileTheBookEditorIsOpenAndTheSameWorkAfterDone) {
    struct Case {
        const char* what;
        std::function<void()> start;
        Search afterDone;
        Move ponderMove;
    } cases[] = {
        {"the engine thinks", [this] { engineThinks(); }, Search::Think, NullMove},
        {"the engine ponders", [this] { enginePonders(); }, Search::Ponder, parseCoordinateMove("g1f3")},
        {"Analyze",
         [this] {
             enginePonders();
             panel(IDC_ANALYZE_MODE);
             ASSERT_EQ(searchNow(), Search::Analyze);
         },
         Search::Analyze, NullMove},
        {"Analyze of a position stepped back to",
         [this] {
             gameAfter({"e2e4", "e7e5"}, EngineNone);
             panel(IDC_ANALYZE_MODE);
             panel(IDC_GO_BACK);
             ASSERT_EQ(searchNow(), Search::Analyze);
         },
         Search::Analyze, NullMove},
        // Nothing to go back to: a ponder that had already ended is not made up.
        {"the engine waits for the user's move", [this] { gameAfter({"e2e4", "e7e5"}, EngineBlack); }, Search::None,
         NullMove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startFrom(StartFen);
        gameResult = Running;
        panelMode = PanelPlay;
        c.start();
        std::vector<Search> whileOpen;
        bool played = false;
        host.onDialog = [&](FakeDialog&, DialogLogic&) {
            for (int tick = 0; tick < 3; tick++) {
                onTimer();
                whileOpen.push_back(searchNow());
            }
            played = answerForBoardIsPlayed();
            whileOpen.push_back(searchNow());
        };
        onMenuCommand(IDM_BOOK_EDIT);
        host.onDialog = nullptr;
        EXPECT_EQ(whileOpen, std::vector<Search>(4, Search::None));
        EXPECT_FALSE(played);
        onTimer();
        EXPECT_EQ(searchNow(), c.afterDone);
        if (c.afterDone == Search::Ponder) {
            EXPECT_EQ(engine.pending.ponderMove, c.ponderMove);
        }
        if (c.afterDone == Search::Analyze) {
            EXPECT_EQ(positionKeyOf(engine.pending.position), positionKeyOf(currentPosition)) << "the board shown";
        }
        stopSearch(engine, StopAbort);
        engine.stop.store(StopNone);
    }
}

// The status keeps no figures of a search stopped by a step back, nor shows
// those it sends as it stops; the next search's show again.
TEST_F(GuiEngineDuty, AStoppedSearchsFiguresLeaveTheStatus) {
    guiSettings.DisplayInfo = 1;
    engineThinks();
    auto postFigures = [] {
        SearchInfo info{};
        info.rootPosition = currentPosition;
        info.depth = 9;
        info.bestMove = parseCoordinateMove("c7c5");
        std::lock_guard<std::mutex> lock(statusMutex);
        searchInfoSnapshot = info;
        statusState = StatusSearchInfo;
    };
    postFigures();
    onTimer();
    ASSERT_NE(host.panelText(IDC_STATUS_TEXT).find("Move: c5"), std::string::npos);
    panel(IDC_RETRACT);
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "");
    postFigures();
    host.clockMs += StatusHoldMs;
    onTimer();
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "") << "the stopped search's last figures";
    {
        std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
        searchInfoQueueStarts++;
    }
    postFigures();
    onTimer();
    EXPECT_NE(host.panelText(IDC_STATUS_TEXT), "") << "a new search shows its figures";
}

// A hash size that cannot be had at start-up gives the default table, and
// the greeting says so instead of "Hash : 0 MB".
TEST_F(GuiEngineDuty, AHashSizeThatCannotBeHadGivesTheDefaultAndSaysSo) {
    uint64_t memory = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGE_SIZE));
    if (memory >= (uint64_t(MaxHashMB) << 20) / 2) GTEST_SKIP() << "this machine could hold the table";
    uint64_t before = engine.tt.sizeBytes;
    makeStartTable(engine, MaxHashMB);
    EXPECT_EQ(engine.tt.sizeBytes, uint64_t(StartFallbackHashMB) << 20);
    std::string greeting = greetingText();
    EXPECT_NE(greeting.find("Hash : 64 MB\nNot enough memory for a hash table of 262144 MB; 64 MB made\n"),
              std::string::npos)
        << greeting;
    makeStartTable(engine, int32_t(before >> 20));
    EXPECT_EQ(engine.hashSizeProblem, "");
}

}  // namespace
