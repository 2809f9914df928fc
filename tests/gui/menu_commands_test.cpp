// The menu commands, the run-time choice popups, the developer switches and
// the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "book/opening_book.h"
#include "chess/move_text.h"
#include "engine/hash_size.h"
#include "gui/choice_menu.h"
#include "gui/key_table.h"
#include "gui/menu_commands.h"
#include "gui/resource_ids.h"
#include "gui/search_switch_menu.h"
#include "gui/side_panel.h"
#include "search/transposition_table.h"
#include "tests/gui/gui_fixture.h"
#include "tests/search/search_fixture.h"

namespace {

// Every item of the CHESSMENU resource, in menu order.
constexpr int ResourceMenuIds[] = {
    40009, 40011, 40106, 40010, 40024, 24,                               // &File
    40006, 40004, 40058, 40051, 103, 46,                                 // &Edit
    21, 40020, 40073, 40018, 40019, 40092,                               // &Game
    61, 40057,                                                           // &Time
    40075, 40105, 73, 40059, 71, 76, 40064, 40066, 40065, 40053,         // &Options
    41, 40, 43, 42,                                                      // &Computer
    312, 75, 40049,                                                      // Search
    40054, 40052, 40061, 40086, 40005, 40101, 40088, 40085, 40060, 40070  // Develop
};

// The commands that change the table, which no search may read meanwhile.
struct HashCommand {
    // Names the route in failure messages.
    const char* what;
    // A plain function pointer is enough, because none of the lambdas captures anything.
    void (*command)();
};
// Four routes that change the table: a menu item, a key, the first hash-size choice and the
// developer switch at offset 1. The later tests run each of them while a search is pending.
const HashCommand HashCommands[] = {
    {"Clear Hash", [] { onMenuCommand(IDM_CLEAR_HASH); }},
    {"the H key", [] { onKeyDown('H', false); }},
    {"Hash Size", [] { onMenuCommand(IDM_HASH_CHOICE_FIRST); }},
    {"Null Move Pruning", [] { onMenuCommand(IDM_SWITCH_FIRST + 1); }},
};

class GuiCommands : public GuiTest {
public:
    // The table is sized to 1 << 20 only while it is still empty, so fillHash and hashHasEntry
    // always have a table to work on.
    void SetUp() override {
        GuiTest::SetUp();
        if (engine.tt.sizeBytes == 0) resizeTT(engine.tt, 1 << 20);
    }
    // Ticks the timer once before reading, for messages that reach the panel through the timer
    // rather than at once.
    std::string shownStatus() {
        onTimer();
        return host.panelText(IDC_STATUS_TEXT);
    }
    // A table entry for the position, to see whether the hash was cleared.
    void fillHash() { reserveTTEntry(engine.tt, currentPosition.hash); }
    // After fillHash, a null probe for the current position means the table was cleared.
    bool hashHasEntry() { return probeTT(engine.tt, currentPosition.hash) != nullptr; }
};

}  // namespace

// insert returns false as its second value when the id is already in the set, which marks a
// duplicate. Every resource item, plus five ids that are not in the resource, must find a command.
TEST_F(GuiCommands, EveryMenuItemHasOneCommand) {
    std::set<int> ids;
    for (const MenuCommand& c : menuCommandTable()) EXPECT_TRUE(ids.insert(c.id).second) << "twice: " << c.id;
    for (int id : ResourceMenuIds) EXPECT_NE(findMenuCommand(id), nullptr) << id;
    for (int id : {40055, 40063, 40100, 110, 74}) EXPECT_NE(findMenuCommand(id), nullptr) << id;
}

