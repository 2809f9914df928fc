// The side panel's clocks: elapsed time of the side to move, increments, texts
// and the loss on time.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "chess/fen.h"
#include "chess/program_directory.h"
#include "gui/side_panel.h"
#include "gui/resource_ids.h"
#include "platform/platform.h"
#include "tests/gui/gui_fixture.h"

namespace {

class GuiClockTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        guiClock.gameMinutes = 5;
        guiClock.incrementSeconds = 5;
    }
    // The clock running with these times used, the current move begun `running` ms ago.
    void clockAt(int whiteMs, int blackMs, int runningMs) {
        guiClock.running = 1;
        guiClock.elapsedMs[0] = whiteMs;
        guiClock.elapsedMs[1] = blackMs;
        guiClock.startTick = platform::monotonicMs() - runningMs;
        clockDisplay = ClockDisplay{};
    }
    std::string clockText(int id) const { return clockButtonFace(id).text; }
};

}  // namespace

TEST_F(GuiClockTest, BeforeTheFirstMoveBothClocksShowTheBaseTime) {
    guiClock.startTick = platform::monotonicMs();
    updateClocks(false);
    EXPECT_EQ(clockText(IDC_WHITE_CLOCK), "5:00");
    EXPECT_EQ(clockText(IDC_BLACK_CLOCK), "5:00");
    EXPECT_EQ(host.panelText(IDC_WHITE_ELAPSED), "0:00");
    EXPECT_EQ(host.panelText(IDC_BLACK_ELAPSED), "0:00");
    EXPECT_EQ(clockButtonFace(IDC_WHITE_CLOCK).colors, ClockColors::Unchanged) << "the clock does not run yet";
}

TEST_F(GuiClockTest, TheSideToMoveByPlyParityIsChargedAndMovesEarnTheIncrement) {
    play({"e2e4"});
    clockAt(12000, 0, 0);
    updateClocks(false);
    EXPECT_EQ(clockText(IDC_WHITE_CLOCK), "4:53") << "305 s allowance after one move, 12 s used";
    EXPECT_EQ(clockText(IDC_BLACK_CLOCK), "5:00");
    EXPECT_EQ(host.panelText(IDC_WHITE_ELAPSED), "0:12");
    EXPECT_EQ(clockButtonFace(IDC_BLACK_CLOCK).colors, ClockColors::ToMove);
    EXPECT_EQ(clockButtonFace(IDC_WHITE_CLOCK).colors, ClockColors::Waiting);

    play({"e7e5"});
    clockAt(12000, 30000, 7500);
    updateClocks(false);
    EXPECT_EQ(host.panelText(IDC_WHITE_ELAPSED), "0:19") << "White is to move: the running 7.5 s are White's";
    EXPECT_EQ(host.panelText(IDC_BLACK_ELAPSED), "0:30");
    EXPECT_EQ(clockText(IDC_WHITE_CLOCK), "4:46");
    EXPECT_EQ(clockText(IDC_BLACK_CLOCK), "4:35") << "305 - 30";
    EXPECT_EQ(clockButtonFace(IDC_WHITE_CLOCK).colors, ClockColors::ToMove);
}

