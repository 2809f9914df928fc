// Games and positions from files: Load PGN through the file dialog, Next and
// Previous walking the file and stopping at its ends, EPD lines with their
// targets, Play PV, and saving the game.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/position_list.h"
#include "chess/text_encoding.h"
#include "gui/game_files.h"
#include "gui/play_pv.h"
#include "gui/resource_ids.h"
#include "tests/gui/gui_fixture.h"
#include "training/training_positions.h"

namespace {

const std::string SampleGames = std::string(VELKIN_TESTDATA) + "/games/sf-eth.pgn";

std::string tempFile(const std::string& name, const std::string& content) {
    std::string path = (std::filesystem::path(testing::TempDir()) / ("gamefiles_" + name)).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
}

std::string statusNow() {
    std::lock_guard<std::mutex> lock(statusMutex);
    return statusText;
}

class GuiGameFiles : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        gameFile = GameFileState{};
    }
};

TEST_F(GuiGameFiles, LoadPgnThroughTheDialogThenNextAndPreviousWalkTheFile) {
    host.chosenFiles = {SampleGames};
    onMenuCommand(IDM_LOAD_PGN);
    EXPECT_EQ(host.fileDialogPatterns.back(), "*.pgn");
    EXPECT_EQ(gameFile.index, 1);
    EXPECT_EQ(gameFile.path, SampleGames);
    EXPECT_EQ(statusNow().rfind("Game 1\nEvent: Fastchess Tournament\n", 0), 0u) << statusNow();
    EXPECT_GT(currentGame.plyCount, 0);
    EXPECT_FALSE(guiClock.running);
    uint64_t first = currentPosition.hash;
    onMenuCommand(IDM_NEXT_GAME);
    EXPECT_EQ(gameFile.index, 2);
    EXPECT_EQ(statusNow().rfind("Game 2\n", 0), 0u);
    onMenuCommand(IDM_PREVIOUS_GAME);
    onMenuCommand(IDM_PREVIOUS_GAME);
    EXPECT_EQ(gameFile.index, 1);
    EXPECT_EQ(currentPosition.hash, first);
}

TEST_F(GuiGameFiles, NextPastTheLastGameKeepsItAndTheCount) {
    ASSERT_EQ(loadPgnGame(SampleGames, 120), 120);
    gameFile.path = SampleGames;
    gameFile.kind = GameFileKind::Pgn;
    gameFile.index = 120;
    uint64_t last = currentPosition.hash;
    int plies = currentGame.plyCount;
    onMenuCommand(IDM_NEXT_GAME);
    EXPECT_EQ(gameFile.index, 120);
    EXPECT_EQ(currentPosition.hash, last);
    EXPECT_EQ(currentGame.plyCount, plies);
}

TEST_F(GuiGameFiles, AFileThatCannotBeReadKeepsTheGame) {
    play({"e2e4"});
    host.chosenFiles = {tempFile("missing/none.pgn", "")};
    onMenuCommand(IDM_LOAD_PGN);
    EXPECT_EQ(currentGame.plyCount, 1);
    gameFile.path = "/no/such/file.pgn";
    gameFile.index = 5;
    onMenuCommand(IDM_NEXT_GAME);
    EXPECT_EQ(gameFile.index, 1);
    EXPECT_EQ(currentGame.plyCount, 1);
}

