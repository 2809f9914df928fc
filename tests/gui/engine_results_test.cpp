// Engine results on the timer tick: the status text, the report queue, the
// best-move queue with the engine's move on the board, self-play, and the
// score texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "chess/move_text.h"
#include "gui/analysis_window.h"
#include "gui/resource_ids.h"
#include "gui/score_text.h"
#include "gui/side_panel.h"
#include "tests/gui/gui_fixture.h"

namespace {

class GuiEngineResults : public GuiTest {
protected:
    // A report on the current position with lines of the given first moves.
    SearchReport report(int depth, std::initializer_list<const char*> firstMoves) {
        // Value-initialising the report leaves every unfilled line slot zeroed.
        // LinesWithoutAMoveAreNotShown depends on that.
        SearchReport r{};
        r.info.rootPosition = currentPosition;
        r.info.depth = depth;
        r.info.nodes = 123456;
        r.info.seconds = 1.5f;
        r.pvIndex = 0;
        r.lineCount = int(firstMoves.size());
        int i = 0;
        for (const char* text : firstMoves) {
            Move m = parseCoordinateMove(text);
            r.lines[i].bestMove = m;
            // Line scores are 10, 20, 30 and so on. The displays print them as 0.10, 0.20 and
            // 0.30.
            r.lines[i].score = 10 * (i + 1);
            r.lines[i].depth = depth;
            r.lines[i].pv.moves[0] = m;
            r.lines[i].pv.length = 1;
            i++;
        }
        // The report's summary takes the first line's move and score, as a search's best line
        // would give.
        r.info.bestMove = r.lines[0].bestMove;
        r.info.score = r.lines[0].score;
        return r;
    }
    // What the search does when it has filled its snapshot.
    void postSearchInfo() {
        // The status mutex is held while the snapshot is written. Setting statusState to
        // StatusSearchInfo is what the next timer tick looks for.
        std::lock_guard<std::mutex> lock(statusMutex);
        searchInfoSnapshot = report(7, {"e2e4"}).info;
        statusState = StatusSearchInfo;
    }
    static void queueReport(const SearchReport& r) {
        std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
        searchInfoQueue.push_back(r);
    }
    std::vector<int> arrowTargets() const {
        std::vector<int> targets;
        // Only the target square of each drawn arrow is kept, in the order the arrows are stored.
        for (int i = 0; i < boardView.arrowCount; i++) targets.push_back(moveTo(boardView.arrowMoves[i]));
        return targets;
    }
};

}  // namespace

TEST(GuiScoreText, MatesPawnsAndThePointOfView) {
    struct Case {
        int score;
        bool blackToMove, whitePov;
        const char* shortText;
        const char* longText;
    };
    const Case cases[] = {
        {9999, false, false, "M1", "White mates in 1"},
        {9999, true, false, "-M1", "Black mates in 1"},
        {-9996, false, false, "-M2", "Black mates in 2"},
        {9500, false, false, "M...", "White mates in..."},
        {9501, true, false, "-M...", "Black mates in..."},
        {-9501, false, false, "-M...", "Black mates in..."},
        {-37, true, true, "0.37", "0.37"},
        {-37, true, false, "-0.37", "-0.37"},
        {-37, false, true, "-0.37", "-0.37"},
        {1234, false, false, "12.34", "12.34"},
        {5, false, false, "0.05", "0.05"},
        {-30000, false, false, "invalid", "invalid"},
    };
    // EvalWhitePOV is a shared setting. It is saved here and restored at the end, so later tests
    // see its old value.
    uint8_t saved = guiSettings.EvalWhitePOV.load();
    Position white = positionFromFen(StartFen);
    Position black = positionFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    for (const Case& c : cases) {
        guiSettings.EvalWhitePOV = c.whitePov;
        char text[32];
        const Position& p = c.blackToMove ? black : white;
        EXPECT_STREQ(formatScore(text, sizeof text, c.score, p, ScoreForm::Short), c.shortText) << c.score;
        EXPECT_STREQ(formatScore(text, sizeof text, c.score, p, ScoreForm::Long), c.longText) << c.score;
    }
    char tiny[4];
    // A 4-byte buffer holds three characters and the terminator, so "White mates in 4" is cut to
    // "Whi".
    EXPECT_STREQ(formatScore(tiny, sizeof tiny, 9996, white, ScoreForm::Long), "Whi") << "cut to the buffer";
    guiSettings.EvalWhitePOV = saved;
}