// Each case gives the setup to run before its command and the check to run after it.
TEST_F(GuiCommands, EachBuiltCommandReachesItsAction) {
    struct Case {
        int id;
        std::function<void()> before;
        std::function<void(GuiCommands&)> check;
    };
    const Case cases[] = {
        {IDM_EXIT, [] {}, [](GuiCommands& t) { EXPECT_EQ(t.host.destroyPosted, 1); }},
        {IDM_NEW_GAME, [] { chess960 = 1; },
         [](GuiCommands&) {
             EXPECT_EQ(currentGame.plyCount, 0);
             EXPECT_EQ(currentPosition.hash, positionFromFen(StartFen).hash);
             EXPECT_EQ(chess960, 0);
         }},
        {IDM_NEW_CHESS960, [] {},
         [](GuiCommands&) {
             EXPECT_EQ(chess960, 1);
             EXPECT_EQ(currentGame.plyCount, 0);
             EXPECT_EQ(currentGame.startPosition.hash, currentPosition.hash);
         }},
        {IDM_OFFER_DRAW, [] { engineSide = EngineNone; },
         [](GuiCommands& t) {
             EXPECT_EQ(t.shownStatus(), "Draw offer refused.");
             EXPECT_EQ(gameResult, Running);
         }},
        {IDM_RESIGN, [] { engineSide = EngineBlack; },
         [](GuiCommands& t) {
             // With the engine on Black the user is White, so a resignation scores 0-1 and gives
             // one beep of 0.
             EXPECT_EQ(gameResult, BlackWins);
             EXPECT_EQ(t.host.panelText(IDC_STATUS_TEXT), "Result 0-1\n(White Resigns)");
             EXPECT_EQ(t.host.beeps, std::vector<uint32_t>{0});
         }},
        {IDM_RESIGN, [] { engineSide = EngineWhite; },
         [](GuiCommands& t) { EXPECT_EQ(t.host.panelText(IDC_STATUS_TEXT), "Result 1-0\n(Black Resigns)"); }},
        {IDM_RESIGN, [] { engineSide = EngineBlack; gameResult = Draw; },
         [](GuiCommands& t) {
             EXPECT_EQ(gameResult, Draw) << "after the end a resignation does nothing";
             EXPECT_TRUE(t.host.beeps.empty());
         }},
        {IDM_RESET_CLOCK, [] { guiClock.elapsedMs[1] = 9000; guiClock.timeLossDeclared = 1; },
         [](GuiCommands& t) {
             EXPECT_EQ(guiClock.elapsedMs[1], 0);
             EXPECT_FALSE(guiClock.timeLossDeclared);
             EXPECT_EQ(t.host.panelText(IDC_STATUS_TEXT), "Game clock reset.");
         }},
        {IDM_FLIP_BOARD, [] {},
         [](GuiCommands& t) {
             EXPECT_TRUE(boardView.flipped);
             EXPECT_TRUE(t.host.checked(IDM_FLIP_BOARD));
             EXPECT_FALSE(t.host.draws.empty());
         }},
        {IDM_SIZE_WINDOW_DEFAULT, [] {}, [](GuiCommands& t) { EXPECT_EQ(t.host.resizes.size(), 1u); }},
        {IDM_ENGINE_WHITE, [] {},
         [](GuiCommands& t) {
             EXPECT_EQ(engineSide, EngineWhite);
             EXPECT_TRUE(t.host.checked(IDM_ENGINE_WHITE));
             // White moves first in the start position, so giving White to the engine starts a
             // search at once. Giving Black to the engine, in the next case, starts none.
             EXPECT_EQ(engine.pending.mode, SearchMode::Think) << "White to move: the engine starts";
         }},
        {IDM_ENGINE_BLACK, [] {},
         [](GuiCommands&) {
             EXPECT_EQ(engineSide, EngineBlack);
             EXPECT_FALSE(engine.pending.pending);
         }},
        {IDM_ENGINE_SELFPLAY, [] { gameResult = Draw; },
         [](GuiCommands&) {
             EXPECT_EQ(engineSide, EngineBoth);
             // Self-play puts a finished game back to Running.
             EXPECT_EQ(gameResult, Running);
             EXPECT_EQ(engine.pending.mode, SearchMode::Think);
         }},
        {IDM_TWO_PLAYER, [] { engineSide = EngineWhite; },
         [](GuiCommands& t) {
             EXPECT_EQ(engineSide, EngineNone);
             EXPECT_TRUE(t.host.checked(IDM_TWO_PLAYER));
             EXPECT_FALSE(t.host.checked(IDM_ENGINE_WHITE));
         }},
        {IDM_CLEAR_HASH, [] {},
         [](GuiCommands& t) {
             EXPECT_FALSE(t.hashHasEntry());
             EXPECT_EQ(t.shownStatus(), "Cleared Hash");
         }},
        {IDM_DISPLAY_TT_ENTRY, [] {}, [](GuiCommands& t) { EXPECT_NE(t.shownStatus(), ""); }},
        {IDM_MIRROR_BOARD, [] {},
         [](GuiCommands&) {
             EXPECT_EQ(currentPosition.sideToMove, White) << "Black was to move";
             EXPECT_EQ(currentPosition.board[sq("e8")], makePieceCode(Black, King));
             EXPECT_EQ(currentPosition.board[sq("e5")], makePieceCode(Black, Pawn)) << "White's e4 pawn mirrored";
         }},
        {IDM_PLAY_NULL_MOVE, [] {},
         [](GuiCommands& t) {
             EXPECT_EQ(currentPosition.sideToMove, White);
             EXPECT_EQ(currentPosition.ply, 2);
             EXPECT_EQ(currentGame.plyCount, 2);
             EXPECT_EQ(t.host.panelText(IDC_MOVE_NUMBER), "Move # 2");
         }},
        {IDM_PANEL_ANALYZE, [] {},
         [](GuiCommands&) {
             EXPECT_EQ(panelMode.load(), PanelAnalyze);
             EXPECT_EQ(engine.pending.mode, SearchMode::Analyze);
         }},
        {IDM_PANEL_BOOK, [] {}, [](GuiCommands&) { EXPECT_EQ(panelMode.load(), PanelBook); }},
        {IDM_STOP_AND_REPORT, [] {}, [](GuiCommands&) { EXPECT_EQ(engine.stop.load(), uint32_t(StopAndReport)); }},
        {IDM_TOGGLE_HASH_TABLE, [] {},
         [](GuiCommands& t) {
             // Turning the table off removes its check mark but leaves its entries in place.
             EXPECT_EQ(searchSwitches.useHashTable, 0);
             EXPECT_FALSE(t.host.checked(IDM_TOGGLE_HASH_TABLE));
             EXPECT_TRUE(t.hashHasEntry()) << "without clearing the hash";
         }},
    };
    // SCOPED_TRACE tags each failure with the id, which matters because IDM_RESIGN appears three
    // times.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // TearDown and then SetUp give each case a fresh fixture, so one case's state cannot reach
        // the next.
        TearDown();
        SetUp();
        // Mirror and null move need Black to move after 1.e4. The mirror then turns the e4 pawn
        // into Black's e5 pawn with White to move, and the null move brings the ply to 2.
        if (c.id == IDM_MIRROR_BOARD || c.id == IDM_PLAY_NULL_MOVE) play({"e2e4"});
        // The entry is placed before each command so Clear Hash and the table switch can show
        // whether they emptied the table.
        fillHash();
        c.before();
        onMenuCommand(c.id);
        c.check(*this);
        // Any request a case left pending is withdrawn here, so the final TearDown finds none.
        engine.pending.pending = 0;
        engine.pending.mode = SearchMode::None;
    }
}