TEST_F(GuiGameFiles, EpdLinesWithAndWithoutATarget) {
    std::string path = tempFile("targets.epd",
                                "8/8/4k3/8/2K5/8/1P6/8 w - -; c9 \"1-0\";\n"
                                "8/8/4k3/8/2K5/8/1P6/8 b - -\n"
                                "\n");
    host.chosenFiles = {path};
    onMenuCommand(IDM_LOAD_EPD);
    EXPECT_EQ(host.fileDialogPatterns.back(), "*.epd");
    EXPECT_EQ(statusNow().rfind("Game 1\nTarget: 1.000\nEvent: \n", 0), 0u) << statusNow();
    EXPECT_EQ(currentPosition.sideToMove, White);
    onMenuCommand(IDM_NEXT_GAME);
    EXPECT_EQ(statusNow().find("Target"), std::string::npos);
    EXPECT_EQ(currentPosition.sideToMove, Black);
    // An empty line is the standard start.
    onMenuCommand(IDM_NEXT_GAME);
    EXPECT_EQ(gameFile.index, 3);
    EXPECT_EQ(fenOf(currentPosition), fenOf(positionFromFen(StartFen)).substr(0, fenOf(currentPosition).size()));
    onMenuCommand(IDM_NEXT_GAME);
    EXPECT_EQ(gameFile.index, 3);
}

// Line N of the file is position N whatever its line ends and length, and a
// byte-order mark before the first line is no part of it.
TEST_F(GuiGameFiles, EpdLinesAreCountedWholeWithEveryLineEnd) {
    std::string path = tempFile("line_ends.epd", "\xEF\xBB\xBF" "8/8/4k3/8/2K5/8/1P6/8 w - - id \"" +
                                                     std::string(5000, 'x') + "\"; c9 \"1-0\";\r"
                                                     "8/8/4k3/8/2K5/8/1P6/8 b - -\r\n"
                                                     "8/8/4k3/8/2K5/8/1P6/8 w - - 0 1\r");
    host.chosenFiles = {path};
    onMenuCommand(IDM_LOAD_EPD);
    EXPECT_EQ(statusNow().rfind("Game 1\nTarget: 1.000\n", 0), 0u) << statusNow().substr(0, 200);
    EXPECT_EQ(currentPosition.sideToMove, White);
    onMenuCommand(IDM_NEXT_GAME);
    EXPECT_EQ(gameFile.index, 2);
    EXPECT_EQ(currentPosition.sideToMove, Black);
    onMenuCommand(IDM_NEXT_GAME);
    EXPECT_EQ(gameFile.index, 3);
    EXPECT_EQ(currentPosition.sideToMove, White);
    onMenuCommand(IDM_NEXT_GAME);
    EXPECT_EQ(gameFile.index, 3);
}

// A header longer than the status holds is cut between two characters: a cut
// inside one would leave text that is not UTF-8, which the window then shows
// in the code page, every name garbled.
TEST_F(GuiGameFiles, ALongHeaderInUtf8IsCutBetweenCharacters) {
    std::string names;
    for (int i = 0; i < 63; i++) names += "\xD0\x96";  // Ж, 126 bytes
    for (int padding : {50, 51}) {
        std::string path = tempFile("long_names.pgn", "[Event \"" + names + "\"]\n[White \"" + names + "\"]\n[Black \"" +
                                                          names + "\"]\n[TimeControl \"" + std::string(padding, '9') +
                                                          "\"]\n[Result \"" + names.substr(0, 30) + "\"]\n\n1. e4 *\n");
        ASSERT_EQ(loadPgnGame(path, 1), 1);
        std::string status = statusNow();
        EXPECT_GE(status.size(), 505u) << padding;
        EXPECT_TRUE(isUtf8(status)) << padding << ": " << status.substr(status.size() - 12);
    }
}

TEST_F(GuiGameFiles, CurrentPlyTagShowsTheGameAtThatPly) {
    std::string path = tempFile("current.pgn",
                                "[Event \"e\"]\n[White \"w\"]\n[Black \"b\"]\n[Result \"*\"]\n[Current Ply \"2\"]\n\n"
                                "1. e4 e5 2. Nf3 Nc6 *\n");
    ASSERT_EQ(loadPgnGame(path, 1), 1);
    EXPECT_EQ(currentGame.plyCount, 4);
    EXPECT_EQ(currentPosition.ply, 2);
    EXPECT_EQ(statusNow(), "Game 1\nEvent: e\nTime Control: X\nWhite: w\nBlack: b\nResult: *\n");
}

