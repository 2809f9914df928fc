// The analysis window: the ring's order and wrap, its emptying when a search
// starts, opening and closing within the layout, "+" and "-", and Copy.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "chess/fen.h"
#include "engine/startup.h"
#include "gui/analysis_window.h"
#include "gui/clipboard.h"
#include "gui/layout.h"
#include "gui/resource_ids.h"
#include "tests/gui/gui_fixture.h"

namespace {

// Fixture that empties the analysis ring before and after each test and restores engine.multiPv,
// so lines and line counts never carry over between tests.
class GuiAnalysis : public GuiTest {
public:
    int savedMultiPv = 0;
    void SetUp() override {
        GuiTest::SetUp();
        clearAnalysisRing();
        savedMultiPv = engine.multiPv;
    }
    void TearDown() override {
        closeAnalysisWindow();
        clearAnalysisRing();
        engine.multiPv = savedMultiPv;
        GuiTest::TearDown();
    }
    void addLines(int from, int to) {
        for (int i = from; i <= to; i++) addAnalysisRingLine(("line " + std::to_string(i)).c_str());
    }
    // Clears keysReachMain before sending the command, so a test can tell whether the command
    // itself handed the keys back to the main window.
    void press(int id) {
        FakeDialog dialog;
        ASSERT_TRUE(host.childOpen[GuiWindow::Analysis]);
        host.keysReachMain = false;  // the pressed button has the focus
        host.childLogic[GuiWindow::Analysis]->onCommand(dialog, id, 0);
    }
};

TEST_F(GuiAnalysis, TheRingShowsTheNewest60NewestFirst) {
    addLines(1, 59);
    EXPECT_EQ(analysisRing.count, 59);
    addLines(60, 61);
    EXPECT_EQ(analysisRing.count, 60);
    std::string text = collectAnalysisText(AnalysisEditSize);
    // rfind at position 0 checks that the text starts with these three lines, newest first.
    EXPECT_EQ(text.rfind("line 61\r\nline 60\r\nline 59\r\n", 0), 0u);
    EXPECT_NE(text.find("line 3\r\nline 2\r\n"), std::string::npos);
    EXPECT_EQ(text.size() - text.find("line 2\r\n"), 8u) << "line 2 is the oldest kept";
    EXPECT_EQ(text.find("line 1\r\n"), std::string::npos);
    // Only whole lines, within the size less the terminating zero.
    EXPECT_EQ(collectAnalysisText(19), "line 61\r\nline 60\r\n");
    // Each line takes 9 characters with its "\r\n": two lines need 18 plus the terminating zero,
    // so size 19 fits both, while size 18 fits one and size 1 fits none.
    EXPECT_EQ(collectAnalysisText(18), "line 61\r\n");
    EXPECT_EQ(collectAnalysisText(1), "");
}

TEST_F(GuiAnalysis, AnOverlongLineIsCutToItsSlot) {
    std::string longLine(3000, 'x');
    addAnalysisRingLine(longLine.c_str());
    std::string text = collectAnalysisText(AnalysisEditSize);
    // The 3000-character line keeps AnalysisLineSize - 1 characters, and the last two of them are
    // still the "\r\n".
    EXPECT_EQ(text.size(), size_t(AnalysisLineSize - 1));
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(GuiAnalysis, ASearchThatStartsEmptiesTheRing) {
    guiSettings.DisplayInfo = 1;
    onMenuCommand(IDM_ANALYSIS_WINDOW);
    addLines(1, 3);
    {
        // Raising searchInfoQueueStarts under the queue mutex marks a new search; the next onTimer
        // must then empty both the ring and the window's text.
        std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
        searchInfoQueue.clear();
        searchInfoQueueStarts++;
    }
    onTimer();
    EXPECT_EQ(analysisRing.count, 0);
    EXPECT_EQ(host.text(GuiWindow::Analysis, IDC_ANALYSIS_TEXT), "");
}

// At square size 64, opening the strip makes the main window 117 taller at the same width, and
// closing takes that height back off.
TEST_F(GuiAnalysis, OpeningAndClosingAtTheNaturalBoardSizeResizeTheWindow) {
    mainWindowState.panelWidth = 226;
    mainWindowState.panelHeightPlus16 = 564;
    boardView.squareSize = 64;
    addLines(1, 2);
    onMenuCommand(IDM_ANALYSIS_WINDOW);
    EXPECT_TRUE(mainWindowState.analysisOpen);
    EXPECT_TRUE(host.childShown[GuiWindow::Analysis]);
    EXPECT_TRUE(host.checked(IDM_ANALYSIS_WINDOW));
    ASSERT_EQ(host.resizes.size(), 1u);
    EXPECT_EQ(host.resizes[0], std::make_pair(226 + 557, 28 + 582 + 117));
    EXPECT_EQ(host.text(GuiWindow::Analysis, IDC_ANALYSIS_TEXT), "line 2\r\nline 1\r\n");
    // Opening while open keeps it open; the menu item toggles.
    openAnalysisWindow(true);
    EXPECT_TRUE(mainWindowState.analysisOpen);
    boardView.squareSize = 64;  // the window grew, so the board kept its size
    press(IDC_ANALYSIS_CLOSE);
    EXPECT_FALSE(mainWindowState.analysisOpen);
    EXPECT_FALSE(host.childOpen[GuiWindow::Analysis]);
    EXPECT_FALSE(host.checked(IDM_ANALYSIS_WINDOW));
    EXPECT_EQ(host.resizes.back(), std::make_pair(226 + 557, 28 + 582));
    // With another board size only the layout changes.
    boardView.squareSize = 50;
    host.resizes.clear();
    onMenuCommand(IDM_ANALYSIS_WINDOW);
    onMenuCommand(IDM_ANALYSIS_WINDOW);
    EXPECT_FALSE(mainWindowState.analysisOpen);
    EXPECT_TRUE(host.resizes.empty());
}

// A new child window goes below its siblings, where the side panel's foot
// and an open set-up panel would cover the strip: it is raised each time it opens.
// The window closed from inside (Escape, Enter, Close) held the focus.
TEST_F(GuiAnalysis, ClosingItGivesTheKeysBackToTheMainWindow) {
    // Each of the three commands is sent to a freshly opened window; press cleared keysReachMain
    // first, so true here means closing gave the keys back.
    for (int id : {DialogIdCancel, DialogIdOk, IDC_ANALYSIS_CLOSE}) {
        openAnalysisWindow(true);
        press(id);
        EXPECT_FALSE(mainWindowState.analysisOpen) << id;
        EXPECT_TRUE(host.keysReachMain) << id;
    }
}

TEST_F(GuiAnalysis, TheStripOpensAboveItsSiblingsEachTime) {
    mainWindowState.panelExists = true;
    onMenuCommand(IDM_ANALYSIS_WINDOW);
    EXPECT_TRUE(host.onTop(GuiWindow::Analysis));
    onMenuCommand(IDM_ANALYSIS_WINDOW);
    ASSERT_FALSE(mainWindowState.analysisOpen);

    // The set-up panel goes on top first, so reopening the strip must raise it over that panel as
    // well.
    toggleSetupMode();
    ASSERT_TRUE(host.onTop(GuiWindow::SetupPanel));
    onMenuCommand(IDM_ANALYSIS_WINDOW);
    EXPECT_TRUE(host.onTop(GuiWindow::Analysis)) << "shown again, over the set-up panel too";
}

TEST_F(GuiAnalysis, PlusAndMinusChangeTheLinesWithinOneAndTwenty) {
    struct Case {
        int before, button, after;
        const char* shown;
    };
    // At 20 "+" and at 1 "-" leave the count alone and write no label; elsewhere the label shows
    // the new count.
    const Case cases[] = {
        {20, IDC_ANALYSIS_MORE, 20, ""},
        {1, IDC_ANALYSIS_FEWER, 1, ""},
        {1, IDC_ANALYSIS_MORE, 2, "2"},
        {5, IDC_ANALYSIS_FEWER, 4, "4"},
    };
    openAnalysisWindow(true);
    for (const Case& c : cases) {
        engine.multiPv = c.before;
        // Erasing the label first means an empty result shows the label was not written, rather
        // than left over from an earlier case.
        host.texts.erase({GuiWindow::Analysis, IDC_ANALYSIS_LINES});
        press(c.button);
        EXPECT_EQ(engine.multiPv, c.after) << c.before;
        EXPECT_EQ(host.text(GuiWindow::Analysis, IDC_ANALYSIS_LINES), c.shown) << c.before;
    }
}

TEST_F(GuiAnalysis, PlusRestartsTheAnalysisAndWaitsWhileTheEngineThinksOnItsMove) {
    openAnalysisWindow(true);
    engine.multiPv = 1;
    // In analyse mode, "+" raises the line count and queues a pending Analyze search.
    panelMode = PanelAnalyze;
    press(IDC_ANALYSIS_MORE);
    EXPECT_EQ(engine.multiPv, 2);
    EXPECT_TRUE(engine.pending.pending);
    EXPECT_EQ(engine.pending.mode, SearchMode::Analyze);
    engine.pending.pending = 0;
    panelMode = PanelPlay;
    // While the engine searches its own move in play mode, "+" leaves multiPv at 2.
    engine.current.pending = 1;  // a search of the engine's own move
    press(IDC_ANALYSIS_MORE);
    EXPECT_EQ(engine.multiPv, 2);
    engine.current.pending = 0;
}

TEST_F(GuiAnalysis, CopyGivesTheHeaderTheFenAndTheLines) {
    openAnalysisWindow(true);
    // The expected header holds the engine name, the hash size in MB (bytes shifted right by 20),
    // the thread count with "s" only from two threads, and the FEN, followed by a blank line.
    std::string header = std::string(engineName) + "  (" + std::to_string(engine.tt.sizeBytes >> 20) + " MB hash, " +
                         std::to_string(engine.threadCount) + " thread" + (engine.threadCount >= 2 ? "s" : "") +
                         ")\nFEN: " + fenOf(currentPosition) + "\n\n";
    press(IDC_ANALYSIS_COPY);
    // With an empty ring, Copy gives the header alone.
    EXPECT_EQ(host.clipboard, header);
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "Analysis Copied");
    addLines(1, 2);
    press(IDC_ANALYSIS_COPY);
    EXPECT_EQ(host.clipboard, header + "line 2\r\nline 1\r\n");
}

// A report with several lines replaces the ring's text in the window: Copy
// takes every line shown, and a single line, a new search or a new game
// brings the ring back.
TEST_F(GuiAnalysis, CopyTakesEveryLineOfASeveralLineReport) {
    guiSettings.DisplayInfo = 1;
    openAnalysisWindow(true);
    startFrom("r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8");
    // Builds a depth-12 report with one single-move line per given move; line i scores 20 - i, so
    // the window shows 0.20, 0.19, 0.18 and 0.17.
    auto report = [](std::initializer_list<const char*> firstMoves) {
        SearchReport r{};
        r.info.rootPosition = currentPosition;
        r.info.depth = 12;
        r.lineCount = int(firstMoves.size());
        int i = 0;
        for (const char* text : firstMoves) {
            r.lines[i].bestMove = r.lines[i].pv.moves[0] = parseCoordinateMove(text);
            r.lines[i].pv.length = 1;
            r.lines[i].score = 20 - i;
            r.lines[i].depth = 12;
            i++;
        }
        r.info.bestMove = r.lines[0].bestMove;
        return r;
    };
    addLines(1, 2);
    showSearchReport(report({"d4c5", "e3e4", "d1e2", "b2b3"}), true);
    std::string shown = host.text(GuiWindow::Analysis, IDC_ANALYSIS_TEXT);
    for (const char* line : {"1. [12] 0.20   dxc5 ", "\r\n2. [12] 0.19   e4 ", "\r\n3. [12] 0.18   Qe2 ",
                             "\r\n4. [12] 0.17   b3 "})
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in " << shown;
    press(IDC_ANALYSIS_COPY);
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "Analysis Copied");
    ASSERT_GE(host.clipboard.size(), shown.size());
    // Copy ends with exactly the shown text of the four-line report.
    EXPECT_EQ(host.clipboard.substr(host.clipboard.size() - shown.size()), shown);
    // The ring's lines, added before the report, must not reach the clipboard.
    EXPECT_EQ(host.clipboard.find("line 2"), std::string::npos) << "the ring is not on show";
    // Only whole lines within the size.
    EXPECT_EQ(collectAnalysisText(shown.find("3. [") + 1), shown.substr(0, shown.find("3. [")));

