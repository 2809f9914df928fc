// The clipboard's round trips of games and positions, the Chess960 rule, the
// undo of a paste, pastes of text that is neither a game nor a position, and
// the engine asked to move in a pasted game.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "gui/clipboard.h"
#include "gui/game_files.h"
#include "gui/resource_ids.h"
#include "gui/side_panel.h"
#include "platform/platform.h"
#include "tests/gui/gui_fixture.h"

namespace {

const std::string GamesDir = std::string(VELKIN_TESTDATA) + "/games/";

std::vector<std::string> recordedMoves() {
    std::vector<std::string> moves;
    for (int i = currentGame.startPosition.ply; i < currentGame.plyCount; i++)
        moves.emplace_back(currentGame.moveText[i]);
    return moves;
}

std::vector<std::string> trimmedMoves(std::vector<std::string> moves) {
    for (std::string& move : moves) move.erase(move.find_last_not_of(' ') + 1);
    return moves;
}

struct GameSnapshot {
    std::vector<std::string> moves;
    std::string startFen;
    std::string boardFen;
    uint8_t chess960;
    bool operator==(const GameSnapshot&) const = default;
};

GameSnapshot snapshot() { return {recordedMoves(), fenOf(currentGame.startPosition), fenOf(currentPosition), chess960}; }

// The first `count` games of a sample file as its text holds them.
std::string sampleGamesText(const char* file, int count) {
    std::ifstream in(GamesDir + file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    size_t end = 0;
    for (int i = 0; i < count && end != std::string::npos; i++) end = text.find("[Event ", end + 1);
    return text.substr(0, end);
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class GuiClipboard : public GuiTest {
public:
    std::string shown() const { return host.panelText(IDC_STATUS_TEXT); }
    std::vector<std::string> listed() { return host.lists[IDC_MOVE_LIST]; }
    // The list as a refill from the record makes it.
    std::vector<std::string> refilled() {
        MoveListState state = moveListState;
        FakeHost fresh;
        setGuiHost(&fresh);
        fillMoveList(currentGame);
        setGuiHost(&host);
        moveListState = state;
        return fresh.lists[IDC_MOVE_LIST];
    }
};

TEST_F(GuiClipboard, SampleGamesCopiedAndPastedBackAreTheSameGames) {
    struct Case {
        const char* file;
        int game;
    };
    const Case cases[] = {{"sf-eth.pgn", 1}, {"sf-eth.pgn", 57}, {"sf-eth.pgn", 120},
                          {"sf-eth-frc.pgn", 1}, {"sf-eth-frc.pgn", 33}, {"sf-eth-frc.pgn", 60}};
    for (const Case& c : cases) {
        ASSERT_EQ(loadPgnGame(GamesDir + c.file, c.game), c.game) << c.file;
        GameSnapshot loaded = snapshot();
        ASSERT_GT(loaded.moves.size(), 10u) << c.file << " " << c.game;
        onMenuCommand(IDM_COPY_PGN);
        EXPECT_EQ(shown(), "Transcript Copied");
        std::string copied = host.clipboard;
        onMenuCommand(IDM_NEW_GAME);
        onMenuCommand(IDM_PASTE_PGN);
        EXPECT_EQ(shown(), "Transcript Pasted") << c.file << " " << c.game;
        EXPECT_EQ(snapshot(), loaded) << c.file << " " << c.game << "\n" << copied;
    }
}

TEST_F(GuiClipboard, PositionsCopiedAndPastedBackAreTheSamePositions) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "r3k2r/8/8/8/8/8/8/R3K2R b Qk - 12 40",
        "8/8/4k3/8/2K5/8/1P6/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        startFrom(fen);
        std::string before = fenOf(currentPosition);
        onMenuCommand(IDM_COPY_FEN);
        EXPECT_EQ(shown(), "Position Copied");
        onMenuCommand(IDM_NEW_GAME);
        onMenuCommand(IDM_PASTE_FEN);
        EXPECT_EQ(shown(), "Position Pasted.") << fen;
        EXPECT_EQ(fenOf(currentPosition), before);
        EXPECT_EQ(currentGame.plyCount, currentPosition.ply);
    }
}

TEST_F(GuiClipboard, Chess960ByTheTagOrByTheRookSquares) {
    struct Case {
        const char* text;
        uint8_t chess960;
    };
    const Case cases[] = {
        {"[Variant \"fischerandom\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n\n1. e4 *", 1},
        {"[Variant \"Chess 960\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n\n1. e4 *", 1},
        {"[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n\n1. e4 *", 0},
        {"[FEN \"rbnqkrbn/pppppppp/8/8/8/8/PPPPPPPP/RBNQKRBN w FAfa - 0 1\"]\n\n1. f4 *", 1},
        // Without rights no rook square says anything.
        {"[FEN \"4k3/8/8/8/8/8/8/4K2R w - - 0 1\"]\n\n1. Kd2 *", 0},
        {"1. e4 e5 *", 0},
    };
    for (const Case& c : cases) {
        chess960 = 1 - c.chess960;
        host.clipboard = c.text;
        onMenuCommand(IDM_PASTE_PGN);
        EXPECT_EQ(chess960, c.chess960) << c.text;
        EXPECT_EQ(currentGame.plyCount - currentGame.startPosition.ply, 1 + (c.text[0] == '1')) << c.text;
    }
}

TEST_F(GuiClipboard, EveryGameOfTheChess960SampleIsChess960AndNoStandardOneIs) {
    int loaded = 0;
    for (int n = 1; loadPgnGame(GamesDir + "sf-eth-frc.pgn", n) == n; n++, loaded++)
        EXPECT_EQ(chess960, 1) << n;
    EXPECT_EQ(loaded, 60);
    for (int n : {1, 60, 120}) {
        ASSERT_EQ(loadPgnGame(GamesDir + "sf-eth.pgn", n), n);
        EXPECT_EQ(chess960, 0) << n;
    }
}

TEST_F(GuiClipboard, AFenTagIsReadUpToItsClosingQuoteAndAt255CharactersAtMost) {
    std::string fen = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
    host.clipboard = "[FEN \"" + fen + std::string(300, ' ') + "x\"]\n1. Kd2 *";
    onMenuCommand(IDM_PASTE_PGN);
    EXPECT_EQ(fenOf(currentGame.startPosition), fenOf(positionFromFen(fen)));
    EXPECT_EQ(currentGame.plyCount, 1);
}

// 400 plies of knight moves: far more text than a 2,000-character buffer holds.
void playLongGame(GuiTest& test) {
    for (int i = 0; i < 100; i++) test.play({"g1f3", "g8f6", "f3g1", "f6g8"});
}

TEST_F(GuiClipboard, UndoOfThePasteRestoresTheGameBeforeItWhole) {
    struct Case {
        const char* what;
        std::function<void(GuiTest&)> setUp;
    };
    const Case cases[] = {
        {"a short game", [](GuiTest& t) { t.play({"e2e4", "c7c5", "g1f3"}); }},
        {"a long game", playLongGame},
        {"a game from a set-up position",
         [](GuiTest& t) {
             t.startFrom("r3k2r/8/8/8/8/8/4P3/R3K2R w KQkq - 0 1");
             t.play({"e2e4", "e8d7"});
         }},
    };
    for (const Case& c : cases) {
        onMenuCommand(IDM_NEW_GAME);
        c.setUp(*this);
        GameSnapshot before = snapshot();
        host.clipboard = "1. d4 d5 2. c4 *";
        onMenuCommand(IDM_PASTE_PGN);
        ASSERT_EQ(recordedMoves().size(), 3u) << c.what;
        onMenuCommand(IDM_UNDO_PASTE);
        EXPECT_EQ(snapshot(), before) << c.what;
        // A position pasted is undone the same way.
        host.clipboard = "8/8/4k3/8/2K5/8/1P6/8 w - - 0 1";
        onMenuCommand(IDM_PASTE_FEN);
        ASSERT_EQ(currentGame.plyCount, 0) << c.what;
        onMenuCommand(IDM_UNDO_PASTE);
        EXPECT_EQ(snapshot(), before) << c.what;
    }
}

TEST_F(GuiClipboard, CopyOfALongGameIsNeverCut) {
    playLongGame(*this);
    onMenuCommand(IDM_COPY_PGN);
    EXPECT_GT(host.clipboard.size(), 2000u);
    EXPECT_NE(host.clipboard.find("200. Nf3-g1"), std::string::npos)
        << host.clipboard.substr(host.clipboard.size() - 80);
}

TEST_F(GuiClipboard, TextThatIsNoGameOrPositionIsRefusedAndTheGameStays) {
    std::string huge(1 << 20, 'x');
    std::string binary;
    for (int i = 0; i < 4096; i++) binary += char(i * 37 % 256);
    const std::string texts[] = {
        "",
        "   \r\n",
        "hello world",
        "[Event \"nothing\"]\n\n*",
        std::string("\0" "1. e4 e5", 9),
        huge,
        binary,
        "[FEN \"not a position\"]",
        "1. Ke2 *",  // no move that plays from the start
    };
    play({"e2e4", "e7e5"});
    GameSnapshot before = snapshot();
    for (const std::string& text : texts) {
        host.clipboard = text;
        onMenuCommand(IDM_PASTE_PGN);
        EXPECT_EQ(snapshot().moves, before.moves) << text.substr(0, 40);
        EXPECT_EQ(snapshot(), before) << text.substr(0, 40);
        onMenuCommand(IDM_PASTE_FEN);
        EXPECT_EQ(snapshot(), before) << text.substr(0, 40);
    }
}

TEST_F(GuiClipboard, LineEndsOfEitherKindAndTextAfterAZeroByte) {
    struct Case {
        std::string text;
        size_t plies;
    };
    const Case cases[] = {
        {"1. e4 e5\r\n2. Nf3 Nc6\r\n", 4},
        {"1. e4 e5\n2. Nf3 Nc6\n", 4},
        {std::string("1. e4 e5\0 2. Nf3 Nc6", 20), 2},
    };
    for (const Case& c : cases) {
        host.clipboard = c.text;
        onMenuCommand(IDM_PASTE_PGN);
        EXPECT_EQ(recordedMoves().size(), c.plies);
    }
    host.clipboard = "  8/8/4k3/8/2K5/8/1P6/8 b - - 0 1\r\n";
    onMenuCommand(IDM_PASTE_FEN);
    EXPECT_EQ(fenOf(currentPosition), fenOf(positionFromFen("8/8/4k3/8/2K5/8/1P6/8 b - - 0 1")));
}

TEST_F(GuiClipboard, AFailedClipboardSaysSo) {
    struct NoClipboard : FakeHost {
        bool setClipboardText(const std::string&) override { return false; }
    } broken;
    setGuiHost(&broken);
    onMenuCommand(IDM_COPY_FEN);
    EXPECT_EQ(broken.panelText(IDC_STATUS_TEXT), "Cannot Open Clipboard");
    setGuiHost(&host);
}

// After Paste Position with Black to move, the engine (Black) moves on Move:
// its move is charged to Black, and then the user's clock (White's) runs.
TEST_F(GuiClipboard, AfterAPastedPositionWithBlackToMoveTheClockFollowsTheSideToMove) {
    guiClock.running = 1;
    host.clipboard = "4k3/8/8/8/8/8/8/R3K2R b KQ - 0 1";
    onMenuCommand(IDM_PASTE_FEN);
    ASSERT_EQ(currentPosition.sideToMove, Black);
    onPanelCommand(IDC_MOVE_NOW);
    ASSERT_EQ(engineSide, EngineBlack);
    guiClock.startTick = platform::monotonicMs() - 3000;
    queueEngineResult(parseCoordinateMove("e8d8"), NullMove, currentPosition.hash);
    pollEngineResults();
    ASSERT_EQ(currentGame.plyCount, 1);
    guiClock.startTick = platform::monotonicMs() - 5000;
    clockDisplay = ClockDisplay{};
    updateClocks(false);
    EXPECT_EQ(host.panelText(IDC_BLACK_ELAPSED), "0:03") << "the engine's move";
    EXPECT_EQ(host.panelText(IDC_WHITE_ELAPSED), "0:05") << "the user is to move";
    EXPECT_EQ(clockButtonFace(IDC_WHITE_CLOCK).colors, ClockColors::ToMove);
}

// A game or position that comes onto the board already over is over: the
// game-over box, the result kept for Save Game, and no loss on time after it.
TEST_F(GuiClipboard, AGameThatEntersTheBoardOverIsOver) {
    struct Case {
        const char* what;
        std::function<void(GuiClipboard&)> enter;
        GameResult result;
        const char* box;
        const char* status;  // shown at once; empty when posted for the timer
    };
    const Case cases[] = {
        {"Paste Transcript of a mate",
         [](GuiClipboard& t) {
             t.host.clipboard = sampleGamesText("sf-eth.pgn", 1);
             onMenuCommand(IDM_PASTE_PGN);
         },
         WhiteWins, "Check Mate!", "Transcript Pasted"},
        {"Load PGN of a mate", [](GuiClipboard&) { loadPgnGame(GamesDir + "sf-eth.pgn", 1); }, WhiteWins,
         "Check Mate!", ""},
        {"Paste Position of a mate",
         [](GuiClipboard& t) {
             t.host.clipboard = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
             onMenuCommand(IDM_PASTE_FEN);
         },
         WhiteWins, "Check Mate!", "Position Pasted."},
        {"Paste Position of a stalemate",
         [](GuiClipboard& t) {
             t.host.clipboard = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
             onMenuCommand(IDM_PASTE_FEN);
         },
         Draw, "Draw by Stalemate", "Position Pasted."},
        {"Undo of a paste that replaced a mate",
         [](GuiClipboard& t) {
             t.host.clipboard = "1. f3 e5 2. g4 Qh4# 0-1";
             onMenuCommand(IDM_PASTE_PGN);
             t.host.clipboard = "1. e4 *";
             onMenuCommand(IDM_PASTE_PGN);
             t.host.boxes.clear();
             onMenuCommand(IDM_UNDO_PASTE);
         },
         BlackWins, "Check Mate!", ""},
    };
    for (const Case& c : cases) {
        onMenuCommand(IDM_NEW_GAME);
        host.boxes.clear();
        guiClock.running = 1;
        guiClock.gameMinutes = 1;
        guiClock.incrementSeconds = 0;
        engineSide = EngineWhite;
        c.enter(*this);
        EXPECT_EQ(gameResult, c.result) << c.what;
        EXPECT_EQ(host.boxes, std::vector<std::string>{std::string(" Game Over |") + c.box}) << c.what;
        if (c.status[0]) {
            EXPECT_EQ(shown(), c.status) << c.what;
        }
        // A minute later neither side has lost on time: the game was over.
        engineSide = EngineWhite;
        guiClock.startTick = platform::monotonicMs() - 61000;
        updateClocks(true);
        EXPECT_EQ(gameResult, c.result) << c.what;
        EXPECT_FALSE(guiClock.timeLossDeclared) << c.what;
        EXPECT_EQ(clockButtonFace(IDC_WHITE_CLOCK).colors, ClockColors::Unchanged) << c.what;

        std::string saved = (std::filesystem::path(testing::TempDir()) / "clipboard_over.pgn").string();
        std::filesystem::remove(saved);
        host.chosenFiles = {saved};
        onMenuCommand(IDM_SAVE_PGN);
        const char* tag = c.result == WhiteWins ? "[Result \"1-0\"]" : c.result == BlackWins ? "[Result \"0-1\"]"
                                                                                              : "[Result \"1/2-1/2\"]";
        EXPECT_NE(readWholeFile(saved).find(tag), std::string::npos) << c.what;
    }
}

// A text of several games pastes the first one whole and says so; the next
// game's moves, tags and FEN do not reach the board.
TEST_F(GuiClipboard, OfSeveralGamesTheFirstIsPasted) {
    ASSERT_EQ(loadPgnGame(GamesDir + "sf-eth.pgn", 1), 1);
    GameSnapshot firstOfFile = snapshot();
    struct Case {
        std::string text;
        size_t plies;
        const char* startFen;  // empty: as game 1 of the sample file
    };
    const Case cases[] = {
        {sampleGamesText("sf-eth.pgn", 2), 0, ""},
        {sampleGamesText("sf-eth.pgn", 3), 0, ""},
        {"1. e4 e5 1-0\n1. d4 d5 2. c4 0-1\n", 2, StartFen},
        {"1. e4 e5 2. Nf3\n\n[Event \"b\"]\n[FEN \"8/8/4k3/8/2K5/8/1P6/8 w - - 0 1\"]\n\n1. b4 *\n", 3, StartFen},
        {"1. e4 {not over: 1-0 [%clk 0:01]} e5 (1... c5 1-0) 2. Nf3 *\n1. d4 *", 3, StartFen},
        {"%escaped: 1-0\n1. e4 e5 ; not over: 1-0\n2. Nf3 *\n1. d4 *", 3, StartFen},
    };
    for (const Case& c : cases) {
        drainQueues();
        onMenuCommand(IDM_NEW_GAME);
        host.clipboard = c.text;
        onMenuCommand(IDM_PASTE_PGN);
        EXPECT_EQ(shown(), "Transcript Pasted") << c.text.substr(0, 60);
        {
            std::lock_guard<std::mutex> lock(statusMutex);
            EXPECT_EQ(statusText.find("Illegal move"), std::string::npos) << statusText;
        }
        if (c.startFen[0]) {
            EXPECT_EQ(recordedMoves().size(), c.plies) << c.text.substr(0, 60);
            EXPECT_EQ(fenOf(currentGame.startPosition), fenOf(positionFromFen(c.startFen))) << c.text.substr(0, 60);
        } else {
            EXPECT_EQ(snapshot(), firstOfFile);
        }
    }
}

// A '}' that closes nothing, outside a comment, is passed over in a paste as
// the readers pass it over in a file: the paste reads on, the window goes on,
// and the game is the one that Load PGN reads from a file of the same text.
TEST_F(GuiClipboard, AStrayClosingBraceIsPassedOverAsInAFile) {
    std::string binary;  // 3 MB without a zero byte, which would end the text
    uint32_t seed = 49;
    while (binary.size() < (3u << 20)) {
        seed = seed * 1664525u + 1013904223u;
        char c = char(seed >> 24);
        binary += c ? c : '}';
    }
    size_t brace = binary.find('}', 20);
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> moves;  // empty: as Load PGN reads it
    };
    const Case cases[] = {
        {"after the moves", "1. e4 e5 }", {"e2-e4", "e7-e5"}},
        {"among the moves, after tags and a blank line", "[Event \"t\"]\n\n1. e4 e5 2. Nf3 } Nc6 *",
         {"e2-e4", "e7-e5", "Ng1-f3", "Nb8-c6"}},
        {"before the moves, after a comment", "} {a}} 1. d4 *", {"d2-d4"}},
        {"in 40 bytes of binary", binary.substr(brace - 20, 40), {}},
        {"in 3 MB of binary", binary, {}},
    };
    onMenuCommand(IDM_TWO_PLAYER);
    for (const Case& c : cases) {
        std::string path = (std::filesystem::path(testing::TempDir()) / "stray_brace.pgn").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << (c.text[0] == '[' ? "" : "[Event \"x\"]\n\n")
                                                                << c.text << "\n";
        ASSERT_EQ(loadPgnGame(path, 1), 1) << c.what;
        std::vector<std::string> loaded = recordedMoves();
        if (!c.moves.empty()) {
            EXPECT_EQ(trimmedMoves(loaded), c.moves) << c.what;
        }

        onMenuCommand(IDM_NEW_GAME);
        play({"h2h3"});
        std::vector<std::string> before = recordedMoves();
        host.clipboard = c.text;
        onMenuCommand(IDM_PASTE_PGN);
        EXPECT_EQ(recordedMoves(), loaded.empty() ? before : loaded) << c.what;
        EXPECT_EQ(shown(), loaded.empty() ? "No game on the clipboard." : "Transcript Pasted") << c.what;
        if (loaded.empty()) {
            // The refusal stays: no note of the text's trial reading waits
            // for a later timer tick to replace it.
            std::lock_guard<std::mutex> lock(statusMutex);
            EXPECT_NE(statusState, StatusNewMessage) << c.what << ": \"" << statusText << "\" waits";
        }
    }
}

