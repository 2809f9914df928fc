// The side panel's clocks: elapsed time of the side to move, increments, texts
// and the loss on time.
#include <gtest/gtest.h>

#include <vector>

#include "chess/fen.h"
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