// Next Game reads the whole tag section: a game whose tags start with its FEN
// is played from there.
TEST_F(GuiGameFiles, NextGameStartsAtAFenTagWrittenFirst) {
    const std::string fen = "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1";
    std::string path = tempFile("fen_first.pgn", "[Event \"one\"]\n\n1. e4 e5 *\n\n[FEN \"" + fen +
                                                     "\"]\n[Event \"two\"]\n\n1. Ra8# *\n");
    host.chosenFiles = {path};
    onMenuCommand(IDM_LOAD_PGN);
    onMenuCommand(IDM_NEXT_GAME);
    EXPECT_EQ(gameFile.index, 2);
    EXPECT_EQ(statusNow().rfind("Game 2\nEvent: two\n", 0), 0u) << statusNow();
    Position start;
    CastlingInfo castling{};
    ASSERT_TRUE(parseFen(start, fen, castling));
    EXPECT_EQ(currentGame.startPosition.hash, start.hash);
    EXPECT_EQ(currentGame.plyCount, 1);
}

// Load PGN passes over escape lines and ';' comments, reads moves written
// without numbers, and names under the game's header what of it could not be read.
TEST_F(GuiGameFiles, LoadPgnReadsCommentsAndNamesWhatItCannotRead) {
    std::string longGame;
    const char* shuffle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    for (int ply = 0; ply < 202; ply++) {
        if (ply % 2 == 0) longGame += std::to_string(ply / 2 + 1) + ". ";
        longGame += std::string(shuffle[ply % 4]) + " {" + std::string(600, 'c') + "} ";
    }
    const std::string header = "[Event \"e\"]\n[White \"w\"]\n[Black \"b\"]\n[Result \"*\"]\n\n";
    const std::string shown = "Game 1\nEvent: e\nTime Control: X\nWhite: w\nBlack: b\nResult: *\n";
    struct Case {
        std::string movetext;
        int plies;
        std::string note;  // after the header's lines; empty: none
    };
    const Case cases[] = {
        {"%annotated by X: 1. h4 h5\n1. e4 e5 ; a comment 4. h4\n2. Nf3 Nc6 3. Bb5 a6 *", 6, ""},
        {"1. e4 e5 Nf3 Nc6 Bb5 a6 *", 6, ""},
        {"1. e4 (1. d4 e5 2. Nf3 Nc6 3. c4 *", 1,
         "A variation opened after move 1. e4 of game 1 is not closed; the game is read up to it"},
        // The buffer ends in the comment of 83. Nf3, the 165th ply.
        {longGame + "*", 165,
         "The movetext of game 1 is longer than 100000 bytes: its last 23138 bytes are lost, and the last move "
         "read is 83. Nf3"},
    };
    for (const Case& c : cases) {
        std::string path = tempFile("read.pgn", header + c.movetext + "\n");
        ASSERT_EQ(loadPgnGame(path, 1), 1);
        EXPECT_EQ(currentGame.plyCount, c.plies) << c.movetext.substr(0, 60);
        EXPECT_EQ(statusNow(), shown + c.note) << c.movetext.substr(0, 60);
    }
}

// A blank line after each game's Event tag keeps the game whole, so that Next
// Game counts the games of the file; a game of another variant than chess is
// named with its variant, and the board keeps the game before it.
TEST_F(GuiGameFiles, NextGameCountsGamesWithBlankLinesAmongTagsAndPassesOverOtherVariants) {
    std::string path = tempFile("blank_tags.pgn",
                                "[Event \"one\"]\n\n[White \"w\"]\n[Result \"*\"]\n\n1. e4 e5 *\n\n"
                                "[Event \"two\"]\n\n[Variant \"Atomic\"]\n[Result \"*\"]\n\n1. d4 d5 *\n\n"
                                "[Event \"three\"]\n\n[Result \"*\"]\n\n1. c4 *\n");
    host.chosenFiles = {path};
    onMenuCommand(IDM_LOAD_PGN);
    EXPECT_EQ(statusNow().rfind("Game 1\nEvent: one\nTime Control: X\nWhite: w\n", 0), 0u) << statusNow();
    EXPECT_EQ(currentGame.plyCount, 2);
    onMenuCommand(IDM_NEXT_GAME);
    EXPECT_EQ(gameFile.index, 2);
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "The variant of game 2 is Atomic, not chess; the game is passed over");
    EXPECT_EQ(currentGame.plyCount, 2);
    onMenuCommand(IDM_NEXT_GAME);
    EXPECT_EQ(gameFile.index, 3);
    EXPECT_EQ(statusNow().rfind("Game 3\nEvent: three\n", 0), 0u) << statusNow();
    EXPECT_EQ(currentGame.plyCount, 1);
    onMenuCommand(IDM_NEXT_GAME);
    EXPECT_EQ(gameFile.index, 3);
}

