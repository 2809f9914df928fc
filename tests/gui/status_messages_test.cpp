// The status control while the engine searches: what a stopped search left
// waiting is dropped when the game is replaced, and a message that the user's
// own action showed holds off the search's snapshots for three seconds or
// until the next action.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "chess/fen.h"
#include "chess/position_list.h"
#include "gui/developer_displays.h"
#include "gui/game_files.h"
#include "gui/resource_ids.h"
#include "tests/gui/gui_fixture.h"
#include "tests/search/search_fixture.h"

namespace {

// The Load PGN case expects "Game 1" from this file, and the Next Game case expects "Game 2", so
// the file must hold at least two games.
const std::string SampleGames = std::string(VELKIN_TESTDATA) + "/games/sf-eth.pgn";
constexpr const char* PastedFen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

class GuiStatusMessages : public GuiTest {
protected:
    // initSearchOnce runs before GuiTest::SetUp, so the evaluation's tables are ready before the
    // fixture builds anything that displays an evaluation.
    void SetUp() override {
        // The evaluation display needs the evaluation's tables.
        initSearchOnce();
        GuiTest::SetUp();
        // A fresh GameFileState means no test starts with a loaded game file. Next Game works only
        // because its own prepare step loads one.
        gameFile = GameFileState{};
        // With the search display on, the timer shows the snapshots that postSearchInfo leaves.
        // The "blank message" leftover stands for the same search with the display off.
        guiSettings.DisplayInfo = 1;
    }