// A paste is the game that Load PGN reads first from a file of the same text,
// whatever comes before its tags; two copies of a game from a set-up position
// pasted at once are two games, of which the first is pasted.
TEST_F(GuiClipboard, APasteIsTheFirstGameOfAFileOfItsText) {
    startFrom("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    play({"e2e4", "e8d7", "e1d2"});
    onMenuCommand(IDM_COPY_PGN);
    std::string copy = host.clipboard;
    struct Case {
        const char* what;
        std::string text;
        size_t plies;
    };
    const Case cases[] = {
        {"a stray brace before the tags",
         "} [Event \"Base\"]\n[Site \"?\"]\n[White \"w\"]\n[Black \"b\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n", 6},
        {"two copies of a set-up game", copy + "\n" + copy, 3},
    };
    onMenuCommand(IDM_TWO_PLAYER);
    for (const Case& c : cases) {
        std::string path = (std::filesystem::path(testing::TempDir()) / "first_game.pgn").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        ASSERT_EQ(loadPgnGame(path, 1), 1) << c.what;
        GameSnapshot loaded = snapshot();
        EXPECT_EQ(loaded.moves.size(), c.plies) << c.what;

        onMenuCommand(IDM_NEW_GAME);
        play({"h2h3"});
        host.clipboard = c.text;
        onMenuCommand(IDM_PASTE_PGN);
        EXPECT_EQ(shown(), "Transcript Pasted") << c.what;
        EXPECT_EQ(snapshot(), loaded) << c.what;
    }
}

// A game of another variant than chess is not pasted: the status names its
// variant, and the game on the board stays.
TEST_F(GuiClipboard, AGameOfAnotherVariantIsNotPasted) {
    play({"e2e4", "e7e5"});
    GameSnapshot before = snapshot();
    host.clipboard = "[Event \"x\"]\n[Variant \"Three-check\"]\n\n1. e4 e5 2. Bc4 Nc6 3. Bxf7+ *\n";
    onMenuCommand(IDM_PASTE_PGN);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(shown(), "The variant of the game on the clipboard is Three-check, not chess; the game is passed over");
}

// A game that comes onto the board with the engine to move goes on as after a
// move on the board: the engine is asked for its move at once, and does not
// wait for Move until its clock runs out. With the user to move, or with the
// game already over, it is not asked.
TEST_F(GuiClipboard, AGameEnteredWithTheEngineToMoveStartsTheEngine) {
    struct Case {
        const char* what;
        std::function<void(GuiClipboard&)> enter;
        bool engineAsked;
    };
    const Case cases[] = {
        {"Paste Position with Black to move",
         [](GuiClipboard& t) {
             t.host.clipboard = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
             onMenuCommand(IDM_PASTE_FEN);
         },
         true},
        {"Paste Transcript ending with Black to move",
         [](GuiClipboard& t) {
             t.host.clipboard = "1. d4 Nf6 2. c4 *";
             onMenuCommand(IDM_PASTE_PGN);
         },
         true},
        {"the set-up panel's Done with Black to move",
         [](GuiClipboard& t) {
             onKeyDown('S', false);
             FakeDialog& panel = t.host.childDialogs[GuiWindow::SetupPanel];
             panel.checks[IDC_SETUP_WHITE_TO_MOVE] = false;
             panel.checks[IDC_SETUP_BLACK_TO_MOVE] = true;
             t.host.pressChild(GuiWindow::SetupPanel, IDC_SETUP_DONE);
         },
         true},
        {"Undo Last Paste bringing back a game with Black to move",
         [](GuiClipboard& t) {
             t.play({"e2e4"});
             t.host.clipboard = "1. e4 e5 *";
             onMenuCommand(IDM_PASTE_PGN);
             ASSERT_FALSE(engine.pending.pending) << "White is to move after the paste";
             onMenuCommand(IDM_UNDO_PASTE);
         },
         true},
        {"Paste Position with White to move",
         [](GuiClipboard& t) {
             t.host.clipboard = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
             onMenuCommand(IDM_PASTE_FEN);
         },
         false},
        {"Paste Position of Black mated",
         [](GuiClipboard& t) {
             t.host.clipboard = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
             onMenuCommand(IDM_PASTE_FEN);
         },
         false},
    };
    for (const Case& c : cases) {
        startFrom(StartFen);
        engine.pending.pending = 0;
        engineSide = EngineBlack;
        guiClock.gameMinutes = 1;
        guiClock.incrementSeconds = 0;
        c.enter(*this);
        EXPECT_EQ(currentPosition.sideToMove == Black && gameResult == Running, c.engineAsked) << c.what;
        EXPECT_EQ(engineSide, EngineBlack) << c.what;
        EXPECT_EQ(bool(engine.pending.pending), c.engineAsked) << c.what;
        if (c.engineAsked) {
            EXPECT_EQ(engine.pending.mode, SearchMode::Think) << c.what;
            EXPECT_EQ(engine.pending.position.hash, currentPosition.hash) << c.what;
            EXPECT_TRUE(guiClock.running) << c.what;
        }
        engine.pending.pending = 0;
    }
}

}  // namespace

