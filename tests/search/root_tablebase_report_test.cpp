// A tablebase move that the root plays without a search still reports its
// result once: a UCI info line, a WinBoard thinking line, or one report on the
// interface's queue, each with the tables' won or lost score and the move.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "chess/move_text.h"
#include "common/run_mode.h"
#include "engine/settings.h"
#include "engine/winboard/winboard.h"
#include "search/search_reports.h"
#include "search_fixture.h"
#include "tablebase/tablebase_gates.h"
#include "tablebase/tablebase_registry.h"

namespace {

// The test tables for the test's length, then none again; the run mode, the
// thinking switch and the display switch put back.
class TablebaseRootScope {
public:
    TablebaseRootScope()
        : runMode_(runMode), post_(postThinking.load()), displayInfo_(guiSettings.DisplayInfo.load()),
          mode_(engine.current.mode) {
        initSearchOnce();
        initTablebases(std::string(VELKIN_TESTDATA) + "/syzygy");
        engine.current.mode = SearchMode::Think;
        std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
        searchInfoQueue.clear();
    }
    ~TablebaseRootScope() {
        initTablebases("");
        runMode = runMode_;
        postThinking = post_;
        guiSettings.DisplayInfo = displayInfo_;
        engine.current.mode = mode_;
        std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
        searchInfoQueue.clear();
    }

private:
    RunMode runMode_;
    uint8_t post_;
    uint8_t displayInfo_;
    SearchMode mode_;
};

struct TrivialEnding {
    const char* what;
    const char* fen;
    bool won;  // for the side to move
};

// Endings whose tablebase move is played at once: a queen, a rook, two minor
// pieces; for the winner and for the loser.
const TrivialEnding Endings[] = {
    {"KQvK, the winner to move", "8/8/8/4k3/8/8/3QK3/8 w - - 0 1", true},
    {"KQvK, the loser to move", "8/8/8/4k3/8/8/3QK3/8 b - - 0 1", false},
    {"KRvK, Black wins", "8/8/8/8/3k4/8/1r6/4K3 b - - 0 1", true},
    {"KBNvK, the winner to move", "8/8/8/4k3/8/8/3BK1N1/8 w - - 0 1", true},
};

struct Expected {
    Move move;
    int score;
};

// What the root's probe decides for the position: its move and the score the
// tables give (a mate-range score that says won or lost).
Expected tablebaseAnswer(const Position& root) {
    Move move = NullMove;
    WdlResult wdl = WdlResult::NoResult;
    uint32_t dtz = 0;
    probeTablebaseRoot(move, root, wdl, dtz);
    return {move, tablebaseRootScore(wdl, dtz, MateScore)};
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string coordinateText(Move move, const Position& pos) {
    char text[MoveTextSize];
    moveToCoordinateText(text, move, pos, false);
    return text;
}

std::string sanText(Move move, const Position& pos) {
    char text[MoveTextSize + 4] = "";
    moveToText(text, move, pos, San);
    std::string s(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(RootTablebaseReport, UciGivesOneInfoLineWithTheScoreTheHitAndTheMove) {
    TablebaseRootScope scope;
    ASSERT_GT(tablebaseMaxPieces, 0);
    runMode = Uci;
    for (const TrivialEnding& e : Endings) {
        Position root = searchPosition(e.fen);
        Expected want = tablebaseAnswer(root);
        ASSERT_TRUE(isRealMove(want.move)) << e.what;
        ASSERT_EQ(want.score > MateRangeScore, e.won) << e.what;
        ASSERT_EQ(want.score < -MateRangeScore, !e.won) << e.what;
        Searcher s;
        Move best = NullMove;
        testing::internal::CaptureStdout();
        best = s.searchToDepth(root, 6);
        std::vector<std::string> lines = linesOf(testing::internal::GetCapturedStdout());
        EXPECT_EQ(best, want.move) << e.what;
        ASSERT_EQ(lines.size(), 1u) << e.what;
        std::string mate = "mate " + std::to_string(mateInMoves(want.score));
        std::regex info("info multipv 1 depth 1 seldepth 1 score " + mate +
                        "  time \\d+ nodes 0 nps 0 tbhits 1 hashfull \\d+ pv " + coordinateText(want.move, root) + " ");
        EXPECT_TRUE(std::regex_match(lines[0], info)) << e.what << ": " << lines[0];
    }
}

TEST(RootTablebaseReport, WinBoardGivesOneThinkingLineWithTheScoreAndTheMove) {
    TablebaseRootScope scope;
    runMode = WinBoard;
    postThinking = 1;
    for (const TrivialEnding& e : Endings) {
        Position root = searchPosition(e.fen);
        Expected want = tablebaseAnswer(root);
        Searcher s;
        testing::internal::CaptureStdout();
        s.searchToDepth(root, 6);
        std::vector<std::string> lines = linesOf(testing::internal::GetCapturedStdout());
        ASSERT_EQ(lines.size(), 1u) << e.what;
        std::regex thinking("1 " + std::to_string(want.score) + " \\d+ 0 " + sanText(want.move, root) + " +");
        EXPECT_TRUE(std::regex_match(lines[0], thinking)) << e.what << ": " << lines[0];
    }
    // Without "post" the move is still played, silently.
    postThinking = 0;
    Searcher s;
    testing::internal::CaptureStdout();
    Move best = s.searchToDepth(searchPosition(Endings[0].fen), 6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(isRealMove(best));
}

TEST(RootTablebaseReport, TheWindowGetsOneReportOnlyWhileItShowsSearches) {
    TablebaseRootScope scope;
    runMode = Gui;
    guiSettings.DisplayInfo = 1;
    const TrivialEnding& e = Endings[1];
    Position root = searchPosition(e.fen);
    Expected want = tablebaseAnswer(root);
    Searcher s;
    s.searchToDepth(root, 6);
    {
        std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
        ASSERT_EQ(searchInfoQueue.size(), 1u);
        const SearchReport& report = searchInfoQueue.front();
        EXPECT_EQ(report.info.score, want.score);
        EXPECT_EQ(report.info.bestMove, want.move);
        EXPECT_EQ(report.info.depth, 1);
        EXPECT_EQ(report.lineCount, 1);
        EXPECT_EQ(report.lines[0].pv.length, 1u);
        EXPECT_EQ(report.lines[0].pv.moves[0], want.move);
        searchInfoQueue.clear();
    }
    // A helper thread plays the same move and leaves the reporting to the main thread.
    s.prepare(root);
    s.thread().isMainThread = 0;
    Move best = NullMove;
    iterativeDeepening(best, 6, s.thread());
    EXPECT_EQ(best, want.move);
    // With the display switch off the window shows no search either.
    guiSettings.DisplayInfo = 0;
    s.searchToDepth(root, 6);
    std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
    EXPECT_TRUE(searchInfoQueue.empty());
}

}  // namespace