// A FEN read with its clock fields starts at ply 0 whichever side is to move:
// each side's clock is its own all the same, charged for its moves, running
// while it is to move, and given the increment for the moves it made.
TEST_F(GuiClockTest, OnlyTheClockOfTheSideToMoveRunsWhicheverSideStarts) {
    struct Case {
        const char* fen;
        std::vector<const char*> moves;
        Color toMove;
        const char* whiteClock;  // 300 s and the increments, less 10 s used (and 7 s running)
        const char* blackClock;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R b KQ - 0 1", {}, Black, "4:50", "4:43"},
        {"4k3/8/8/8/8/8/8/R3K2R b KQ - 0 1", {"e8d8"}, White, "4:43", "4:55"},
        {"4k3/8/8/8/8/8/8/R3K2R b KQ - 0 1", {"e8d8", "a1a8"}, Black, "4:55", "4:48"},
        {"4k3/8/8/8/8/8/8/R3K2R b KQ -", {"e8d8"}, White, "4:43", "4:55"},  // read at ply 1
        {StartFen, {"e2e4"}, Black, "4:55", "4:43"},
    };
    for (const Case& c : cases) {
        startFrom(c.fen);
        guiClock.elapsedMs[White] = guiClock.elapsedMs[Black] = 0;
        guiClock.startTick = platform::monotonicMs() - 3000;
        for (const char* move : c.moves) play({move});
        if (!c.moves.empty()) {
            Color first = Color(currentGame.startPosition.sideToMove);
            EXPECT_GE(guiClock.elapsedMs[first], 3000) << c.fen << ": the first move is charged to its mover";
            EXPECT_LT(guiClock.elapsedMs[~first], 3000) << c.fen;
        }
        clockAt(10000, 10000, 7000);
        updateClocks(false);
        bool white = c.toMove == White;
        EXPECT_EQ(host.panelText(IDC_WHITE_ELAPSED), white ? "0:17" : "0:10") << c.fen << " " << c.moves.size();
        EXPECT_EQ(host.panelText(IDC_BLACK_ELAPSED), white ? "0:10" : "0:17") << c.fen << " " << c.moves.size();
        EXPECT_EQ(clockText(IDC_WHITE_CLOCK), c.whiteClock) << c.fen << " " << c.moves.size();
        EXPECT_EQ(clockText(IDC_BLACK_CLOCK), c.blackClock) << c.fen << " " << c.moves.size();
        EXPECT_EQ(clockButtonFace(IDC_WHITE_CLOCK).colors, white ? ClockColors::ToMove : ClockColors::Waiting);
        EXPECT_EQ(clockButtonFace(IDC_BLACK_CLOCK).colors, white ? ClockColors::Waiting : ClockColors::ToMove);
    }
}

TEST_F(GuiClockTest, RemainingTimeIsClampedAtZeroAndTextsStayBounded) {
    clockAt(int32_t(2000000000), 0, 0);
    updateClocks(false);
    EXPECT_EQ(clockText(IDC_WHITE_CLOCK), "0:00");
    EXPECT_EQ(host.panelText(IDC_WHITE_ELAPSED), "33333:20");
    // A start tick far in the past must not overflow the elapsed count.
    guiClock.startTick = -(int64_t(1) << 50);
    clockDisplay = ClockDisplay{};
    updateClocks(false);
    EXPECT_EQ(host.panelText(IDC_WHITE_ELAPSED), "35791:23") << "held at the largest 32-bit count";
}

TEST_F(GuiClockTest, LossOnTimeOnlyAgainstAOneSidedEngineWithATimeControl) {
    struct Case {
        EngineSide engine;
        float minutes, increment;
        bool declared;
    };
    const Case cases[] = {
        {EngineBlack, 5, 5, true},  {EngineWhite, 5, 5, true}, {EngineNone, 5, 5, false},
        {EngineBoth, 5, 5, false},  {EngineBlack, 0, 0, false},
    };
    for (const Case& c : cases) {
        gameResult = Running;
        engineSide = c.engine;
        guiClock.gameMinutes = c.minutes;
        guiClock.incrementSeconds = c.increment;
        host.beeps.clear();
        clockAt(301000, 0, 0);
        guiClock.timeLossDeclared = 0;
        updateClocks(true);
        EXPECT_EQ(gameResult, c.declared ? BlackWins : Running) << c.engine << " " << c.minutes;
        EXPECT_EQ(bool(guiClock.timeLossDeclared), c.declared);
        if (c.declared) {
            EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "Result 0-1\n(White loses on time.)");
            EXPECT_EQ(host.beeps, std::vector<uint32_t>{64});
        }
    }
    // Black's flag: checked first.
    gameResult = Running;
    engineSide = EngineWhite;
    guiClock.gameMinutes = 1;
    guiClock.incrementSeconds = 0;
    play({"e2e4"});
    clockAt(0, 61000, 0);
    guiClock.timeLossDeclared = 0;
    updateClocks(true);
    EXPECT_EQ(gameResult, WhiteWins);
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "Result 1-0\n(Black loses on time.)");
    // Without the loss check (a refresh after a move) nothing is declared.
    gameResult = Running;
    guiClock.timeLossDeclared = 0;
    updateClocks(false);
    EXPECT_EQ(gameResult, Running);
}