// After 1.f3 e5 2.g4 Qh4 White is in check, so the null move is refused with one beep. The side to
// move, the hash and the ply count stay as they were.
TEST_F(GuiCommands, PlayNullMoveInCheckIsRefused) {
    play({"f2f3", "e7e5", "g2g4", "d8h4"});
    const uint64_t hash = currentPosition.hash;
    onMenuCommand(IDM_PLAY_NULL_MOVE);
    EXPECT_EQ(currentPosition.sideToMove, White);
    EXPECT_EQ(currentPosition.hash, hash);
    EXPECT_EQ(currentGame.plyCount, 4);
    EXPECT_EQ(host.beeps.size(), 1u);
}

TEST_F(GuiCommands, OptionTogglesWriteTheSettingItsFlagAndTheCheckMark) {
    struct Case {
        int id;
        const char* key;
        std::atomic<uint8_t>* flag;
    };
    const Case cases[] = {
        {IDM_DISPLAY_ARROWS, "DisplayArrows", &guiSettings.DisplayArrows},
        {IDM_DISPLAY_INFO, "DisplayInfo", &guiSettings.DisplayInfo},
        {IDM_EVAL_WHITE_POV, "EvalWhitePOV", &guiSettings.EvalWhitePOV},
        {IDM_HIGHLIGHT_LAST_MOVE, "ShowLastMove", nullptr},
        {IDM_AUTO_FLIP, "AutoFlip", &guiSettings.AutoFlip},
        {IDM_PONDER, "Ponder", nullptr},
    };
    // Each toggle starts at 0 and is switched on, then off. For the two rows with no flag, only
    // the setting and the check mark are checked.
    for (const Case& c : cases) {
        setSetting(guiSettings, c.key, "0");
        if (c.flag) c.flag->store(0);
        onMenuCommand(c.id);
        EXPECT_EQ(getSetting(guiSettings, c.key), "1") << c.key;
        EXPECT_TRUE(host.checked(c.id)) << c.key;
        if (c.flag) {
            EXPECT_TRUE(c.flag->load()) << c.key;
        }
        onMenuCommand(c.id);
        EXPECT_EQ(getSetting(guiSettings, c.key), "0") << c.key;
        EXPECT_FALSE(host.checked(c.id)) << c.key;
    }
    // The loop's two toggles leave Ponder at 0, so this third toggle turns it on and the engine's
    // ponder flag follows.
    onMenuCommand(IDM_PONDER);
    EXPECT_EQ(engine.ponderEnabled, 1u);
}