TEST_F(GuiEngineResults, StatusTextIsShownOnceAndSearchInfoOnlyWhenWanted) {
    postStatusMessage("Thinking....");
    onTimer();
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "Thinking....");
    EXPECT_EQ(statusState, uint32_t(StatusShown));
    // Texts are cleared, so an empty panel after the next tick shows the message was not written a
    // second time.
    host.texts.clear();
    onTimer();
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "") << "shown once";

    postSearchInfo();
    onTimer();
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "") << "neither Analyze mode nor DisplayInfo";
    // The snapshot is used up even when it is not shown, so it cannot surface later.
    EXPECT_EQ(statusState, uint32_t(StatusShown)) << "the snapshot had its turn";
    guiSettings.DisplayInfo = 1;
    postSearchInfo();
    onTimer();
    std::string info = host.panelText(IDC_STATUS_TEXT);
    EXPECT_EQ(info.rfind("Eval: 0.10\nDepth: 7  \t(max 0)\nTime: ", 0), 0u) << info;
    EXPECT_NE(info.find("Move: e4 \n"), std::string::npos) << info;
    // 123456 nodes in 1.5 seconds is 82304 per second, shown as 82 KN. The zeroed quiescence count
    // gives 0%.
    EXPECT_NE(info.find("Nodes:\n  123 K\n  0% qs\n  82 KN\\sec\n"), std::string::npos) << info;

    mainWindowState.setupOpen = true;
    // While the set-up panel is open, status text goes to that panel's status control.
    showStatus("to the set-up panel");
    EXPECT_EQ(host.text(GuiWindow::SetupPanel, IDC_STATUS_TEXT), "to the set-up panel");
}

TEST_F(GuiEngineResults, AMessageShownAfterASearchStaysOverTheNextTicks) {
    guiSettings.DisplayInfo = 1;
    struct Case {
        const char* what;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"Reset Clock", [] { onMenuCommand(IDM_RESET_CLOCK); }},
        {"a refused draw", [] { onMenuCommand(IDM_OFFER_DRAW); }},
        {"Copy Position", [] { onMenuCommand(IDM_COPY_FEN); }},
        {"the B key", [] { onKeyDown('B', false); }},
    };
    for (const Case& c : cases) {
        // Past the hold of the message before.
        host.clockMs += StatusHoldMs;
        postSearchInfo();
        onTimer();
        // The search information must be on screen before the command runs, or the check below
        // proves nothing.
        ASSERT_EQ(host.panelText(IDC_STATUS_TEXT).rfind("Eval: ", 0), 0u) << "the search's information is shown";
        c.command();
        std::string message = host.panelText(IDC_STATUS_TEXT);
        EXPECT_EQ(message.rfind("Eval: ", 0), std::string::npos) << c.what << " shows its message";
        onTimer();
        onTimer();
        // Two more ticks, without moving the host clock, must not let the posted search figures
        // replace the command's message.
        EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), message) << c.what;
    }
}

TEST_F(GuiEngineResults, OfTwoMultiLineReportsOnlyTheNewerIsShownAndDrawsTheArrows) {
    guiSettings.DisplayInfo = 1;
    mainWindowState.analysisOpen = true;
    queueReport(report(5, {"e2e4", "d2d4", "c2c4"}));
    // Both reports are queued before a single tick. Nothing of the depth-5 report may reach the
    // window, and the arrows come from depth 6.
    queueReport(report(6, {"g1f3", "b1c3", "f2f4"}));
    onTimer();
    ASSERT_FALSE(host.analysisTexts.empty());
    for (const std::string& text : host.analysisTexts) EXPECT_EQ(text.find("[5]"), std::string::npos) << text;
    EXPECT_EQ(host.analysisTexts.back(), "1. [6] 0.10   Nf3  \r\n2. [6] 0.20   Nc3  \r\n3. [6] 0.30   f4  \r\n");
    EXPECT_EQ(arrowTargets(), (std::vector<int>{sq("f3"), sq("c3"), sq("f4")}));
    // Each arrow carries its line's score as a label.
    EXPECT_STREQ(boardView.arrowLabels[1], "0.20");
}