TEST_F(GuiClockTest, TheEngineGetsItsRemainingTime) {
    play({"e2e4", "e7e5"});
    guiClock.elapsedMs[0] = 20000;
    searchLimits.maxSecondsPerMove = 7;
    setEngineClock(White);
    EXPECT_FLOAT_EQ(searchLimits.targetTime, 7.0f) << "a fixed time per move wins";
    searchLimits.maxSecondsPerMove = 0;
    searchLimits.targetTime = 0;
    setEngineClock(White);
    EXPECT_GT(searchLimits.targetTime, 0.0f);
    EXPECT_LT(searchLimits.targetTime, 290.0f) << "a share of 1 * 5 + 300 - 20 seconds";
}

namespace {

// A game against the engine on a one-minute clock, the engine Black: the tests
// go back in it while the engine thinks on its move.
class GuiClockGoingBack : public GuiClockTest {
protected:
    void SetUp() override {
        GuiClockTest::SetUp();
        guiClock.gameMinutes = 1;
        guiClock.incrementSeconds = 0;
        guiClock.running = 1;
        restartGameClock();
        engineSide = EngineBlack;
    }
    // The user's move, then the engine's search on its turn for `thinkingMs`.
    void userMoveThenEngineThinks(const char* move, int thinkingMs) {
        play({move});
        startEngineMoveIfDue();
        ASSERT_EQ(engine.pending.mode, SearchMode::Think);
        guiClock.startTick = platform::monotonicMs() - thinkingMs;
    }
    // `ms` pass on the clock, then the timer ticks.
    void timePasses(int ms) {
        guiClock.startTick -= ms;
        updateClocks(true);
    }
    ClockColors lit(int id) const { return clockButtonFace(id).colors; }
};

}  // namespace