    struct Case {
        const char* what;
        std::function<void()> after;
        const char* shows;
    };
    const Case cases[] = {
        {"a single-line report", [&] { showSearchReport(report({"d4c5"}), true); }, "[12]  "},
        {"a new search",
         [] {
             {
                 std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
                 searchInfoQueueStarts++;
             }
             onTimer();
         },
         ""},
        {"a new game", [] { onMenuCommand(IDM_NEW_GAME); }, ""},
    };
    // Every case starts from a two-line report, then applies its event; afterwards the text must
    // start with the case's prefix and hold no second line.
    for (const Case& c : cases) {
        clearAnalysisRing();
        showSearchReport(report({"d4c5", "e3e4"}), true);
        c.after();
        shown = host.text(GuiWindow::Analysis, IDC_ANALYSIS_TEXT);
        EXPECT_EQ(shown.rfind(c.shows, 0), 0u) << c.what << ": " << shown;
        EXPECT_EQ(shown.find("2. ["), std::string::npos) << c.what;
        press(IDC_ANALYSIS_COPY);
        // Everything after the header's blank line must equal what the window shows.
        EXPECT_EQ(host.clipboard.substr(host.clipboard.find("\n\n") + 2), shown) << c.what;
    }
}

TEST_F(GuiAnalysis, ReplacingTheGameForgetsTheOldAnalysis) {
    guiSettings.DisplayInfo = 1;
    openAnalysisWindow(true);
    const std::string games = std::string(VELKIN_TESTDATA) + "/games/sf-eth.pgn";
    const std::string positions =
        (std::filesystem::path(testing::TempDir()) / "analysis_positions.epd").string();
    // Two EPD positions written to the test temp directory, for the Load EPD case.
    std::ofstream(positions, std::ios::trunc) << "8/8/8/4k3/8/8/2K5/6N1 w - - c9 \"1/2-1/2\";\n"
                                                 "7k/6Q1/6K1/8/8/8/8/8 b - - c9 \"1-0\";\n";
    struct Case {
        const char* what;
        std::function<void(FakeHost&)> command;
    };
    // The cases run in order and some build on earlier ones: Undo Last Paste follows the two
    // pastes, and Next and Previous Game follow Load PGN.
    const Case cases[] = {
        {"New Game", [](FakeHost&) { onMenuCommand(IDM_NEW_GAME); }},
        {"Paste Position",
         [](FakeHost& h) {
             h.clipboard = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
             onMenuCommand(IDM_PASTE_FEN);
         }},
        {"Paste Transcript",
         [](FakeHost& h) {
             h.clipboard = "1. d4 d5 2. c4 e6 *";
             onMenuCommand(IDM_PASTE_PGN);
         }},
        {"Undo Last Paste", [](FakeHost&) { onMenuCommand(IDM_UNDO_PASTE); }},
        {"Load PGN",
         [&](FakeHost& h) {
             h.chosenFiles = {games};
             onMenuCommand(IDM_LOAD_PGN);
         }},
        {"Next Game", [](FakeHost&) { onMenuCommand(IDM_NEXT_GAME); }},
        {"Previous Game", [](FakeHost&) { onMenuCommand(IDM_PREVIOUS_GAME); }},
        {"Load EPD",
         [&](FakeHost& h) {
             h.chosenFiles = {positions};
             onMenuCommand(IDM_LOAD_EPD);
         }},
    };
    // Moving once first means New Game lands on a position with another hash, so the hash check
    // below holds for it too.
    play({"e2e4"});
    for (const Case& c : cases) {
        uint64_t before = currentPosition.hash;
        addLines(1, 2);
        // A line of the old search still waits for the timer.
        SearchReport stale{};
        stale.info.rootPosition = currentPosition;
        stale.info.depth = 9;
        stale.lineCount = 1;
        {
            std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
            searchInfoQueue.push_back(stale);
        }
        c.command(host);
        onTimer();
        // A changed hash proves that the command really replaced the position.
        EXPECT_NE(currentPosition.hash, before) << c.what << " put another game on the board";
        EXPECT_EQ(analysisRing.count, 0) << c.what;
        EXPECT_EQ(host.text(GuiWindow::Analysis, IDC_ANALYSIS_TEXT), "") << c.what;
        press(IDC_ANALYSIS_COPY);
        // Copy must end with the new position's FEN and the blank line, with no ring or report
        // lines after it.
        std::string ending = "FEN: " + fenOf(currentPosition) + "\n\n";
        ASSERT_GE(host.clipboard.size(), ending.size());
        EXPECT_EQ(host.clipboard.substr(host.clipboard.size() - ending.size()), ending)
            << c.what << ": Copy gives the new position and no old lines";
    }
}

}  // namespace