// In values a separator becomes -1. With 4 threads the list is 1 to 8 alone. With 9, a separator
// follows, then n - 1 and n. From 18 the list also holds half of n, so 18 gives 9, 17, 18. 300 is
// first capped at 256, giving 128, 255, 256.
TEST_F(GuiCommands, ChoicePopupsForNineAndThreeHundredHardwareThreads) {
    auto values = [](const std::vector<ChoiceEntry>& entries) {
        std::vector<int> out;
        for (const ChoiceEntry& e : entries) out.push_back(e.separator ? -1 : e.value);
        return out;
    };
    EXPECT_EQ(values(threadChoiceEntries(4)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(values(threadChoiceEntries(9)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, -1, 8, 9}))
        << "8 twice; half only from 18";
    EXPECT_EQ(values(threadChoiceEntries(18)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, -1, 9, 17, 18}));
    EXPECT_EQ(values(threadChoiceEntries(300)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, -1, 128, 255, 256}))
        << "capped at 256 first";

    // For 300 threads the popup holds 12 items: ids 200 ("1 ") to 210 ("256 "), with the separator
    // at index 8 carrying IDM_CHOICE_SEPARATOR.
    buildChoiceMenus(300);
    const std::vector<FakeMenuItem>& threads = host.menus[threadChoiceMenu.popup];
    ASSERT_EQ(threads.size(), 12u);
    EXPECT_EQ(threads[0].id, 200);
    EXPECT_EQ(threads[0].text, "1 ");
    EXPECT_TRUE(threads[8].separator);
    EXPECT_EQ(threads[8].id, IDM_CHOICE_SEPARATOR);
    EXPECT_EQ(threads[11].id, 210);
    EXPECT_EQ(threads[11].text, "256 ");
    const std::vector<FakeMenuItem>& search = host.menus[MENU_POS_SEARCH];
    ASSERT_EQ(search.size(), 3u);
    EXPECT_EQ(search[0].popup, hashChoiceMenu.popup);
    EXPECT_EQ(search[1].text, "Max Depth = 100 ply");
    EXPECT_EQ(search[2].text, "Threads = " + std::to_string(engine.threadCount) + " ");
    EXPECT_EQ(host.menus[hashChoiceMenu.popup].size(), 13u);
    EXPECT_EQ(host.menus[hashChoiceMenu.popup][12].text, "32768 MB");
    // guiMaxDepth stays 0, while the caption shows 100, until a depth is chosen.
    EXPECT_EQ(guiMaxDepth, 0) << "the caption says 100 before any choice";

    // Choosing id 210 moves the check mark from 200 to 210. It also updates the setting, the
    // status and the Search menu caption.
    onMenuCommand(210);
    EXPECT_EQ(engine.requestedThreads, 256);
    EXPECT_EQ(getSetting(guiSettings, "Threads"), "256");
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "Threads = 256");
    EXPECT_EQ(search[2].text, "Threads = 256 ");
    EXPECT_TRUE(host.checked(210));
    EXPECT_FALSE(host.checked(200));

    onMenuCommand(IDM_DEPTH_CHOICE_FIRST);
    EXPECT_EQ(guiMaxDepth, 100);
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "Search Depth = 100");
    onMenuCommand(IDM_DEPTH_CHOICE_FIRST + 5);
    EXPECT_EQ(guiMaxDepth, 5) << "after 100 and the separator: 1, 2, 3, 4, 5";
    EXPECT_EQ(search[1].text, "Max Depth = 5 ply");

    // Offset 1 in the hash popup is 16 MB, so the table becomes 16 << 20 bytes.
    onMenuCommand(IDM_HASH_CHOICE_FIRST + 1);
    EXPECT_EQ(engine.tt.sizeBytes, uint64_t(16) << 20);
    EXPECT_EQ(getSetting(guiSettings, "HashMB"), "16");
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "Hash = 16 MB");
    EXPECT_EQ(search[0].text, "Hash Size = 16 MB");
}