// The list shows the game that an undo brings back, also when the game it
// replaces fills as many lines.
TEST_F(GuiClipboard, UndoOfAPasteListsTheGameItBringsBack) {
    const std::pair<const char*, const char*> pastes[] = {
        {"1. d4 Nf6 2. c4 e6 *", "1. e4 e5 2. Nf3 Nc6 *"},
        {"1. d4 Nf6 2. c4 *", "1. e4 e5 2. Nf3 *"},
        {"1. d4 Nf6 2. c4 e6 3. Nc3 *", "1. e4 e5 *"},
    };
    for (const auto& [first, second] : pastes) {
        onMenuCommand(IDM_NEW_GAME);
        host.clipboard = first;
        onMenuCommand(IDM_PASTE_PGN);
        std::vector<std::string> firstList = listed();
        host.clipboard = second;
        onMenuCommand(IDM_PASTE_PGN);
        onMenuCommand(IDM_UNDO_PASTE);
        EXPECT_EQ(listed(), firstList) << first << " then " << second;
        EXPECT_EQ(listed(), refilled()) << first << " then " << second;
    }
}

// A game longer than the record ends at the record's last move, pasted or
// loaded: the board shows that position, the list and the game text hold the
// game up to it, the status says where it was cut, and stepping back and
// forth reaches every recorded position.
TEST_F(GuiClipboard, AGameLongerThanTheRecordEndsAtTheRecordsLastMove) {
    const char* shuffle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    std::string movetext;
    for (int ply = 0; ply < MaxRecordedPlies + 40; ply++) {
        if (ply % 2 == 0) movetext += std::to_string(ply / 2 + 1) + ". ";
        movetext += std::string(shuffle[ply % 4]) + " ";
    }
    movetext += "e4 e5 d4 *\n";
    const std::string cut = "The game is cut after move 498... Nf6-g8: a game holds at most 996 plies";
    std::string path = (std::filesystem::path(testing::TempDir()) / "clipboard_long.pgn").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "[Event \"long\"]\n\n" << movetext;
    struct Case {
        const char* what;
        std::function<void(GuiClipboard&)> enter;
        std::string status;
    };
    const Case cases[] = {
        {"pasted",
         [&](GuiClipboard& t) {
             t.host.clipboard = movetext;
             onMenuCommand(IDM_PASTE_PGN);
         },
         "Transcript Pasted\n" + cut},
        {"loaded", [&](GuiClipboard&) { ASSERT_EQ(loadPgnGame(path, 1), 1); },
         "Game 1\nEvent: long\nTime Control: X\nWhite: X\nBlack: X\nResult: *\n" + cut},
    };
    for (const Case& c : cases) {
        onMenuCommand(IDM_NEW_GAME);
        c.enter(*this);
        onTimer();
        EXPECT_EQ(shown(), c.status) << c.what;
        ASSERT_EQ(currentGame.plyCount, MaxRecordedPlies) << c.what;
        EXPECT_EQ(currentPosition.ply, MaxRecordedPlies) << c.what;
        Position end{};
        replayRecordToPly(currentGame, end, MaxRecordedPlies);
        std::string endFen = fenOf(end);
        EXPECT_EQ(fenOf(currentPosition), endFen) << c.what;
        EXPECT_EQ(listed(), refilled()) << c.what;
        onMenuCommand(IDM_COPY_PGN);
        EXPECT_NE(host.clipboard.find("498. Nf3-g1  Nf6-g8"), std::string::npos)
            << c.what << host.clipboard.substr(host.clipboard.size() - 100);
        EXPECT_EQ(host.clipboard.find("499."), std::string::npos) << c.what;
        goToPly(currentPosition.ply - 1, true);
        EXPECT_EQ(currentPosition.ply, MaxRecordedPlies - 1) << c.what;
        goToPly(currentPosition.ply + 1, true);
        EXPECT_EQ(fenOf(currentPosition), endFen) << c.what;
    }
}