// A load that gives no game keeps the game on the board, says why in the
// status, and leaves Next and Previous nothing to walk: not the file loaded
// before, which the user did not choose last.
TEST_F(GuiGameFiles, ALoadThatGivesNoGameSaysWhyAndNextWalksNothing) {
    const std::string antichess = "[Event \"a\"]\n[Variant \"Antichess\"]\n\n1. e3 b5 *\n\n"
                                  "[Event \"b\"]\n[Variant \"Antichess\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n*\n\n"
                                  "[Event \"c\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n*\n";
    struct Case {
        int command;
        std::string path;
        std::string status;  // after "No game loaded: " or "No position loaded: ", without the path
    };
    const std::string missing = tempFile("none_here/none.pgn", "");
    const Case cases[] = {
        {IDM_LOAD_PGN, tempFile("empty.pgn", ""), "No game loaded: @ is empty"},
        {IDM_LOAD_PGN, tempFile("blank.pgn", "\n\n  \n"), "No game loaded: @ holds no game"},
        {IDM_LOAD_PGN, tempFile("antichess.pgn", antichess),
         "No game loaded: every game of @ is passed over, 2 for a variant other than chess, 1 for a FEN tag "
         "that does not read"},
        {IDM_LOAD_PGN, missing, "No game loaded: @ cannot be read: No such file or directory"},
        {IDM_LOAD_EPD, tempFile("empty.epd", ""), "No position loaded: @ is empty"},
        {IDM_LOAD_EPD, missing, "No position loaded: @ cannot be read: No such file or directory"},
    };
    for (const Case& c : cases) {
        host.chosenFiles = {SampleGames};
        onMenuCommand(IDM_LOAD_PGN);
        onMenuCommand(IDM_NEXT_GAME);
        ASSERT_EQ(gameFile.index, 2);
        uint64_t shownBefore = currentPosition.hash;
        int plies = currentGame.plyCount;
        host.chosenFiles = {c.path};
        onMenuCommand(c.command);
        std::string status = c.status;
        status.replace(status.find('@'), 1, c.path);
        onTimer();
        EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), status);
        for (int step : {IDM_NEXT_GAME, IDM_PREVIOUS_GAME}) {
            onMenuCommand(step);
            onTimer();
            EXPECT_EQ(currentPosition.hash, shownBefore) << c.path;
            EXPECT_EQ(currentGame.plyCount, plies) << c.path;
            EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), status);
        }
    }
}

// A line or game whose position does not read is named with the reason, which
// the position reader's own message does not cover when the timer ticks.
TEST_F(GuiGameFiles, AnUnreadableLineOrGameIsNamedWithTheReason) {
    std::string epd = tempFile("garbage.epd", "8/8/4k3/8/2K5/8/1P6/8 w - -\n8/8/4k3/8/2K5/8/1P6/8 b - -\n"
                                              "8/8/4k3/8/2K5/8/1P6/8 w - -\ngarbage line here\n");
    std::string pgn = tempFile("bad_fen.pgn", "[Event \"one\"]\n\n1. e4 *\n\n"
                                              "[Event \"two\"]\n[FEN \"8/8/8 w - - 0 1\"]\n\n1. Kd2 *\n");
    struct Case {
        int load;
        std::string path;
        int steps;
        std::string status;
    };
    const Case cases[] = {
        {IDM_LOAD_EPD, epd, 3, "Line 4: Not a valid Position (Character 'g' is not allowed in the board.)"},
        {IDM_LOAD_PGN, pgn, 1, "Game 2: its FEN does not read: Not a valid Position, not enough squares"},
    };
    for (const Case& c : cases) {
        host.chosenFiles = {c.path};
        onMenuCommand(c.load);
        for (int i = 0; i < c.steps; i++) onMenuCommand(IDM_NEXT_GAME);
        EXPECT_EQ(gameFile.index, c.steps + 1);
        onTimer();
        EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), c.status);
    }
}