TEST_F(GuiCommands, DeveloperSwitchesToggleAndClearTheHashWhereTheyShould) {
    buildSearchSwitchItems();
    const std::vector<FakeMenuItem>& develop = host.menus[MENU_POS_DEVELOP];
    ASSERT_EQ(develop.size(), 13u);
    EXPECT_EQ(develop[7].text, "Singular Extenstion");
    // The rows have ids 1400 upward, one per switch, and each check mark must match its switch.
    for (int row = 0; row < 13; row++) {
        EXPECT_EQ(develop[size_t(row)].id, 1400 + row);
        EXPECT_EQ(host.checked(1400 + row), searchSwitch(row) != 0) << row;
    }
    for (int row = 0; row < 13; row++) {
        fillHash();
        uint8_t before = searchSwitch(row);
        onMenuCommand(1400 + row);
        EXPECT_NE(searchSwitch(row), before) << row;
        EXPECT_EQ(host.checked(1400 + row), searchSwitch(row) != 0) << row;
        // Only rows 10 and 11 leave the table alone. Every other switch clears it, which the
        // fillHash before each toggle makes visible.
        bool clears = row != 10 && row != 11;
        EXPECT_EQ(hashHasEntry(), !clears) << searchSwitchRows[row].label;
        std::string expected = std::string("\n") + searchSwitchRows[row].label + " = " + (searchSwitch(row) ? "true" : "false");
        EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), expected);
    }
    // Rows 13 and -1 lie outside the 13 rows. They are called with no expectation, so the test
    // only requires that the calls return.
    toggleSearchSwitch(13);
    toggleSearchSwitch(-1);
}

TEST_F(GuiCommands, EveryKeyReachesItsAction) {
    initSearchOnce();  // U searches the book's positions
    startFrom(StartFen);
    createOpeningBook();
    play({"e2e4", "e7e5"});
    fillHash();
    // Left and Right step one ply back and then forward through the game that was played.
    onKeyDown(GuiKeyLeft, false);
    EXPECT_EQ(currentPosition.ply, 1);
    onKeyDown(GuiKeyRight, false);
    EXPECT_EQ(currentPosition.ply, 2);
    // Keys 1 to 5 must each lead to a position that has a book entry, and key 6 to one that has
    // none.
    for (int key = '1'; key <= '5'; key++) {
        onKeyDown(key, false);
        const BookEntry* entry = findBookEntry(*openingBook, bookKeyOf(currentPosition));
        ASSERT_NE(entry, nullptr) << char(key);
    }
    onKeyDown('6', false);
    EXPECT_EQ(findBookEntry(*openingBook, bookKeyOf(currentPosition)), nullptr);
    struct Post {
        int key;
        bool ctrl;
        int id;
    };
    // With Ctrl, C, V and Z post the PGN commands, and plain C and V post the FEN commands. Plain
    // Z posts nothing. K and L post game navigation.
    const Post posts[] = {{'C', true, IDM_COPY_PGN}, {'C', false, IDM_COPY_FEN},   {'V', true, IDM_PASTE_PGN},
                          {'V', false, IDM_PASTE_FEN}, {'Z', true, IDM_UNDO_PASTE}, {'Z', false, 0},
                          {'K', false, IDM_PREVIOUS_GAME}, {'L', false, IDM_NEXT_GAME}};
    for (const Post& p : posts) {
        host.posted.clear();
        onKeyDown(p.key, p.ctrl);
        EXPECT_EQ(host.posted, p.id ? std::vector<int>{p.id} : std::vector<int>{}) << char(p.key) << p.ctrl;
    }
    onKeyDown('T', false);
    EXPECT_NE(shownStatus(), "");
    onKeyDown('H', false);
    EXPECT_FALSE(hashHasEntry());
    EXPECT_EQ(shownStatus(), "Cleared Hash");
    fillHash();
    // X flips the experiment switch and, like its menu item, clears the table.
    uint8_t experiment = searchSwitches.experiment;
    onKeyDown('X', false);
    EXPECT_NE(searchSwitches.experiment, experiment);
    EXPECT_FALSE(hashHasEntry()) << "as the menu item, X clears the hash";
    // U runs the book check, which reports in the status and leaves the game at ply 2.
    onKeyDown('U', false);
    EXPECT_NE(shownStatus().find("Book Check"), std::string::npos);
    EXPECT_EQ(currentPosition.ply, 2);
    createOpeningBook();
}

