// The clipboard's round trips of games and positions, the Chess960 rule, the
// undo of a paste, and pastes of text that is neither a game nor a position.
#include <cstring>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "gui/clipboard.h"
#include "gui/game_files.h"
#include "gui/resource_ids.h"
#include "tests/gui/gui_fixture.h"

namespace {

const std::string GamesDir = std::string(VELKIN_TESTDATA) + "/games/";

std::vector<std::string> recordedMoves() {
    std::vector<std::string> moves;
    for (int i = currentGame.startPosition.ply; i < currentGame.plyCount; i++)
        moves.emplace_back(currentGame.moveText[i]);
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

class GuiClipboard : public GuiTest {
public:
    std::string shown() const { return host.panelText(IDC_STATUS_TEXT); }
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

}  // namespace