// A result word after the four fields of a position line is its target, as
// a c9 result is.
TEST_F(GuiGameFiles, AResultWordAfterThePositionIsTheLinesTarget) {
    std::string path = tempFile("result_words.epd", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 1-0\n"
                                                    "8/8/4k3/8/2K5/8/1P6/8 b - - 0-1\n"
                                                    "8/8/4k3/8/2K5/8/1P6/8 w - - 1/2-1/2\n");
    host.chosenFiles = {path};
    onMenuCommand(IDM_LOAD_EPD);
    for (const char* target : {"1.000", "0.000", "0.500"}) {
        onTimer();
        std::string shown = host.panelText(IDC_STATUS_TEXT);
        EXPECT_EQ(shown.rfind("Game " + std::to_string(gameFile.index) + "\nTarget: " + target + "\n", 0), 0u) << shown;
        onMenuCommand(IDM_NEXT_GAME);
    }
    EXPECT_EQ(gameFile.index, 3);
}

// The window and the tool read one line's target alike: from c9 when the
// line has one, else from the result's place, never from another operation's
// quoted text. A line whose label is no score shows no target and is left
// out by the tool.
TEST_F(GuiGameFiles, LoadEpdShowsTheTargetsThatTheToolReads) {
    const std::string white = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -";
    const std::string black = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R b KQkq -";
    const std::string tabbed = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R\tw\tKQkq\t-";
    struct Line {
        std::string text;
        std::optional<float> target;
        bool refused = false;  // a label that is no score
    };
    const std::vector<Line> lines = {
        {white + " bm Bb5; id \"result 1-0\"; c9 \"0-1\";", 0.0f},
        {white + " id \"after 1-0\"; c9 \"1/2-1/2\";", 0.5f},
        {black + " bm a6; id \"result 1-0\"; c9 \"0-1\";", 0.0f},
        {white + " id \"x c9 1-0\"; c9 \"1/2-1/2\";", 0.5f},
        {white + " bm Bb5; id \"result 1-0\";", std::nullopt},
        {white + " 1-0 {comment}", 1.0f},
        {white + " 0-1 0 1", 0.0f},
        {black + " 2 3 1/2-1/2", 0.5f},
        {white + " 0 1 \"0.750\";", 0.75f},
        {white + "; 1-0", 1.0f},
        {white + " 0 1 0.55x", std::nullopt, true},
        // A bare target right after the four fields, and fields parted by tabs.
        {white + " 0.25", 0.25f},
        {white + " 0.5 ; c9 \"1-0\";", 1.0f},
        {tabbed + "\t0\t1\t\"0.750\";", 0.75f},
        {tabbed + "\t0.25", 0.25f},
    };
    std::string text;
    for (const Line& line : lines) text += line.text + "\n";
    std::string path = tempFile("window_and_tool.epd", text);

    host.chosenFiles = {path};
    onMenuCommand(IDM_LOAD_EPD);
    for (size_t i = 0; i < lines.size(); i++) {
        if (i > 0) onMenuCommand(IDM_NEXT_GAME);
        ASSERT_EQ(gameFile.index, int(i + 1));
        char shown[32] = "";
        if (lines[i].target) std::snprintf(shown, sizeof shown, "Target: %.3f\n", double(*lines[i].target));
        std::string header = "Game " + std::to_string(i + 1) + "\n" + shown + "Event: ";
        EXPECT_EQ(statusNow().rfind(header, 0), 0u) << lines[i].text << "\n" << statusNow().substr(0, 80);
    }

    PositionList list{};
    allocatePositionList(list, 100);
    SkippedLines skipped = loadEpdPositions(list, path, LabelNeed::Optional);
    EXPECT_TRUE(skipped.lines.empty());
    int record = 0;
    for (const Line& line : lines) {
        if (line.refused) continue;
        ASSERT_LT(record, list.count) << line.text;
        EXPECT_FLOAT_EQ(list.records[record].result, line.target.value_or(0.5f)) << line.text;
        record++;
    }
    EXPECT_EQ(list.count, record) << "the line whose label is no score is left out";
}