TEST_F(GuiCommands, HashCommandsStopTheEngineFirst) {
    buildChoiceMenus(4);
    // Each hash command must withdraw the pending Analyze request before it changes the table.
    for (const HashCommand& c : HashCommands) {
        startSearch(engine, currentPosition, SearchMode::Analyze);
        c.command();
        EXPECT_FALSE(engine.pending.pending) << c.what << ": the request is withdrawn before the table changes";
    }
    startSearch(engine, currentPosition, SearchMode::Analyze);
    // The switch at offset 10 is not among the hash commands, so its request stays pending.
    onMenuCommand(IDM_SWITCH_FIRST + 10);
    EXPECT_TRUE(engine.pending.pending) << "Auto Display Eval leaves the table and the engine alone";
}

TEST_F(GuiCommands, HashCommandsGoOnWithTheSearchThatRan) {
    buildChoiceMenus(4);
    play({"e2e4"});
    // Three states for each command. A running analysis restarts on the same position. A due
    // engine reply restarts as Think. After an abort with no engine side, nothing restarts.
    for (const HashCommand& c : HashCommands) {
        panelMode = PanelAnalyze;
        startSearch(engine, currentPosition, SearchMode::Analyze);
        c.command();
        EXPECT_TRUE(engine.pending.pending) << c.what << ": the analysis goes on";
        EXPECT_EQ(engine.pending.mode, SearchMode::Analyze) << c.what;
        EXPECT_EQ(engine.pending.position.hash, currentPosition.hash) << c.what;

        panelMode = PanelPlay;
        engineSide = EngineBlack;
        startEngineMoveIfDue();
        c.command();
        EXPECT_TRUE(engine.pending.pending) << c.what << ": the engine still answers the move";
        EXPECT_EQ(engine.pending.mode, SearchMode::Think) << c.what;

        engineSide = EngineNone;
        stopSearch(engine, StopAbort);
        c.command();
        EXPECT_FALSE(engine.pending.pending) << c.what << ": no search starts that did not run";
    }
}

TEST_F(GuiCommands, KeysWhileTheEngineThinksAreLost) {
    play({"e2e4"});
    {
        // Setting engine.current under the mutex makes a Think look as if it is in progress.
        std::lock_guard<std::mutex> lock(engine.mutex);
        engine.current.pending = 1;
        engine.current.mode = SearchMode::Think;
    }
    onKeyDown(GuiKeyLeft, false);
    onKeyDown('C', false);
    // Left and C are dropped while it thinks, so the ply stays 1 and nothing is posted.
    EXPECT_EQ(currentPosition.ply, 1);
    EXPECT_TRUE(host.posted.empty());
    // This lock is held to the end of the test while current is reset.
    std::lock_guard<std::mutex> lock(engine.mutex);
    engine.current.pending = 0;
    engine.current.mode = SearchMode::None;
}

// A new Chess960 game castles both ways for both sides, whatever rights the
// board before it held.
TEST_F(GuiCommands, ANewChess960GameHoldsAllFourRightsOfItsRooks) {
    // Three boards: one with no castling rights, one with two, and the standard start. Each is
    // pasted as FEN through the clipboard and checked by reading the FEN back, then followed by
    // eight new Chess960 games.
    const char* before[] = {"4k3/p7/8/8/8/8/P7/4K3 w - - 0 1", "r3k2r/p7/8/8/8/8/P7/R3K2R w Kq - 0 1", StartFen};
    for (const char* fen : before) {
        for (int game = 0; game < 8; game++) {
            host.clipboard = fen;
            onMenuCommand(IDM_PASTE_FEN);
            ASSERT_EQ(fenOf(currentPosition), fen);
            onMenuCommand(IDM_NEW_CHESS960);
            ASSERT_EQ(chess960, 1);
            EXPECT_EQ(currentPosition.castlingRights, WhiteKingSide | WhiteQueenSide | BlackKingSide | BlackQueenSide)
                << fen << " then " << fenOf(currentPosition);
            // Rights 0 and 1 belong to Color(0), and rights 2 and 3 to Color(1). Each right's rook
            // square must lie on the board and hold that side's rook.
            for (int right = 0; right < 4; right++) {
                int rook = currentPosition.castling->rookSquare[right];
                ASSERT_LT(rook, 64) << fen << " then " << fenOf(currentPosition);
                EXPECT_EQ(currentPosition.board[rook], makePieceCode(Color(right / 2), Rook)) << fenOf(currentPosition);
            }
        }
    }
}
