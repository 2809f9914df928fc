// The engine's threads at work while the window thread resizes, paints and
// polls through the fake host: the engine reaches the interface only through
// the queues and the status text, under their mutexes. Run under
// ThreadSanitizer by tests/tsan.sh (the name holds "Concurrent").
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/engine_threads.h"
#include "gui/resource_ids.h"
#include "gui/side_panel.h"
#include "tests/gui/gui_fixture.h"

namespace {

class GuiConcurrent : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (!mainSearchThread(engine))
            initEngine(engine, 16, 2);
        else
            setThreadCount(engine, 2);
        engine.ponderEnabled = 0;
        guiSettings.DisplayInfo = 1;
        mainWindowState.panelExists = true;
        mainWindowState.analysisOpen = true;
    }
    void TearDown() override {
        stopThreads(engine, 0);
        GuiTest::TearDown();
    }

    // One round of what the window thread does: a resize, a paint, a tick.
    void windowWork(int round) {
        onWindowSize(700 + round % 200, 500 + (round * 7) % 300);
        onPaint();
        onTimer();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void press(const char* square) {
        GuiPoint p = centreOf(sq(square));
        onLeftButtonDown(p.x, p.y);
        onLeftButtonUp(p.x, p.y);
    }
};

}  // namespace

TEST_F(GuiConcurrent, EngineSearchesWhileTheWindowIsResizedAndRedrawn) {
    // Analysis: reports and search information flow while the window works.
    onPanelCommand(IDC_ANALYZE_MODE);
    waitUntilRequestTaken(engine);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int round = 0;
    while (std::chrono::steady_clock::now() < until) windowWork(round++);
    onPanelCommand(IDC_ANALYZE_MODE);
    EXPECT_EQ(panelMode.load(), PanelPlay);
    EXPECT_FALSE(host.analysisTexts.empty() && host.panelText(IDC_STATUS_TEXT).empty())
        << "the analysis reached the window";

    // A game: the user's move, the engine's answer through the best-move queue.
    engineSide = EngineBlack;
    guiMaxDepth = 6;
    press("e2");
    press("e4");
    ASSERT_EQ(currentGame.plyCount, 1);
    waitUntilRequestTaken(engine);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (currentGame.plyCount < 2 && std::chrono::steady_clock::now() < deadline) windowWork(round++);
    EXPECT_EQ(currentGame.plyCount, 2) << "the engine's reply was played on the board";
    EXPECT_EQ(currentPosition.sideToMove, White);
    EXPECT_EQ(host.lists[IDC_MOVE_LIST].size(), 1u);

    // "Move" while the engine thinks: it plays at once and keeps its side.
    guiMaxDepth = 0;
    searchLimits.maxDepth = MaxSearchDepth;  // the clock, minutes long, decides
    press("d2");
    press("d4");
    ASSERT_EQ(currentGame.plyCount, 3);
    waitUntilRequestTaken(engine);
    for (int i = 0; i < 20; i++) windowWork(round++);
    ASSERT_EQ(currentGame.plyCount, 3) << "still thinking";
    onPanelCommand(IDC_MOVE_NOW);
    EXPECT_EQ(engineSide, EngineBlack);
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (currentGame.plyCount < 4 && std::chrono::steady_clock::now() < deadline) windowWork(round++);
    EXPECT_EQ(currentGame.plyCount, 4) << "the stopped search's move was played";
}
