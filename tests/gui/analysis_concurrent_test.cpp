// The analysis window and the developer displays used while the engine
// analyses: "+" and "-" restart the analysis, and the evaluation, move and
// quiescence displays run beside the search threads. Run under
// ThreadSanitizer by tests/tsan.sh (the name holds "Concurrent").
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/engine_threads.h"
#include "gui/analysis_window.h"
#include "gui/resource_ids.h"
#include "gui/side_panel.h"
#include "tests/gui/gui_fixture.h"

namespace {

class AnalysisConcurrent : public GuiTest {
protected:
    int savedMultiPv = 1;
    void SetUp() override {
        GuiTest::SetUp();
        if (!mainSearchThread(engine))
            initEngine(engine, 16, 2);
        else
            setThreadCount(engine, 2);
        savedMultiPv = engine.multiPv;
        engine.ponderEnabled = 0;
        mainWindowState.panelExists = true;
    }
    void TearDown() override {
        stopThreads(engine, 0);
        closeAnalysisWindow();
        engine.multiPv = savedMultiPv;
        GuiTest::TearDown();
    }
};

}  // namespace

TEST_F(AnalysisConcurrent, LinesAndDisplaysWhileTheEngineAnalyses) {
    openAnalysisWindow(true);
    ASSERT_TRUE(host.childOpen[GuiWindow::Analysis]);
    DialogLogic& strip = *host.childLogic[GuiWindow::Analysis];
    FakeDialog controls;
    onPanelCommand(IDC_ANALYZE_MODE);
    waitUntilRequestTaken(engine);
    const int keys[] = {'E', 'Q', 'F'};
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int round = 0; std::chrono::steady_clock::now() < until; round++) {
        onTimer();
        if (round % 8 == 0) strip.onCommand(controls, round % 32 < 16 ? IDC_ANALYSIS_MORE : IDC_ANALYSIS_FEWER, 0);
        onKeyDown(keys[round % 3], false);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    onPanelCommand(IDC_ANALYZE_MODE);
    EXPECT_EQ(panelMode.load(), PanelPlay);
    EXPECT_GE(engine.multiPv, 1);
    EXPECT_LE(engine.multiPv, 20);
    EXPECT_FALSE(host.analysisTexts.empty()) << "the analysis reached the window";
}