// Five lines asked for in a position with two moves: the report keeps five
// slots, the window and the board show the two that hold a move.
TEST_F(GuiEngineResults, LinesWithoutAMoveAreNotShown) {
    guiSettings.DisplayInfo = 1;
    mainWindowState.analysisOpen = true;
    SearchReport r = report(6, {"g1f3", "b1c3"});
    // Five lines are claimed but only two are filled. The three zeroed slots have no move and must
    // be skipped in both the text and the arrows.
    r.lineCount = 5;
    queueReport(r);
    onTimer();
    ASSERT_FALSE(host.analysisTexts.empty());
    EXPECT_EQ(host.analysisTexts.back(), "1. [6] 0.10   Nf3  \r\n2. [6] 0.20   Nc3  \r\n");
    EXPECT_EQ(arrowTargets(), (std::vector<int>{sq("f3"), sq("c3")}));
}

TEST_F(GuiEngineResults, ASingleLineReportThenAMultiLineOneAreBothShown) {
    guiSettings.DisplayInfo = 1;
    mainWindowState.analysisOpen = true;
    queueReport(report(5, {"e2e4"}));
    queueReport(report(6, {"g1f3", "b1c3"}));
    onTimer();
    // The first report's line is in the ring, which the second report's lines
    // take the place of in the window until a single line comes.
    ASSERT_EQ(analysisRing.count, 1);
    EXPECT_EQ(std::string(analysisRing.lines[0]).rfind("[5]", 0), 0u) << analysisRing.lines[0];
    ASSERT_EQ(host.analysisTexts.size(), 1u);
    EXPECT_EQ(host.analysisTexts[0], "1. [6] 0.10   Nf3  \r\n2. [6] 0.20   Nc3  \r\n");
    EXPECT_EQ(arrowTargets(), (std::vector<int>{sq("f3"), sq("c3")})) << "the arrows come from the second";
    // After one tick the queue must be empty, so no report waits for a later tick.
    std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
    EXPECT_TRUE(searchInfoQueue.empty());
}