TEST_F(GuiGameFiles, SaveAppendsTheGameAndAFailedSaveSaysNothingSaved) {
    play({"e2e4", "e7e5"});
    std::string path = tempFile("saved.pgn", "");
    host.chosenFiles = {path, path};
    onMenuCommand(IDM_SAVE_PGN);
    onMenuCommand(IDM_SAVE_PGN);
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "Game Saved.");
    ASSERT_EQ(loadPgnGame(path, 2), 2);
    EXPECT_EQ(currentGame.plyCount, 2);
    host.texts.clear();
    host.chosenFiles = {testing::TempDir()};  // a directory: nothing can be appended
    onMenuCommand(IDM_SAVE_PGN);
    EXPECT_NE(host.panelText(IDC_STATUS_TEXT), "Game Saved.");
}

// A player's name with quotes and a backslash is saved escaped, and Load PGN
// shows it as it was.
TEST_F(GuiGameFiles, SavedNamesWithQuotesLoadBackTheSame) {
    const std::string name = "O\"Kelly \\ \"Jr\"";
    setPlayerName(guiSettings, name);
    play({"e2e4", "e7e5"});
    std::string path = tempFile("quoted.pgn", "");
    host.chosenFiles = {path};
    onMenuCommand(IDM_SAVE_PGN);
    ASSERT_EQ(loadPgnGame(path, 1), 1);
    EXPECT_EQ(statusNow().rfind("Game 1\nEvent: Velkin Chess Game\nTime Control: 300+5.0\nWhite: " + name +
                                    "\nBlack: " + name + "\n",
                                0),
              0u)
        << statusNow();
    EXPECT_EQ(currentGame.plyCount, 2);
}

TEST(PlayPv, MovesThatDoNotApplyAreSkippedAndTheLineStopsAtAMarker) {
    initChessOnce();
    struct Case {
        std::vector<const char*> line;
        const char* fenAfter;
    };
    const Case cases[] = {
        // The second move is illegal after the first; the third is tried on the same position.
        {{"e2e4", "e2e4", "e7e5"}, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
        {{"e2e4", "e7e5", nullptr, "g1f3"}, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
        {{"e2e4", "<tt>", "e7e5"}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
    };
    for (const Case& c : cases) {
        PvMoves pv{};
        for (const char* move : c.line)
            pv.moves[pv.length++] = !move ? NullMove : std::string(move) == "<tt>" ? TtMarker : parseCoordinateMove(move);
        Position position = positionFromFen(StartFen);
        playPv(pv, position, nullptr);
        Position expected = positionFromFen(c.fenAfter);
        EXPECT_EQ(position.hash, expected.hash) << fenOf(position);
    }
}

TEST(PlayPv, AnUnderPromotionOfTheLineIsPlayed) {
    initChessOnce();
    PvMoves pv{};
    pv.moves[pv.length++] = parseCoordinateMove("a7a8r");
    Position position = positionFromFen("8/P7/8/8/8/8/k7/4K3 w - - 0 1");
    playPv(pv, position, nullptr);
    EXPECT_EQ(fenOf(position).substr(0, 5), "R7/8/");
}

}  // namespace