// Whatever takes the board back while the engine thinks on its move, the time
// of the search is the engine's and the clock then runs for the side to move
// on the board: a side never loses on time while the other is to move.
TEST_F(GuiClockGoingBack, TheClockOfTheSideToMoveOnTheBoardRunsAfterGoingBack) {
    struct Case {
        const char* what;
        std::vector<const char*> before;  // moves before the user's last one
        void (*goBack)();
        int ply;  // shown afterwards
    };
    const Case cases[] = {
        {"Retract", {}, [] { onPanelCommand(IDC_RETRACT); }, 0},
        {"Retract later", {"e2e4", "e7e5", "g1f3", "b8c6"}, [] { onPanelCommand(IDC_RETRACT); }, 4},
        {"one ply back", {"e2e4", "e7e5"}, [] { onPanelCommand(IDC_GO_BACK); }, 2},
        {"to the start", {"e2e4", "e7e5"}, [] { onPanelCommand(IDC_GO_START); }, 0},
        {"a line of the list", {"e2e4", "e7e5"}, [] { onMoveListPicked(0); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startFrom(StartFen);
        gameResult = Running;
        guiClock.timeLossDeclared = 0;
        for (const char* move : c.before) play({move});
        restartGameClock();
        userMoveThenEngineThinks("a2a3", 1700);
        c.goBack();
        ASSERT_EQ(currentPosition.ply, c.ply);
        EXPECT_GE(guiClock.elapsedMs[Black], 1700) << "the search ran on Black's clock";
        EXPECT_LT(guiClock.elapsedMs[Black], 10000);
        EXPECT_LT(guiClock.elapsedMs[White], 1700) << "White's clock did not run while Black thought";
        EXPECT_EQ(lit(IDC_WHITE_CLOCK), ClockColors::ToMove) << "White is to move on the board";
        EXPECT_EQ(lit(IDC_BLACK_CLOCK), ClockColors::Waiting);

        timePasses(30000);
        EXPECT_EQ(gameResult, Running);
        EXPECT_EQ(host.panelText(IDC_WHITE_ELAPSED), "0:30") << "the user's clock runs";
        EXPECT_EQ(host.panelText(IDC_BLACK_ELAPSED), "0:01") << "the engine's clock stands";
        EXPECT_EQ(clockText(IDC_BLACK_CLOCK), "0:59");

        // Far past Black's minute, with White still to move: only White can lose.
        timePasses(40000);
        EXPECT_EQ(gameResult, BlackWins);
        EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "Result 0-1\n(White loses on time.)");
    }
}

// The user's move after a Retract cuts the record; the time the user thought
// before it is charged, as at the record's end.
TEST_F(GuiClockGoingBack, AMoveAfterARetractIsChargedToItsMover) {
    userMoveThenEngineThinks("a2a3", 1000);
    onPanelCommand(IDC_RETRACT);
    int32_t whiteBefore = guiClock.elapsedMs[White];
    guiClock.startTick -= 20000;
    play({"b2b3"});
    EXPECT_EQ(currentGame.plyCount, 1);
    EXPECT_GE(guiClock.elapsedMs[White] - whiteBefore, 20000);
    EXPECT_LT(guiClock.elapsedMs[White] - whiteBefore, 30000);
    EXPECT_EQ(lit(IDC_BLACK_CLOCK), ClockColors::ToMove);
}

// The record's end is not who is to move: a side whose flag fell at a ply
// that was taken back is not declared lost while the other side is to move.
TEST_F(GuiClockGoingBack, NoLossOnTimeForTheSideThatIsNotToMove) {
    play({"e2e4", "e7e5"});
    onPanelCommand(IDC_GO_BACK);  // Black to move on the board, White at the record's end
    guiClock.elapsedMs[White] = 90000;
    timePasses(0);
    EXPECT_EQ(gameResult, Running) << "White is not to move";
    EXPECT_EQ(clockText(IDC_WHITE_CLOCK), "0:00");
    onPanelCommand(IDC_GO_END);
    updateClocks(true);
    EXPECT_EQ(gameResult, BlackWins) << "White to move again, its time used up";
}

// The settings file may hold any number: the time control is read within what
// the clock holds, so a game on it starts with its time on both clocks.
TEST_F(GuiClockGoingBack, ATimeControlReadFromTheSettingsFileFitsTheClock) {
    struct Case {
        const char* lines;
        const char* clockBefore;  // both clocks before the first move
        const char* whiteAfter;   // White's after 1.e4 (one increment earned)
    };
    const Case cases[] = {
        {"Minutes=2147483647\nSeconds=0\n", "35791:00", "35791:00"},
        {"Minutes=99999999999\nSeconds=5\n", "35791:00", "35791:05"},
        {"Minutes=1\nSeconds=2147483647\n", "35791:23", "71582:46"},  // each move has its increment
        {"Minutes=-5\nSeconds=-5\n", "0:00", "0:00"},  // no time control
        {"Minutes=3\nSeconds=2\n", "3:00", "3:02"},
    };
    std::string path = programDirectory() + "/clock_settings_test.dft";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        std::ofstream(path, std::ios::binary) << c.lines;
        loadSettings(guiSettings, path);
        applyGuiSettings();
        startFrom(StartFen);
        gameResult = Running;
        guiClock.timeLossDeclared = 0;
        guiClock.running = 1;
        restartGameClock();
        clockDisplay = ClockDisplay{};
        updateClocks(true);
        EXPECT_EQ(gameResult, Running) << "no flag falls before the first move";
        EXPECT_EQ(clockText(IDC_WHITE_CLOCK), c.clockBefore);
        EXPECT_EQ(clockText(IDC_BLACK_CLOCK), c.clockBefore);
        play({"e2e4"});
        updateClocks(true);
        EXPECT_EQ(gameResult, Running);
        EXPECT_EQ(clockText(IDC_WHITE_CLOCK), c.whiteAfter);
    }
    std::remove(path.c_str());
}