// A search that runs through every depth at once sends a hundred reports
// between two ticks: the next tick shows what they leave, the newest 60 ring
// lines newest first or the newest report's lines, with one text for the
// window, and the newest report's arrows drawn once.
TEST_F(GuiEngineResults, ABurstOfReportsIsShownByOneTickWithOneRepaint) {
    guiSettings.DisplayInfo = 1;
    mainWindowState.analysisOpen = true;
    // The ring shows the newest entry first. Only depth 100 starts with g1f3, so its Nf3 heads the
    // ring, with depth 99's e4 below it.
    const char* ringTop = "[100]  0.10  00:01.5  123K  Nf3  \r\n[99]  0.10  00:01.5  123K  e4  \r\n";
    struct Case {
        const char* what;
        int lines;                // of every report
        int multiLineFrom;        // the first depth whose report has several lines
        const char* shown;        // how the window's text starts
        int ringLines;
        std::vector<int> arrows;  // to the squares
    };
    const std::vector<Case> cases = {
        {"single lines", 1, 101, ringTop, 60, {sq("f3")}},
        {"three lines each", 3, 1, "1. [100] 0.10   Nf3  \r\n2. [100] 0.20   e4  \r\n3. [100] 0.30   d4  \r\n", 0,
         {sq("f3"), sq("e4"), sq("d4")}},
        {"single lines, the newest with three", 3, 100, "1. [100] 0.10   Nf3  \r\n", 60,
         {sq("f3"), sq("e4"), sq("d4")}},
    };
    for (const Case& c : cases) {
        clearAnalysisRing();
        // This tick clears out whatever the last case left, so the texts and draws counted below
        // come from the burst alone.
        onTimer();
        host.analysisTexts.clear();
        host.draws.clear();
        for (int depth = 1; depth <= 100; depth++) {
            const char* first = depth == 100 ? "g1f3" : "e2e4";
            queueReport(depth >= c.multiLineFrom && c.lines > 1 ? report(depth, {first, "e2e4", "d2d4"})
                                                                 : report(depth, {first}));
        }
        onTimer();
        EXPECT_EQ(host.analysisTexts.size(), 1u) << c.what << ": one text for the window";
        const std::string shown = host.analysisTexts.empty() ? "" : host.analysisTexts.back();
        EXPECT_EQ(shown.rfind(c.shown, 0), 0u) << c.what << ": " << shown.substr(0, 200);
        EXPECT_EQ(analysisRing.count, c.ringLines) << c.what;
        if (c.ringLines && c.multiLineFrom > 100) {
            EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 60) << c.what;
            // The 60 newest depths are 100 down to 41, so the last bracket in the text must be
            // [41].
            EXPECT_EQ(shown.substr(shown.rfind("[")).rfind("[41]", 0), 0u) << c.what << ": the oldest shown";
        }
        // A triangle count equal to the arrow count shows that the burst caused one repaint, not
        // one per report.
        EXPECT_EQ(host.drawsOf(DrawCall::Triangle).size(), c.arrows.size()) << c.what << ": each arrow drawn once";
        EXPECT_EQ(arrowTargets(), c.arrows) << c.what;
        std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
        EXPECT_TRUE(searchInfoQueue.empty()) << c.what;
    }
}

TEST_F(GuiEngineResults, PrincipalVariationMarksAFailHighOrLow) {
    SearchReport r = report(9, {"e2e4"});
    const char* line[] = {"e2e4", "e7e5", "g1f3"};
    for (int i = 0; i < 3; i++) r.lines[0].pv.moves[i] = parseCoordinateMove(line[i]);
    r.lines[0].pv.length = 3;
    // Each SAN text ends in its own blank; the line adds one more.
    EXPECT_EQ(pvText(r, 0), "e4  e5  Nf3  ");
    r.info.bound = 1;
    // A bound of 1 cuts the line after its first move and marks it [++].
    EXPECT_EQ(pvText(r, 0), "e4 [++] ");
    r.info.bound = 2;
    // A bound of 2 cuts it after the second move and marks it [--]. These cuts are what the test
    // expects for this three-move line.
    EXPECT_EQ(pvText(r, 0), "e4  e5 [--] ");
    r.pvIndex = 1;
    EXPECT_EQ(pvText(r, 0), "e4  e5  Nf3  ") << "the bound belongs to the line being searched";
    r.pvIndex = 0;
    r.info.bound = 0;
    // A marker in the second slot ends the text there, so the third move is never printed.
    r.lines[0].pv.moves[1] = TtMarker;
    EXPECT_EQ(pvText(r, 0).find("Nf3"), std::string::npos) << "nothing after a marker";
}

TEST_F(GuiEngineResults, TheEnginesMoveIsPlayedWithItsSquaresFramed) {
    engineSide = EngineBlack;
    engine.ponderEnabled = 0;
    play({"e2e4"});
    fillMoveList(currentGame);
    // The result carries the best move, the ponder move and the hash of the position it was found
    // for. The timer plays it only when that hash matches the board.
    queueEngineResult(parseCoordinateMove("e7e5"), parseCoordinateMove("g1f3"), currentPosition.hash);
    host.draws.clear();
    onTimer();
    EXPECT_EQ(currentGame.plyCount, 2);
    EXPECT_EQ(currentPosition.board[sq("e5")], makePieceCode(Black, Pawn));
    int frames = 0;
    for (const DrawCall& d : host.drawsOf(DrawCall::Frame)) frames += d.color == LastMoveFrameColor;
    // The frames are counted by their colour alone, and they come on the from and to squares.
    EXPECT_EQ(frames, 4) << "e7 and e5, twice each";
    // With two plies played, e4 and e5 share one move-list line.
    EXPECT_EQ(host.lists[IDC_MOVE_LIST].size(), 1u);
    EXPECT_EQ(host.lists[IDC_MOVE_LIST][0], moveListLineText(currentGame, 1));
    // The ponder move was queued, but with pondering off no follow-up search is pending.
    EXPECT_FALSE(engine.pending.pending) << "pondering is off";
    std::lock_guard<std::mutex> lock(resultQueueMutex);
    EXPECT_TRUE(bestMoveQueue.empty());
    EXPECT_TRUE(ponderMoveQueue.empty());
}