    // The file goes in gtest's temporary directory under a fixed prefix and is truncated on each
    // call. Binary mode keeps "\n" as written on every platform.
    static std::string scratchFile(const std::string& name, const std::string& text) {
        std::string path = (std::filesystem::path(testing::TempDir()) / ("status_messages_" + name)).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    // What the search does when it has filled its snapshot: one of the game on
    // the board, whose best move is a knight's move of the side to move.
    static void postSearchInfo() {
        SearchInfo info{};
        info.rootPosition = currentPosition;
        info.depth = 9;
        info.score = 12;
        // The move is picked by the side to move, so the snapshot stays plausible whichever side's
        // turn the replaced game left.
        info.bestMove = parseCoordinateMove(currentPosition.sideToMove == White ? "g1f3" : "g8f6");
        // The snapshot and StatusSearchInfo are set under one lock, so the timer never sees the
        // state without its snapshot.
        std::lock_guard<std::mutex> lock(statusMutex);
        searchInfoSnapshot = info;
        statusState = StatusSearchInfo;
    }
    std::string status() const { return host.panelText(IDC_STATUS_TEXT); }
    // The T key's display begins with "Eval: " too: only the whole text tells.
    bool showsSearchInfo() const {
        // The lock keeps the snapshot from changing while it is formatted. searchInfoText gives
        // the exact text the timer would put up for it.
        std::lock_guard<std::mutex> lock(statusMutex);
        return status() == searchInfoText(searchInfoSnapshot);
    }
    // Each onTimer call is one tick of the status timer. Nothing here moves host.clockMs, so holds
    // end only where a test advances the clock.
    void ticks(int count) {
        for (int i = 0; i < count; i++) onTimer();
    }
};

}  // namespace

TEST_F(GuiStatusMessages, WhatTheStoppedSearchLeftWaitingIsDroppedWhenTheGameIsReplaced) {
    // The EPD line carries a c9 of 0.5, which the Load EPD case expects to see shown as "Target:
    // 0.500".
    std::string epd = scratchFile("positions.epd", std::string(PastedFen) + " c9 \"0.5\";\n");
    struct Case {
        const char* what;
        const char* message;  // what the status then begins with
        std::function<void()> prepare, replace;
    };
    auto none = [] {};
    // The lambdas in the cases capture this reference, so they reach the fixture's host without
    // capturing this.
    FakeHost& h = host;
    const Case cases[] = {
        {"Paste Position", "Position Pasted.", [&h] { h.clipboard = PastedFen; },
         [] { onMenuCommand(IDM_PASTE_FEN); }},
        {"Paste Transcript", "Transcript Pasted", [&h] { h.clipboard = "1. d4 d5 2. c4 *"; },
         [] { onMenuCommand(IDM_PASTE_PGN); }},
        {"Undo Last Paste", "Transcript Pasted",
         [&h] {
             // Undo Last Paste needs an earlier paste to undo, so the position is pasted during
             // preparation.
             h.clipboard = PastedFen;
             onMenuCommand(IDM_PASTE_FEN);
         },
         [] { onMenuCommand(IDM_UNDO_PASTE); }},
        {"Load PGN", "Game 1\n", [&h] { h.chosenFiles = {SampleGames}; }, [] { onMenuCommand(IDM_LOAD_PGN); }},
        {"Load EPD", "Game 1\nTarget: 0.500\n", [&h, epd] { h.chosenFiles = {epd}; },
         [] { onMenuCommand(IDM_LOAD_EPD); }},
        {"Next Game", "Game 2\n",
         [&h] {
             // Next Game has a second game to go to only once the sample file has been loaded.
             h.chosenFiles = {SampleGames};
             onMenuCommand(IDM_LOAD_PGN);
         },
         [] { onMenuCommand(IDM_NEXT_GAME); }},
        {"New Game", "The Game Begins...", none, [] { onMenuCommand(IDM_NEW_GAME); }},
        {"New Chess960 Game", "The Game Begins...", none, [] { onMenuCommand(IDM_NEW_CHESS960); }},
        {"the set-up panel's Done", "Position Pasted.", [] { onKeyDown('S', false); },
         [&h] { h.pressChild(GuiWindow::SetupPanel, IDC_SETUP_DONE); }},
        {"the position list's next position", "Position 1 of 1\n",
         [] {
             // This builds a one-entry list at cursor 0, so the O key's next position is that
             // entry, shown as "Position 1 of 1".
             allocatePositionList(guiPositionList, 1);
             guiPositionList.count = guiPositionList.cursor = 0;
             appendPositionText(guiPositionList, PastedFen, 0);
         },
         [] { onKeyDown('O', false); }},
    };
    // A stopped search leaves its last snapshot, or with the search display
    // off a blank message, for the timer; or its snapshot is on show already.
    struct Leftover {
        const char* what;
        std::function<void()> post;
    };
    const Leftover leftovers[] = {
        {"snapshot", [] { postSearchInfo(); }},
        {"blank message", [] { postStatusMessage(""); }},
        {"snapshot on show",
         [this] {
             // Moving the clock past any hold lets the tick show the snapshot at once, so it is on
             // show before the game is replaced.
             host.clockMs += StatusHoldMs;
             postSearchInfo();
             ticks(1);
             // In the set-up panel while it is open.
             std::lock_guard<std::mutex> lock(statusMutex);
             // ASSERT_EQ here returns only from the lambda, and the failure is still recorded.
             // statusWindow() is the set-up panel when that panel is open.
             ASSERT_EQ(host.text(statusWindow(), IDC_STATUS_TEXT), searchInfoText(searchInfoSnapshot));
         }},
    };
    // The fixture's position list is swapped out while the cases fill their own, then swapped back
    // once every case has run.
    PositionList saved{};
    std::swap(saved, guiPositionList);
    // Ten cases times three leftovers give thirty runs, each starting from a fresh game.
    for (const Case& c : cases)
        for (const Leftover& left : leftovers) {
            startFrom(StartFen);
            play({"e2e4"});
            // The clock moves past any hold left by the previous run's message, so each run starts
            // unheld.
            host.clockMs += StatusHoldMs;
            c.prepare();
            // A tick between prepare and the leftover lets anything that prepare showed settle
            // first. That way the only thing waiting is the leftover.
            ticks(1);
            left.post();
            // No tick falls between posting and replacing, so the leftover is still waiting when
            // the replacement runs.
            c.replace();
            std::string shown = status();
            ticks(1);
            // Also once the message's hold is over.
            host.clockMs += StatusHoldMs;
            ticks(2);
            std::string where = std::string(c.what) + " after a " + left.what + ": ";
            EXPECT_EQ(status(), shown) << where << "the old game's search output replaced it";
            // rfind with position 0 finds only a match at the start, so this checks that the text
            // begins with the case's message.
            EXPECT_EQ(shown.rfind(c.message, 0), 0u) << where << shown;
            EXPECT_EQ(statusState, uint32_t(StatusShown)) << where;
        }
    std::swap(saved, guiPositionList);
}

TEST_F(GuiStatusMessages, TheUsersMessageHoldsOffTheSnapshotsForThreeSeconds) {
    // The empty file is the target that Save Game is handed through chosenFiles.
    std::string saved = scratchFile("saved.pgn", "");
    FakeHost& h = host;
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"the E key", [] { onKeyDown('E', false); }},
        {"the F key", [] { onKeyDown('F', false); }},
        {"the Q key", [] { onKeyDown('Q', false); }},
        {"the B key", [] { onKeyDown('B', false); }},
        {"the T key", [] { onKeyDown('T', false); }},
        {"the H key", [] { onKeyDown('H', false); }},
        {"Copy Position", [] { onMenuCommand(IDM_COPY_FEN); }},
        {"Copy Transcript", [] { onMenuCommand(IDM_COPY_PGN); }},
        {"Paste Position",
         [&h] {
             h.clipboard = PastedFen;
             onMenuCommand(IDM_PASTE_FEN);
         }},
        {"Save Game",
         [&h, saved] {
             h.chosenFiles = {saved};
             onMenuCommand(IDM_SAVE_PGN);
         }},
    };
    for (const Case& c : cases) {
        startFrom(StartFen);
        play({"e2e4", "e7e5"});
        // Ending any hold left by the previous case lets the tick below show the first snapshot.
        host.clockMs += StatusHoldMs;
        postSearchInfo();
        ticks(1);
        ASSERT_TRUE(showsSearchInfo()) << c.what << ": the search's information is shown";
        // The next snapshot is already waiting when the user acts.
        postSearchInfo();
        c.act();
        std::string message = status();
        EXPECT_FALSE(showsSearchInfo()) << c.what << " shows its message; posted " << statusMessagesPostedHere() << " state " << statusState;
        ticks(1);
        EXPECT_EQ(status(), message) << c.what << ": the waiting snapshot replaced it at once";
        // Worked example: the message appears at time T. A tick at T+StatusHoldMs-1 still keeps
        // it, and one at exactly T+StatusHoldMs shows the newest snapshot.
        host.clockMs += StatusHoldMs - 1;
        postSearchInfo();
        ticks(1);
        EXPECT_EQ(status(), message) << c.what << ": a snapshot replaced it before three seconds";
        host.clockMs += 1;
        ticks(1);
        EXPECT_TRUE(showsSearchInfo()) << c.what << ": after three seconds the newest snapshot shows";
    }
}