// A move is played only on the position it was found for: not when a second
// search of that position answers after the first answer was played, and not
// after the board went back to another position.
TEST_F(GuiEngineResults, AMoveFoundForAnotherPositionIsDropped) {
    engine.ponderEnabled = 0;
    engineSide = EngineBlack;
    play({"e2e4"});
    uint64_t searched = currentPosition.hash;
    queueEngineResult(parseCoordinateMove("e7e5"), NullMove, searched);
    // Both answers name the position after 1. e4. The first one played changes the board, so the
    // second no longer matches and is dropped. The d7 pawn checked below proves it.
    queueEngineResult(parseCoordinateMove("d7d5"), NullMove, searched);
    onTimer();
    EXPECT_EQ(currentGame.plyCount, 2);
    EXPECT_EQ(currentPosition.sideToMove, White);
    EXPECT_EQ(currentPosition.board[sq("d7")], makePieceCode(Black, Pawn));

    play({"g1f3"});
    searched = currentPosition.hash;
    queueEngineResult(parseCoordinateMove("b8c6"), NullMove, searched);
    // The step back happens before the tick, so the queued b8c6 answer no longer matches the shown
    // position.
    onPanelCommand(IDC_GO_BACK);
    onTimer();
    EXPECT_EQ(currentPosition.ply, 2);
    EXPECT_EQ(currentGame.plyCount, 3) << "the record is left as it was";
    EXPECT_EQ(currentPosition.board[sq("b8")], makePieceCode(Black, Knight));
    std::lock_guard<std::mutex> lock(resultQueueMutex);
    EXPECT_TRUE(bestMoveQueue.empty());
    // The root-key queue is drained along with the moves, so no stale key is left for a later
    // answer.
    EXPECT_TRUE(rootKeyQueue.empty());
}

TEST_F(GuiEngineResults, SelfPlayPostsTheNextSearchUntilTheGameEnds) {
    engineSide = EngineBoth;
    queueEngineResult(parseCoordinateMove("f2f3"), NullMove, currentPosition.hash);
    // With the engine on both sides, playing f3 posts a Think request for the new position, the
    // one after f3.
    onTimer();
    ASSERT_TRUE(engine.pending.pending);
    EXPECT_EQ(engine.pending.mode, SearchMode::Think);
    EXPECT_EQ(engine.pending.position.hash, currentPosition.hash);

    // A request that waits is never overwritten.
    Position waiting = engine.pending.position;
    queueEngineResult(parseCoordinateMove("e7e5"), NullMove, currentPosition.hash);
    onTimer();
    EXPECT_EQ(engine.pending.position.hash, waiting.hash);

    // The pending flag is cleared by hand, as if the engine had taken the request, so the next
    // result can post its own search.
    engine.pending.pending = 0;
    queueEngineResult(parseCoordinateMove("g2g4"), NullMove, currentPosition.hash);
    onTimer();
    engine.pending.pending = 0;
    // The record is then f3 e5 g4 Qh4, and the queen move mates White. After that no search is
    // posted and a game-over box appears.
    queueEngineResult(parseCoordinateMove("d8h4"), NullMove, currentPosition.hash);
    onTimer();
    EXPECT_EQ(gameResult, BlackWins);
    EXPECT_FALSE(engine.pending.pending) << "no search after the mate";
    EXPECT_EQ(host.boxes.back(), " Game Over |Check Mate!");
}