TEST_F(GuiStatusMessages, TheNextActionOrAnotherMessageEndsTheHold) {
    struct Case {
        const char* what;
        std::function<void()> next;
    };
    const Case cases[] = {
        {"a key that does nothing", [] { onKeyDown('G', false); }},
        {"a menu command that shows nothing", [] { onMenuCommand(IDM_CONTINUE_GAME); }},
        {"a click beside the board", [] { onLeftButtonDown(1, 1); }},
        {"a click of the right button", [] { onRightButtonDown(1, 1); }},
        {"the side panel's Back button", [] { onPanelCommand(IDC_GO_BACK); }},
        {"a message of the engine's thread",
         [] {
             // The thread is joined, so its post is done before onTimer shows it. The snapshot
             // that the loop posts next then shows at the following tick, so this message ends the
             // user's hold and starts none of its own.
             std::thread([] { postStatusMessage("Velkin Chess offers a Draw."); }).join();
             onTimer();
         }},
    };
    // The clock never moves in this loop. Each case's hold starts at its own E key press and can
    // end only through the case's action.
    for (const Case& c : cases) {
        onKeyDown('E', false);
        std::string message = status();
        postSearchInfo();
        ticks(1);
        ASSERT_EQ(status(), message) << c.what << ": the message is held";
        c.next();
        postSearchInfo();
        ticks(1);
        EXPECT_TRUE(showsSearchInfo()) << c.what << " ends the hold: " << status();
    }
}
