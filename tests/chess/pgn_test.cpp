// PGN writing and reading: tags, movetext with comments, NAGs and variations,
// hostile input, the real engine-match files and write-then-read round trips.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#endif

#include "chess/game_record.h"
#include "chess/move_text.h"
#include "chess/movegen.h"
#include "chess/pgn.h"
#include "chess/test_setup.h"
#include "common/run_mode.h"
#include "engine/active_setting_values.h"
#include "search/engine_state.h"
#include "engine/startup.h"

namespace {

namespace fs = std::filesystem;

const std::string TestGames = std::string(VELKIN_TESTDATA) + "/games/";

std::string tempPath(const std::string& name) { return (fs::path(testing::TempDir()) / ("pgn_" + name)).string(); }

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr openFile(const std::string& path) { return FilePtr(std::fopen(path.c_str(), "r")); }

// Runs a body in the graphical mode, where readers and writers post their messages.
struct GuiModeScope {
    RunMode saved = runMode;
    GuiModeScope() {
        runMode = Gui;
        std::lock_guard<std::mutex> lock(statusMutex);
        statusText.clear();
        statusState = StatusShown;
    }
    ~GuiModeScope() { runMode = saved; }
    std::string message() {
        std::lock_guard<std::mutex> lock(statusMutex);
        return statusState == StatusNewMessage ? statusText : std::string();
    }
};

std::string trimmed(const char* text) {
    std::string s(text, strnlen(text, MoveTextSize));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A local record starting at the FEN, as the game loader prepares one.
struct LocalGame {
    std::unique_ptr<GameRecord> record = std::make_unique<GameRecord>();
    CastlingInfo castling{};
    Position pos{};

    explicit LocalGame(const std::string& fen = StartFen) {
        initChessOnce();
        EXPECT_TRUE(parseFen(pos, fen, castling)) << fen;
        record->startPosition = pos;
    }
    bool play(const std::string& movetext) { return parseMovetext(*record, movetext.c_str(), pos); }
    std::vector<std::string> moves() const {
        std::vector<std::string> out;
        for (int i = record->startPosition.ply; i < record->plyCount; i++) out.push_back(trimmed(record->moveText[i]));
        return out;
    }
};

// Puts currentGame at the FEN and plays the moves through the game record.
void startCurrentGame(const std::string& fen, const std::vector<std::string>& moves = {}) {
    initChessOnce();
    ASSERT_TRUE(parseFen(currentPosition, fen, currentCastling)) << fen;
    currentGame.startPosition = currentPosition;
    currentGame.plyCount = 0;
    for (auto& c : currentGame.comment) c.clear();
    gameResult = Running;
    for (const std::string& m : moves) ASSERT_TRUE(applyTextMove(m.c_str(), currentPosition, true, currentGame)) << m;
}

std::vector<std::string> currentGameMoves() {
    std::vector<std::string> out;
    for (int i = currentGame.startPosition.ply; i < currentGame.plyCount; i++)
        out.push_back(trimmed(currentGame.moveText[i]));
    return out;
}

// ------------------------------------------------------------------ results

TEST(PgnResult, MarkersGiveValueAndCode) {
    struct Case {
        const char* text;
        float value;
        GameResult code;
        bool found;
    };
    const Case cases[] = {
        {"8/8/8/8/8/8/8/K6k w - - bm e4; c9 \"1-0\";", 1.0f, WhiteWins, true},
        {"8/8/8/8/8/8/8/K6k w - - bm e4;", 0.5f, Running, false},
        {"0-1 and then 1-0", 1.0f, WhiteWins, true},
        {"1/2-1/2", 0.5f, Draw, true},
        {"c9 \"1/2-1/2\";", 0.5f, Draw, true},  // the quoted "1/2" is no number 1
        {"c9 \"0-1\";", 0.0f, BlackWins, true},
        {"x |Black", 0.0f, BlackWins, true},
        {"x |Draw", 0.5f, Draw, true},
        {"x |White", 1.0f, WhiteWins, true},
        {"fen \"0.000\";", 0.0f, BlackWins, true},
        {"fen \"1.000\";", 1.0f, WhiteWins, true},
        {"fen \"0.500\";", 0.5f, Draw, true},
        {"fen \"0.750\";", 0.75f, Running, true},  // a training label keeps code Running
        // A bare label at the line's end is read whole, not by the marker it starts with.
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 0.55", 0.55f, Draw, true},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 0.05", 0.05f, BlackWins, true},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 [0.05];", 0.05f, BlackWins, true},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 0.95", 0.95f, Running, true},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0.5f, Running, false},  // the move number is no label
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 0.5x", 0.5f, Draw, true},
        {"", 0.5f, Running, false},
    };
    for (const Case& c : cases) {
        float value = -1;
        GameResult code = GameResult(-1);
        EXPECT_EQ(parseGameResult(c.text, &value, &code), c.found) << c.text;
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
    EXPECT_TRUE(parseGameResult("1-0", nullptr, nullptr));
}

// Any tag opens a game, indented or with blanks around its name; a bracket
// block of the movetext does not, nor a tag in an escape or comment line.
TEST(PgnTags, EveryTagLineOpensAGame) {
    for (const char* line : {"[Event \"x\"]", "[Site \"x\"]", "[EventDate \"x\"]", "[FEN \"x\"]",
                             "[Variant \"Antichess\"]", "[SetUp \"1\"]", "[Current Ply \"3\"]", "  [Event \"b\"]",
                             "\t[ Event \"a\" ]\n", "[WhiteElo \"2000\"][BlackElo \"1900\"]", "[Annotator \"cut off"})
        EXPECT_TRUE(isPgnTagLine(line)) << line;
    for (const char* line : {"1. e4", "", "[%clk 0:01:00]", "[Event]", "[ \"x\"]", "[\"x\"]", "%[Event \"x\"]",
                             "; [Event \"x\"]", "{[Event \"x\"]}", "1. e4 [Event \"x\"]", "[Event\n\"x\"]"})
        EXPECT_FALSE(isPgnTagLine(line)) << line;
}

// ------------------------------------------------------------------ movetext

TEST(PgnMovetext, CommentsGoToTheMoveBeforeThem) {
    LocalGame game;
    ASSERT_TRUE(game.play("1. e4 {best} e5 2. Nf3{attached} Nc6 {a {nested} one} *"));
    EXPECT_EQ(game.moves(), (std::vector<std::string>{"e2-e4", "e7-e5", "Ng1-f3", "Nb8-c6"}));
    EXPECT_EQ(game.record->comment[0], "best");
    // Read while "Nf3" is read, before it is played: it belongs to e5.
    EXPECT_EQ(game.record->comment[1], "attached");
    EXPECT_EQ(game.record->comment[2], "");
    EXPECT_EQ(game.record->comment[3], "a {nested one");
}

TEST(PgnMovetext, AnnotationsVariationsAndResultsAreSkipped) {
    struct Case {
        const char* text;
        std::vector<std::string> moves;
    };
    const Case cases[] = {
        {"1. e4 $1 e5 $2 $14 2. Nf3 1-0", {"e2-e4", "e7-e5", "Ng1-f3"}},
        {"1. e4 (1. d4 d5 (1... Nf6 2. c4) 2. c4) e5 2. Nf3 *", {"e2-e4", "e7-e5", "Ng1-f3"}},
        {"1. e4 {a}{b} (1. d4)(1. c4) e5 0-1", {"e2-e4", "e7-e5"}},
        {"1. e4! e5?! 2. Nf3!! Nc6?? 1/2-1/2", {"e2-e4", "e7-e5", "Ng1-f3", "Nb8-c6"}},
        {"1. e4 {c} 1... e5 2. Nf3", {"e2-e4", "e7-e5", "Ng1-f3"}},
        {"1.e4 e5 2.Nf3", {"e2-e4", "e7-e5", "Ng1-f3"}},
        {"1. e2-e4 e7-e5 2. Ng1-f3 Nb8-c6", {"e2-e4", "e7-e5", "Ng1-f3", "Nb8-c6"}},
        {"1. e4\r\ne5\t2. Nf3\n[Event \"next\"]\n", {"e2-e4", "e7-e5", "Ng1-f3"}},
        {"1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O Nf6 5. d3 O-O", {}},
        {"1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 Nf6 5. d3 0-0 6. a3", {}},
        {"", {}},
        {"*", {}},
    };
    for (const Case& c : cases) {
        LocalGame game;
        EXPECT_TRUE(game.play(c.text)) << c.text;
        if (!c.moves.empty()) {
            EXPECT_EQ(game.moves(), c.moves) << c.text;
        }
    }
    // Castling written with letters and with zeros reads alike.
    LocalGame letters, zeros;
    ASSERT_TRUE(letters.play("1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O Nf6 5. d3 O-O 6. a3"));
    ASSERT_TRUE(zeros.play("1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 Nf6 5. d3 0-0 6. a3"));
    EXPECT_EQ(letters.moves(), zeros.moves());
    EXPECT_EQ(letters.moves().size(), 11u);
    EXPECT_EQ(letters.pos.hash, zeros.pos.hash);
}

TEST(PgnMovetext, BlackToMoveReadsOneMoveAfterTheNumber) {
    LocalGame game("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    ASSERT_TRUE(game.play("1... e5 2. Nf3 Nc6"));
    EXPECT_EQ(game.moves(), (std::vector<std::string>{"e7-e5", "Ng1-f3", "Nb8-c6"}));
}

TEST(PgnMovetext, LongCommentIsCutTo256Characters) {
    LocalGame game;
    std::string comment(1000, 'c');
    ASSERT_TRUE(game.play("1. e4 {" + comment + "} e5"));
    EXPECT_EQ(game.record->comment[0], std::string(256, 'c'));
    EXPECT_EQ(game.moves().size(), 2u);
}

TEST(PgnMovetext, StopsAtTheFirstMoveThatDoesNotApply) {
    struct Case {
        std::string text;
        size_t playedBefore;
        std::string message;
    };
    // A long garbage token is cut to the token buffer and still refused.
    const std::string garbage = "Z" + std::string(60, 'z');
    const Case cases[] = {
        {"1. e4 e5 2. Ke3 Nc6 3. Nf3", 2, "Illegal move in PGN: Ke3"},
        {"1. e4 e5 2. Nf3 Nf6 3. Nf6", 4, "Illegal move in PGN: Nf6"},
        {"1. e4 e5 2. Qxxx9 Nc6", 2, "Illegal move in PGN: Qxxx9"},
        {"1. e4 " + garbage, 1, "Illegal move in PGN: " + garbage.substr(0, PgnTokenSize - 1)},
    };
    for (const Case& c : cases) {
        GuiModeScope gui;
        LocalGame game;
        EXPECT_FALSE(game.play(c.text)) << c.text;
        EXPECT_EQ(game.moves().size(), c.playedBefore) << c.text;
        EXPECT_EQ(gui.message(), c.message) << c.text;
        // The position is the one after the moves that applied.
        Position replayed{};
        replayRecordToPly(*game.record, replayed, game.record->plyCount);
        EXPECT_EQ(replayed.hash, game.pos.hash) << c.text;
    }
}

// "e.p." annotates the capture before it; "--", "Z0" and "0000" pass the move, are kept
// in the record as "Null" and replay as such.
TEST(PgnMovetext, EnPassantSuffixAndNullMoves) {
    struct Case {
        std::string text;
        std::vector<std::string> moves;
        bool complete;
    };
    const Case cases[] = {
        {"1. e4 Nf6 2. e5 d5 3. exd6 e.p. exd6 4. Nf3 *",
         {"e2-e4", "Ng8-f6", "e4-e5", "d7-d5", "e5xd6", "e7xd6", "Ng1-f3"}, true},
        {"1. e4 -- 2. d4 Z0 3. Nf3 e5 *", {"e2-e4", "Null", "d2-d4", "Null", "Ng1-f3", "e7-e5"}, true},
        {"1. -- e5 2. Nf3 *", {"Null", "e7-e5", "Ng1-f3"}, true},
        {"1. e4 Null 2. d4 *", {"e2-e4", "Null", "d2-d4"}, true},  // as the writer puts it out
        // As UCI writes it: a null move, not a move number.
        {"1. e4 0000 2. e5 0000 3. Nf3 *", {"e2-e4", "Null", "e4-e5", "Null", "Ng1-f3"}, true},
        {"1. 0000 e5 2. 0000{x} d5 *", {"Null", "e7-e5", "Null", "d7-d5"}, true},
        {"1. e4 e5 0000. Nf3 *", {"e2-e4", "e7-e5", "Ng1-f3"}, true},  // a number written with zeros
        // Passing while in check would leave a king that can be captured.
        {"1. e4 e5 2. Qh5 Nc6 3. Qxf7+ -- 4. Qxe8 *", {"e2-e4", "e7-e5", "Qd1-h5", "Nb8-c6", "Qh5xf7+"}, false},
        {"1. f3 e5 2. g4 Qh4+ 3. Null Qxe1 *", {"f2-f3", "e7-e5", "g2-g4", "Qd8-h4#"}, false},
        // Only the whole word is a null move.
        {"1. e4 Nullx 2. d4 *", {"e2-e4"}, false},
        {"1. e4 e5 2. Nullfoo Nc6 *", {"e2-e4", "e7-e5"}, false},
    };
    for (const Case& c : cases) {
        LocalGame game;
        EXPECT_EQ(game.play(c.text), c.complete) << c.text;
        EXPECT_EQ(game.moves(), c.moves) << c.text;
        Position replayed{};
        replayRecordToPly(*game.record, replayed, game.record->plyCount);
        EXPECT_EQ(replayed.hash, game.pos.hash) << c.text;
        EXPECT_EQ(replayed.sideToMove, game.pos.sideToMove) << c.text;
    }
}

// A line that starts with '%' is passed over, and ';' starts a comment that
// runs to its line's end: neither is played, nor ends a variation or comment.
TEST(PgnMovetext, EscapeLinesAndLineCommentsAreNotPlayed) {
    struct Case {
        std::string text;
        std::vector<std::string> moves;
        std::string secondComment;  // of the second move
    };
    const Case cases[] = {
        {"%annotated by X: 1. h4 h5\n1. e4 e5", {"e2-e4", "e7-e5"}, ""},
        {"1. e4 e5 ; 3. Bb5 would be the Spanish\n2. Nf3", {"e2-e4", "e7-e5", "Ng1-f3"},
         " 3. Bb5 would be the Spanish"},
        {"1. e4 e5 ;2. h4\r\n2. Nf3", {"e2-e4", "e7-e5", "Ng1-f3"}, "2. h4"},
        {"1. e4\r%x 2. h4\re5", {"e2-e4", "e7-e5"}, ""},
        {"1. e4 (1. d4 ; a ) in a comment\nd5) e5 2. Nf3", {"e2-e4", "e7-e5", "Ng1-f3"}, ""},
        {"1. e4 (1. d4\n%) an escape line\nd5) e5 2. Nf3", {"e2-e4", "e7-e5", "Ng1-f3"}, ""},
        {"1. e4 (1. d4 {a ) b} d5) e5 2. Nf3", {"e2-e4", "e7-e5", "Ng1-f3"}, ""},
        // Within braces both are the comment's own text.
        {"1. e4 e5 {a ; b\n%c} 2. Nf3", {"e2-e4", "e7-e5", "Ng1-f3"}, "a ; b\n%c"},
        // A '%' within a line escapes nothing.
        {"1. e4 e5 %x Nf3", {"e2-e4", "e7-e5", "Ng1-f3"}, ""},
    };
    for (const Case& c : cases) {
        LocalGame game;
        EXPECT_TRUE(game.play(c.text)) << c.text;
        EXPECT_EQ(game.moves(), c.moves) << c.text;
        EXPECT_EQ(game.record->comment[1], c.secondComment) << c.text;
    }
}

// A move needs no number before it; a number sets the one that the notes
// give, which goes on after Black's moves. The result ends the movetext.
TEST(PgnMovetext, MovesWithoutNumbersAreRead) {
    struct Case {
        std::string fen;
        std::string text;
        size_t played;
        std::string unplayed;  // empty: read whole
        std::string lastMove;
    };
    const std::string BlackToMove = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    const Case cases[] = {
        {StartFen, "1. e4 e5 Nf3 Nc6", 4, "", "2... Nc6"},
        {StartFen, "e4 e5 Nf3", 3, "", "2. Nf3"},
        {StartFen, "1. e4 e5 0-0 *", 2, "2. 0-0", ""},
        {StartFen, "1. e4 e5 Nf3 Nc6 Ke3", 4, "3. Ke3", ""},
        {StartFen, "1 e4 e5 2 Nf3", 3, "", "2. Nf3"},
        {StartFen, "1. e4 e5 Nf3 Nf6 3... Kxe8", 4, "3. Kxe8", ""},
        {StartFen, "1. e4 e5 1-0 and then some words", 2, "", "1... e5"},
        {StartFen, "1. d4 d5 1/2-1/2 Ke3", 2, "", "1... d5"},
        {BlackToMove, "e5 Nf3 Nc6", 3, "", "2... Nc6"},
        {BlackToMove, "1... e5 2. Nf3 Kxe1", 2, "2... Kxe1", ""},
    };
    for (const Case& c : cases) {
        LocalGame game(c.fen);
        MovetextRead read;
        EXPECT_EQ(parseMovetext(*game.record, c.text.c_str(), game.pos, &read), c.unplayed.empty()) << c.text;
        EXPECT_EQ(game.moves().size(), c.played) << c.text;
        EXPECT_EQ(read.unplayed, c.unplayed) << c.text;
        if (c.unplayed.empty()) {
            EXPECT_EQ(read.end, MovetextRead::End::Whole) << c.text;
            EXPECT_EQ(read.lastMove, c.lastMove) << c.text;
        }
    }
}

// A variation, comment or bracket block that is not closed takes the rest of
// the text: the read says so and after which move.
TEST(PgnMovetext, UnclosedVariationOrCommentIsNotReadWhole) {
    using End = MovetextRead::End;
    struct Case {
        const char* text;
        End end;
        size_t played;
        const char* lastMove;
        const char* message;  // in the graphical mode
    };
    const Case cases[] = {
        {"1. e4 (1. d4 e5 2. Nf3 Nc6 *", End::UnclosedVariation, 1, "1. e4", "Unclosed variation in PGN after 1. e4"},
        {"1. e4 (1. d4 (1... Nf6) e5 2. Nf3 *", End::UnclosedVariation, 1, "1. e4",
         "Unclosed variation in PGN after 1. e4"},
        {"1. e4 (1. d4 {not closed) 2. Nf3 *", End::UnclosedVariation, 1, "1. e4",
         "Unclosed variation in PGN after 1. e4"},
        {"1. e4 e5 {never closed 2. Nf3 *", End::UnclosedComment, 2, "1... e5",
         "Unclosed comment in PGN after 1... e5"},
        {"{open 1. e4 e5", End::UnclosedComment, 0, "", "Unclosed comment in PGN before the first move"},
        {"1. e4 [ e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 *", End::UnclosedBracket, 1, "1. e4",
         "Unclosed bracket in PGN after 1. e4"},
        {"1. e4 e5 2. Nf3 [%clk 0:01] [x [y] Nc6 *", End::UnclosedBracket, 3, "2. Nf3",
         "Unclosed bracket in PGN after 2. Nf3"},
        {"1. e4 (1. d4) e5 {closed} 2. Nf3 *", End::Whole, 3, "2. Nf3", ""},
    };
    for (const Case& c : cases) {
        GuiModeScope gui;
        LocalGame game;
        MovetextRead read;
        EXPECT_EQ(parseMovetext(*game.record, c.text, game.pos, &read), c.end == End::Whole) << c.text;
        EXPECT_EQ(read.end, c.end) << c.text;
        EXPECT_EQ(game.moves().size(), c.played) << c.text;
        EXPECT_EQ(read.lastMove, c.lastMove) << c.text;
        EXPECT_EQ(gui.message(), c.message) << c.text;
    }
}

TEST(PgnMovetext, ReadMoveTokenStopsAtSpaceControlOrCapacity) {
    LocalGame game;
    char token[PgnTokenSize];
    std::string text = "Nf3 e5";
    EXPECT_EQ(readMoveToken(*game.record, token, text.c_str(), 0, int(text.size())), 3);
    EXPECT_STREQ(token, "Nf3");
    EXPECT_EQ(readMoveToken(*game.record, token, text.c_str(), 3, int(text.size())), 3);
    EXPECT_STREQ(token, "");
    text = "e4\ne5";
    readMoveToken(*game.record, token, text.c_str(), 0, int(text.size()));
    EXPECT_STREQ(token, "e4");
    text = std::string(100, 'a');
    EXPECT_EQ(readMoveToken(*game.record, token, text.c_str(), 0, int(text.size())), PgnTokenSize - 1);
    EXPECT_EQ(std::strlen(token), size_t(PgnTokenSize - 1));
}

TEST(PgnMovetext, SkipAnnotationStopsAtTheEndOfUnclosedBlocks) {
    LocalGame game;
    for (const char* text : {" (1. d4 (", " [Event", " {never closed", " $123"}) {
        int length = int(std::strlen(text));
        EXPECT_EQ(skipPgnAnnotation(*game.record, text, 0, length), length) << text;
    }
}

// ------------------------------------------------------------------ game files

std::string gameText(int round, const std::string& white, const std::string& moves,
                     const std::string& extraTags = "") {
    return "[Event \"Test\"]\n[Site \"?\"]\n[Round \"" + std::to_string(round) + "\"]\n[White \"" + white +
           "\"]\n[Black \"B\"]\n[Result \"*\"]\n" + extraTags + "\n" + moves + "\n\n";
}

TEST(PgnFile, FindsGameNByCount) {
    std::string two = gameText(1, "A1", "1. e4 e5 *") + gameText(2, "A2", "1. d4 d5 *");
    std::string five;
    for (int i = 1; i <= 5; i++) {
        std::string number = std::to_string(i);
        five += gameText(i, std::string("A").append(number), std::string("1. c4 c5 ").append(number).append(". *"));
    }
    std::string twoPath = tempPath("two.pgn"), fivePath = tempPath("five.pgn");
    writeFile(twoPath, two);
    writeFile(fivePath, five);
    std::vector<char> movetext(PgnMovetextSize);
    PgnHeader header;

    EXPECT_EQ(readPgnGame(movetext.data(), openFile(twoPath).get(), header, 3), 2);
    EXPECT_EQ(readPgnGame(movetext.data(), openFile(fivePath).get(), header, 3), 3);
    EXPECT_STREQ(header.white, "A3");
    EXPECT_EQ(header.round, 3);
    std::string text = movetext.data();
    EXPECT_EQ(text.rfind("1. c4 c5 3. *", 0), 0u) << text;
    // The next game's tags end the movetext and stay with that game.
    EXPECT_EQ(text.find("[Event \"Test\"]"), std::string::npos) << text;
    EXPECT_EQ(text.find("A4"), std::string::npos);

    EXPECT_EQ(readPgnGame(movetext.data(), openFile(fivePath).get(), header, 5), 5);
    EXPECT_STREQ(header.white, "A5");
    EXPECT_EQ(readPgnGame(movetext.data(), openFile(tempPath("missing.pgn")).get(), header, 1), 0);
}

// Each game keeps every line of its tag section, read one after another (the
// book builder and the workbench) or found by number (Load PGN, Next Game):
// tags before the first line that opens a game, a game of one tag line, and a
// NUL byte, which spoils only its own line. Whatever its tags, a tag line
// after movetext begins the next game, and so does a word after a game's
// termination marker: a game without tags.
TEST(PgnFile, EveryGameIsReadWithAllItsTags) {
    const std::string Fen = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
    const std::string PawnFen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    const std::string Nul(1, '\0');
    struct Game {
        std::string event, fen;
        size_t moves;
        std::string variant = {};
        std::string result = "*";  // a game without a Result tag has its marker's
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<Game> games;
    };
    const Case cases[] = {
        {"a FEN tag first",
         "[Event \"1\"]\n[White \"w\"]\n\n1. e4 e5 *\n\n[FEN \"" + Fen + "\"]\n[Event \"2\"]\n[White \"w\"]\n\n1. Kd2 *\n\n"
         "[Event \"3\"]\n\n1. d4 *\n",
         {{"1", "", 2}, {"2", Fen, 1}, {"3", "", 1}}},
        {"a FEN tag first in the first game",
         "[FEN \"" + Fen + "\"]\n[SetUp \"1\"]\n[Event \"1\"]\n\n1. Kf2 Kd7 *\n",
         {{"1", Fen, 2}}},
        {"one tag line each",
         "[Event \"1\"]\n\n1. e4 *\n\n[Event \"2\"]\n\n1. d4 d5 *\n\n[Event \"3\"]\n1. c4 *\n",
         {{"1", "", 1}, {"2", "", 2}, {"3", "", 1}}},
        {"a NUL byte in a tag line",
         "[Event \"1\"]\n\n1. e4 *\n\n[Event \"2" + Nul + "\"]\n[FEN \"" + Fen + "\"]\n\n1. Kd1 *\n",
         {{"1", "", 1}, {"2 ", Fen, 1}}},
        {"a NUL byte in the movetext",
         "[Event \"1\"]\n\n1. e4 e5" + Nul + " 2. Nf3 Nc6 *\n[Event \"2\"]\n\n1. d4 *\n",
         {{"1", "", 4}, {"2", "", 1}}},
        {"escape and comment lines among the tags",
         "%x\n[Event \"1\"]\n%[Event \"no\"]\n; [Event \"no\"]\n[FEN \"" + Fen + "\"]\n\n1. Kd2 *\n\n"
         "[Event \"2\"]\n;c\n[White \"w\"]\n%c\n1. e4 *\n",
         {{"1", Fen, 1}, {"2", "", 1}}},
        {"a blank line after the Event tag",
         "[Event \"1\"]\n\n[Site \"?\"]\n[White \"w\"]\n\n1. e4 e5 *\n\n[Event \"2\"]\n\n[Site \"?\"]\n[FEN \"" + Fen +
             "\"]\n\n1. Kd2 *\n",
         {{"1", "", 2}, {"2", Fen, 1}}},
        {"blank lines among the tags, then a game without movetext",
         "[Event \"1\"]\n\n\n[White \"w\"]\n\n[Event \"2\"]\n\n[FEN \"" + Fen +
             "\"]\n\n1. Kd2 *\n\n[White \"w\"]\n\n1. e4 *\n",
         {{"1", "", 0, "", "X"}, {"2", Fen, 1}, {"", "", 1}}},
        {"a bracket line that opens no game",
         "[Event \"1\"]\n\n1. e4\n[%clk 0:01]\ne5 2. Nf3 *\n\n[Event \"2\"]\n\n1. d4 *\n",
         {{"1", "", 3}, {"2", "", 1}}},
        {"set-up tags alone after a game",
         "[Event \"a\"]\n[Result \"*\"]\n\n1. e4 *\n\n[FEN \"" + PawnFen + "\"]\n[SetUp \"1\"]\n\n1. e4 *\n",
         {{"a", "", 1, "", "*"}, {"", PawnFen, 1}}},
        {"set-up games as the program copies them, without results",
         "[FEN \"" + PawnFen + "\"]\n[SetUp \"1\"]\n\n1. e2-e4  Ke8-d7 \n2. Ke1-d2 \n[FEN \"" + Fen +
             "\"]\n[SetUp \"1\"]\n\n1. Ke1-d2 \n",
         {{"", PawnFen, 3, "", "X"}, {"", Fen, 1, "", "X"}}},
        {"lichess's variant games, a Variant tag each",
         "[Variant \"Antichess\"]\n\n1. e3 b5 2. Bxb5 *\n\n[Variant \"Antichess\"]\n\n1. g3 *\n\n[Event \"c\"]\n\n1. d4 *\n",
         {{"", "", 3, "Antichess"}, {"", "", 1, "Antichess"}, {"c", "", 1}}},
        {"indented tags and blanks around their names",
         "[Event \"a\"]\n\n1. e4 *\n  [Event \"b\"]\n\n1. d4 *\n[ Event \"c\" ]\n\n1. c4 c5 *\n",
         {{"a", "", 1}, {"b", "", 1}, {"c", "", 2}}},
        {"no Result tag, or * there: the marker gives the result; a Result tag that gives one stays",
         "[Event \"a\"]\n[White \"w\"]\n[Black \"b\"]\n\n1. e4 1-0\n\n[Event \"b\"]\n[Result \"*\"]\n\n1. d4 0-1\n\n"
         "[Event \"c\"]\n[Result \"1/2-1/2\"]\n\n1. c4 1-0\n\n[Event \"d\"]\n\n1. Nf3 {0-1} Nf6 (1... d5 1-0) *\n",
         {{"a", "", 1, "", "1-0"}, {"b", "", 1, "", "0-1"}, {"c", "", 1, "", "1/2-1/2"}, {"d", "", 2, "", "*"}}},
        {"a game without tags after a tagged one",
         "[Event \"a\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n1. d4 0-1\n",
         {{"a", "", 1, "", "1-0"}, {"", "", 1, "", "0-1"}}},
        {"games without tags, as pgn-extract --notags writes them",
         "1. e4 e5 2. Nf3 1-0\n\n1. d4 d5 1/2-1/2\n\n*\n\n{no moves} 0-1\n1. c4 *",
         {{"", "", 3, "", "1-0"}, {"", "", 2, "", "1/2-1/2"}, {"", "", 0, "", "*"}, {"", "", 0, "", "0-1"},
          {"", "", 1, "", "*"}}},
        {"a new game on the line of the marker",
         "[Event \"a\"]\n\n1. e4 * 1. d4 d5 2. *\n1. c4 *\n",
         {{"a", "", 1}, {"", "", 2, "", "*"}, {"", "", 1, "", "*"}}},
        {"markers that end nothing: in comments, variations, brackets, escape lines and line comments",
         "[Event \"a\"]\n\n1. e4 {1-0\n1. d4} e5 (1... c5 0-1\n2. c3 *) 2. Nf3 [%x *] Nc6 ; 1-0\n%*\n3. Bb5 *\n",
         {{"a", "", 5}}},
        {"a bracket line that opens no game begins none, before the first game or after a result",
         "[Game 1] 1. e4 *\n1. d4 *\n[%clk 0:01] 1. c4 *\n1. Nf3 *\n",
         {{"", "", 1, "", "*"}, {"", "", 1, "", "*"}}},
        {"after the marker, comments, NAGs and stray closing marks begin nothing",
         "1. e4 1-0 {well played} $1 } ) ]\n; 1. d4\n\n[Event \"b\"]\n\n1. d4 *\n",
         {{"", "", 1, "", "1-0"}, {"b", "", 1}}},
    };
    for (const Case& c : cases) {
        std::string path = tempPath("all_tags.pgn");
        writeFile(path, c.text);
        std::vector<char> movetext(PgnMovetextSize);
        auto check = [&](const PgnHeader& header, const Game& game, const std::string& where) {
            EXPECT_STREQ(header.event, game.event.c_str()) << where;
            EXPECT_STREQ(header.fen, game.fen.c_str()) << where;
            EXPECT_STREQ(header.variant, game.variant.c_str()) << where;
            EXPECT_STREQ(header.result, game.result.c_str()) << where;
            LocalGame played(game.fen.empty() ? std::string(StartFen) : game.fen);
            EXPECT_TRUE(played.play(movetext.data())) << where;
            EXPECT_EQ(played.moves().size(), game.moves) << where << ": " << movetext.data();
        };

        FilePtr file = openFile(path);
        PgnGameReader reader;
        reader.file = file.get();
        PgnHeader header;
        for (size_t i = 0; i < c.games.size(); i++) {
            std::string where = std::string(c.what) + ", read in turn, game " + std::to_string(i + 1);
            ASSERT_TRUE(readNextPgnGame(reader, header, movetext.data(), movetext.size())) << where;
            check(header, c.games[i], where);
            EXPECT_EQ(pgnGameFollows(reader), i + 1 < c.games.size()) << where;
        }
        EXPECT_FALSE(readNextPgnGame(reader, header, movetext.data(), movetext.size())) << c.what;

        int count = int(c.games.size());
        for (int n = 1; n <= count; n++) {
            std::string where = std::string(c.what) + ", game " + std::to_string(n) + " by number";
            ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, n), n) << where;
            check(header, c.games[size_t(n - 1)], where);
        }
        EXPECT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, count + 1), count) << c.what;
    }
}

TEST(PgnFile, TagsFillTheHeaderWithinTheirFields) {
    std::string tags = "[TimeControl \"40/300\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n"
                       "[Variant \"fischerandom\"]\n[Current Ply \"17\"]\n[PlyCount \"12\"]\n"
                       "[Termination \"time forfeit\"]\n[WhiteElo \"2000\"]\n";
    std::string path = tempPath("tags.pgn");
    writeFile(path, gameText(7, std::string(200, 'w'), "1. e4 *", tags));
    std::vector<char> movetext(PgnMovetextSize);
    PgnHeader header;
    ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, 1), 1);
    EXPECT_EQ(std::string(header.white), std::string(127, 'w'));
    EXPECT_STREQ(header.black, "B");
    EXPECT_STREQ(header.event, "Test");
    EXPECT_STREQ(header.result, "*");
    EXPECT_STREQ(header.timeControl, "40/300");
    EXPECT_STREQ(header.fen, "8/8/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(header.chess960, 1);
    EXPECT_EQ(header.currentPly, 17);
    EXPECT_EQ(header.round, 7);
    EXPECT_EQ(header.plyCount, 12);
    EXPECT_EQ(header.timeForfeit, 1);

    // Defaults for the tags a game lacks (without a marker, none gives the Result).
    writeFile(path, "[Event \"Bare\"]\n\n1. e4\n");
    ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, 1), 1);
    EXPECT_STREQ(header.white, "X");
    EXPECT_STREQ(header.black, "X");
    EXPECT_STREQ(header.result, "X");
    EXPECT_STREQ(header.timeControl, "X");
    EXPECT_STREQ(header.fen, "");
    EXPECT_EQ(header.currentPly, -1);
    EXPECT_EQ(header.round, -1);
    EXPECT_EQ(header.plyCount, 0);
    EXPECT_EQ(header.chess960, 0);
    EXPECT_EQ(header.timeForfeit, 0);
}

// A loss on time is one however the Termination tag writes the word.
TEST(PgnFile, TerminationOnTimeIsReadWithoutCase) {
    const std::pair<const char*, int> cases[] = {
        {"time forfeit", 1}, {"Time forfeit", 1}, {"TIME FORFEIT", 1}, {"lost on Time", 1},
        {"normal", 0},       {"Abandoned", 0},    {"", 0},
    };
    for (const auto& [value, forfeit] : cases) {
        PgnHeader header;
        std::string movetext;
        std::string text = std::string("[Event \"x\"]\n[Termination \"") + value + "\"]\n\n1. e4 1-0\n";
        ASSERT_TRUE(readFirstPgnGameOfText(text, header, movetext)) << value;
        EXPECT_EQ(header.timeForfeit, forfeit) << value;
    }
}

// The Variant tag: standard chess and Chess960 in the spellings that game
// files carry are read as today; any other variant is kept by its name, so
// that the readers pass its game over and name it.
TEST(PgnFile, VariantTagsNameChessChess960OrAnotherGame) {
    struct Case {
        const char* value;
        const char* variant;
        int chess960;
    };
    const Case cases[] = {
        {"Standard", "", 0},
        {"chess", "", 0},
        {"NORMAL", "", 0},
        {"From Position", "", 0},
        {"", "", 0},
        {"fischerandom", "", 1},
        {"Chess960", "", 1},
        {"chess 960", "", 1},
        {"Three-check", "Three-check", 0},
        {"Atomic", "Atomic", 0},
        {"Horde", "Horde", 0},
        {"King of the Hill", "King of the Hill", 0},
        {"Antichess", "Antichess", 0},
        {"Racing Kings", "Racing Kings", 0},
        {"crazyhouse", "crazyhouse", 0},
    };
    std::string path = tempPath("variant.pgn");
    std::vector<char> movetext(PgnMovetextSize);
    for (const Case& c : cases) {
        writeFile(path, gameText(1, "w", "1. e4 *", std::string("[Variant \"") + c.value + "\"]\n"));
        PgnHeader header;
        ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, 1), 1) << c.value;
        EXPECT_STREQ(header.variant, c.variant) << c.value;
        EXPECT_EQ(header.chess960, c.chess960) << c.value;
    }
}

// In a tag value \" is a quote and \\ a backslash; a backslash before any
// other character stays. Each tag is known by its name, not by a text that
// another tag's value holds.
TEST(PgnFile, TagValuesReadTheirEscapes) {
    std::string path = tempPath("escapes.pgn");
    writeFile(path, "[Event \"The \\\"Open\\\" \\\\ 2024\"]\n[White \"O\\\"Kelly\"]\n"
                    "[Black \"C:\\\\games\\\\\"]\n[Annotator \"Result \\\"1-0\\\"\"]\n"
                    "[Site \"a\\b\"]\n\n1. e4 *\n");
    std::vector<char> movetext(PgnMovetextSize);
    PgnHeader header;
    ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, 1), 1);
    EXPECT_STREQ(header.event, "The \"Open\" \\ 2024");
    EXPECT_STREQ(header.white, "O\"Kelly");
    EXPECT_STREQ(header.black, "C:\\games\\");
    EXPECT_STREQ(header.result, "*");  // the marker's, not the Annotator's "1-0"
    EXPECT_STREQ(movetext.data(), "1. e4 *\n");
}

// Names are held in UTF-8: a value that is UTF-8 is read as it is, any other
// value a character a byte (Latin-1, with Windows-1252's characters at
// 0x80-0x9F), each value by itself; a value too long for its field is cut
// between two characters.
TEST(PgnFile, TagValuesAreReadAsUtf8OrOneByteACharacter) {
    struct Case {
        const char* what;
        std::string start;  // bytes before the first tag
        std::string white, black;
        std::string wantWhite, wantBlack;
    };
    const std::string cyrillic = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2";  // Иванов
    const std::string muellerUtf8 = "M\xC3\xBCller, J\xC3\xB6rg";
    const std::string longCyrillic = [] {
        std::string s;
        for (int i = 0; i < 100; i++) s += "\xD0\x96";  // Ж
        return s;
    }();
    const Case cases[] = {
        {"UTF-8", "", muellerUtf8, cyrillic, muellerUtf8, cyrillic},
        {"UTF-8 after a byte-order mark", "\xEF\xBB\xBF", muellerUtf8, cyrillic, muellerUtf8, cyrillic},
        {"Latin-1", "", "M\xFCller, J\xF6rg", "Ren\xE9", muellerUtf8, "Ren\xC3\xA9"},
        {"Windows-1252 at 0x80-0x9F", "", "\x80 \x8A\x9A", "\x81", "\xE2\x82\xAC \xC5\xA0\xC5\xA1", "\xC2\x81"},
        {"a cut sequence", "", "Ivanov \xD0", "\xE6\x9D", "Ivanov \xC3\x90", "\xC3\xA6\xC2\x9D"},
        {"over-long and surrogate sequences", "", "\xC0\xAF", "\xED\xA0\x80", "\xC3\x80\xC2\xAF",
         "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"UTF-8 beside Latin-1 in one value", "", cyrillic + " M\xFC", "x",
         "\xC3\x90\xCB\x9C\xC3\x90\xC2\xB2\xC3\x90\xC2\xB0\xC3\x90\xC2\xBD\xC3\x90\xC2\xBE\xC3\x90\xC2\xB2 M\xC3\xBC",
         "x"},
        {"cut to the field between two characters", "", longCyrillic, std::string(100, '\xFC'),
         longCyrillic.substr(0, 126), [] {
             std::string s;
             for (int i = 0; i < 63; i++) s += "\xC3\xBC";
             return s;
         }()},
    };
    std::string path = tempPath("encodings.pgn");
    std::vector<char> movetext(PgnMovetextSize);
    for (const Case& c : cases) {
        writeFile(path, c.start + "[Event \"E\"]\n[White \"" + c.white + "\"]\n[Black \"" + c.black +
                            "\"]\n[Result \"*\"]\n\n1. e4 *\n");
        PgnHeader header;
        ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, 1), 1) << c.what;
        EXPECT_EQ(std::string(header.white), c.wantWhite) << c.what;
        EXPECT_EQ(std::string(header.black), c.wantBlack) << c.what;
        EXPECT_STREQ(header.event, "E") << c.what;
    }
}

// Tag lines in a comment that spans lines belong to the comment when it
// closes, however many it quotes; a comment that never closes (or not within
// a movetext buffer's length) is cut by the next tag line. Whatever is looked
// at to find the close is read again as the file goes on.
TEST(PgnFile, TagLinesInACommentThatClosesStayInIt) {
    const std::string game2 = "\n[Event \"2\"]\n[Result \"*\"]\n\n1. d4 {fine} d5 *\n";
    const std::string longPiece = std::string(PgnLineSize - 1, 'x');  // a later piece of the line begins no line
    struct Game {
        std::string event;
        size_t moves;
        bool whole;
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<Game> games;
    };
    const size_t game1 = 6, cut1 = 3;  // the moves of the first game, whole or cut at the comment
    const std::string start = "[Event \"1\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 {A comment that spans\n";
    const std::string end1 = " 2... Nc6 3. Bb5 a6 *\n";
    const Case cases[] = {
        {"a tag line", start + "[Annotator \"Someone\"]\nlines}" + end1 + game2,
         {{"1", game1, true}, {"2", 2, true}}},
        {"tag lines with a blank line among them", start + "[Annotator \"A\"]\n\n[Source \"B\"]\n}" + end1 + game2,
         {{"1", game1, true}, {"2", 2, true}}},
        {"the comment closing on the tag line", start + "[Annotator \"A\"]}\n" + end1 + game2,
         {{"1", game1, true}, {"2", 2, true}}},
        {"a comment nested in it and lines longer than a piece",
         start + "[Annotator \"A\"]\n{inner} " + longPiece + "[Event \"no\"]\n" + longPiece + "}" + end1 + game2,
         {{"1", game1, true}, {"2", 2, true}}},
        {"a tag line at the file's start in a comment before the first game",
         "{\n[Event \"no\"]\n}\n" + game2, {{"2", 2, true}}},
        {"a comment not closed before the next game's tags", start + "no close" + game2,
         {{"1", cut1, false}, {"2", 2, true}}},
        {"a comment not closed before the file's end", start + "[Annotator \"A\"]\nno close\n",
         {{"1", cut1, false}, {"", 0, false}}},
        {"a comment that closes only after the next tag line",
         start + "[Annotator \"A\"]\ntext\n[Event \"2\"]\n\n1. d4 } d5 *\n", {{"1", 4, true}}},
        {"text between two quoted tag lines",
         "[Event \"1\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 {The same line was played in\n[Event \"Club championship\"]\n"
         "and later in\n[Event \"Winter open\"]\nwith the same result.} 3... a6 4. Ba4 Nf6 5. O-O 1-0\n" + game2,
         {{"1", 9, true}, {"2", 2, true}}},
        {"a comment never closed, then a game whose comment quotes a tag line",
         start + "no close\n[Event \"2\"]\n\n1. d4 {see\n[Event \"x\"]\n} d5 *\n" + game2,
         {{"1", cut1, false}, {"2", 2, true}, {"2", 2, true}}},
        {"a comment that closes further on than a movetext buffer",
         start + "[Annotator \"A\"]\n" + std::string(2 * PgnMovetextSize, 'y') + "\n}" + game2,
         {{"1", cut1, false}, {"", 0, true}, {"2", 2, true}}},
    };
    std::string path = tempPath("tags_in_comments.pgn");
    std::vector<char> movetext(PgnMovetextSize);
    for (const Case& c : cases) {
        writeFile(path, c.text);
        auto check = [&](const PgnHeader& header, const Game& game, const std::string& where) {
            EXPECT_STREQ(header.event, game.event.c_str()) << where;
            LocalGame played;
            EXPECT_EQ(played.play(movetext.data()), game.whole) << where;
            EXPECT_EQ(played.moves().size(), game.moves) << where;
        };
        FilePtr file = openFile(path);
        PgnGameReader reader;
        reader.file = file.get();
        PgnHeader header;
        for (size_t i = 0; i < c.games.size(); i++) {
            std::string where = std::string(c.what) + ", game " + std::to_string(i + 1);
            ASSERT_TRUE(readNextPgnGame(reader, header, movetext.data(), movetext.size())) << where;
            check(header, c.games[i], where);
        }
        EXPECT_FALSE(readNextPgnGame(reader, header, movetext.data(), movetext.size())) << c.what;
        int last = int(c.games.size());
        ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, last), last) << c.what;
        check(header, c.games.back(), std::string(c.what) + ", the last game by number");
    }
}

// A value longer than the reader's piece of a line is cut where the piece
// ends, which may be inside a character: the encoding is judged on the
// characters before it, and the value is kept to its field.
TEST(PgnFile, ValuesPastTheLinePieceAreJudgedOnWholeCharacters) {
    const std::string euro = "\xE2\x82\xAC";  // three bytes a character
    auto repeated = [](const std::string& unit, size_t count) {
        std::string s;
        for (size_t i = 0; i < count; i++) s += unit;
        return s;
    };
    struct Case {
        const char* what;
        std::string value;
        std::string want;  // the White field
    };
    std::vector<Case> cases;
    // Every place of the piece's end within a character, and between two.
    for (size_t pad = 0; pad < 3; pad++)
        cases.push_back({"UTF-8", std::string(pad, 'a') + repeated(euro, 2000),
                         std::string(pad, 'a') + repeated(euro, (127 - pad) / 3)});
    cases.push_back({"UTF-8 of two bytes", repeated("\xC3\xA9", 3000), repeated("\xC3\xA9", 63)});
    cases.push_back({"Latin-1", repeated("Ren\xE9 ", 1000), repeated("Ren\xC3\xA9 ", 21) + "R"});
    cases.push_back({"Latin-1 ending its piece on a byte that starts UTF-8", repeated("\xE9", 5000),
                     repeated("\xC3\xA9", 63)});
    std::string path = tempPath("long_values.pgn");
    std::vector<char> movetext(PgnMovetextSize);
    for (const Case& c : cases) {
        writeFile(path, "[Event \"E\"]\n[White \"" + c.value + "\"]\n[Black \"b\"]\n\n1. e4 *\n");
        PgnHeader header;
        ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, 1), 1) << c.what;
        EXPECT_EQ(std::string(header.white), c.want) << c.what << ", " << c.value.size() << " bytes";
        EXPECT_STREQ(header.black, "b") << c.what;
        LocalGame game;
        EXPECT_TRUE(game.play(movetext.data())) << c.what;
        EXPECT_EQ(game.moves().size(), 1u) << c.what;
    }
}

TEST(PgnFile, MovetextRightAfterTheTagsIsKept) {
    std::string path = tempPath("noblank.pgn");
    writeFile(path, "[Event \"x\"]\n[White \"a\"]\n1. e4 e5\n2. Nf3 *\n");
    std::vector<char> movetext(PgnMovetextSize);
    PgnHeader header;
    ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, 1), 1);
    LocalGame game;
    EXPECT_TRUE(game.play(movetext.data()));
    EXPECT_EQ(game.moves().size(), 3u);
}

// Lines far longer than the line buffer, tag values and a movetext beyond the
// movetext buffer: nothing is overrun and no piece of a long line opens a game.
TEST(PgnFile, OverlongInputStaysWithinTheBuffers) {
    std::string longTag = "[Event \"" + std::string(9000, 'e') + "\"]\n";
    // A comment whose text puts "[Event" exactly where the line buffer splits the line.
    std::string prefix = "1. e4 {";
    std::string comment = std::string(PgnLineSize - 1 - prefix.size(), 'c') + "[Event \"inside\"]";
    std::string longMoveLine = prefix + comment + "} e5 2. Nf3 Nc6\n";
    std::string game1 = longTag + "[White \"" + std::string(6000, 'w') + "\"]\n[Black \"b\"]\n\n" + longMoveLine + "\n";
    std::string hugeComment = "1. d4 {" + std::string(150000, 'h') + "} d5 *\n";
    std::string game2 = "[Event \"second\"]\n[White \"w2\"]\n\n" + hugeComment + "\n";
    std::string game3 = "[Event \"third\"]\n[White \"w3\"]\n\n1. c4 *\n";
    std::string path = tempPath("long.pgn");
    writeFile(path, game1 + game2 + game3);

    std::vector<char> movetext(PgnMovetextSize + 16, 'z');
    PgnHeader header;
    ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, 1), 1);
    EXPECT_EQ(std::string(header.event), std::string(127, 'e'));
    EXPECT_EQ(std::string(header.white), std::string(127, 'w'));
    EXPECT_STREQ(header.black, "b");
    LocalGame first;
    EXPECT_TRUE(first.play(movetext.data()));
    EXPECT_EQ(first.moves(), (std::vector<std::string>{"e2-e4", "e7-e5", "Ng1-f3", "Nb8-c6"}));
    EXPECT_EQ(first.record->comment[0].size(), 256u);

    size_t lost = 0;
    ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, 2, PgnMovetextSize, &lost), 2);
    EXPECT_STREQ(header.white, "w2");
    for (size_t i = PgnMovetextSize; i < movetext.size(); i++) EXPECT_EQ(movetext[i], 'z');
    // The buffer ends inside the comment's one long word, which is left out
    // whole: d4 is read, and every byte after it is counted as lost.
    EXPECT_STREQ(movetext.data(), "1. d4 ");
    EXPECT_EQ(lost, hugeComment.size() + 1 - 6);
    LocalGame second;
    EXPECT_TRUE(second.play(movetext.data()));
    EXPECT_EQ(second.moves(), std::vector<std::string>{"d2-d4"});

    ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, 3), 3);
    EXPECT_STREQ(header.event, "third");

    // A caller's smaller buffer is respected too.
    char small[32];
    ASSERT_EQ(readPgnGame(small, openFile(path).get(), header, 2, sizeof small), 2);
    EXPECT_STREQ(small, "1. d4 ");
}

// A game's result and the game after it found across the pieces in which a
// line longer than the line buffer is read: the marker split by the cut, or
// the next game's first word right after it.
TEST(PgnFile, GamesWithoutTagsAreFoundAcrossTheCutsOfLongLines) {
    for (size_t before : {PgnLineSize - 3, PgnLineSize - 2, PgnLineSize - 1, PgnLineSize - 5}) {
        // Knights out and back as the padding; the line is cut after `before` bytes.
        std::string moves;
        for (int ply = 0; moves.size() < before; ply++) {
            static const char* const Shuffle[] = {"Nf3 ", "Nf6 ", "Ng1 ", "Ng8 "};
            moves += Shuffle[ply % 4];
        }
        std::string pad(before - (moves.size() - 4), ' ');  // ends on a blank before the marker
        std::string line = moves.substr(0, moves.size() - 4) + pad + "1-0 1. d4 *\n";
        ASSERT_EQ(line.find("1-0"), before) << before;
        std::string path = tempPath("cut.pgn");
        writeFile(path, line);
        std::vector<char> movetext(PgnMovetextSize);
        PgnHeader header;
        EXPECT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, 3), 2) << before;
        ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, 2), 2) << before;
        EXPECT_STREQ(header.result, "*") << before;
        EXPECT_STREQ(movetext.data(), "1. d4 *\n") << before;
        ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, 1), 1) << before;
        EXPECT_STREQ(header.result, "1-0") << before;
    }
}

// Damaged game files read alike every way: the games read in turn are the
// games found by number, and a paste of the text is the first of them. The
// texts are made of pieces of games (tags of any name, games without tags,
// results, blocks left open, NUL bytes, line ends of both kinds, lines longer
// than the line buffer) cut and joined at random.
TEST(PgnFile, DamagedFilesReadAlikeInTurnByNumberAndAsAPaste) {
    const std::string pieces[] = {
        "[Event \"a\"]\n", "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n", "[SetUp \"1\"]\n",
        "  [Variant \"Antichess\"]\n", "[ Site \"x\" ]\n", "[Result \"1-0\"]\n", "[Termination \"Time forfeit\"]\n",
        "\n", "\r\n", "1. e4 e5 2. Nf3 ", "Nc6 ", "1-0", "0-1 ", " * ", "1/2-1/2\n", "{", "}", "(", ")", "[", "]",
        "; c\n", "%e\n", "$1 ", "0000 ", "-- ", "1. e2-e4   Ke8-d7  \n", std::string(1, '\0'), "\"", std::string(4100, 'x'),
        std::string(3990, ' '), "[Event \"b", "\\", "\xEF\xBB\xBF",
    };
    uint32_t seed = 53;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    std::vector<char> movetext(PgnMovetextSize), byNumber(PgnMovetextSize);
    for (int round = 0; round < 300; round++) {
        std::string text;
        for (uint32_t n = 1 + next(40); n > 0; n--) {
            const std::string& piece = pieces[next(std::size(pieces))];
            text += next(5) == 0 ? piece.substr(0, next(uint32_t(piece.size()) + 1)) : piece;
        }
        std::string path = tempPath("damaged.pgn");
        writeFile(path, text);
        FilePtr file = openFile(path);
        PgnGameReader reader;
        reader.file = file.get();
        PgnHeader header, found;
        std::vector<std::pair<PgnHeader, std::string>> games;
        while (readNextPgnGame(reader, header, movetext.data(), movetext.size()))
            games.emplace_back(header, movetext.data());
        int count = int(games.size());
        for (int n = 1; n <= std::min(count, 6); n++) {
            ASSERT_EQ(readPgnGame(byNumber.data(), openFile(path).get(), found, n), n) << round;
            EXPECT_EQ(std::memcmp(&found, &games[size_t(n - 1)].first, sizeof found), 0) << round << " game " << n;
            EXPECT_EQ(std::string(byNumber.data()), games[size_t(n - 1)].second) << round << " game " << n;
            LocalGame played;
            played.play(byNumber.data());
        }
        EXPECT_EQ(readPgnGame(byNumber.data(), openFile(path).get(), found, count + 1), count) << round;
        std::string pasted;
        ASSERT_EQ(readFirstPgnGameOfText(text, found, pasted), count > 0) << round;
        if (count == 0) continue;
        EXPECT_EQ(std::memcmp(&found, &games[0].first, sizeof found), 0) << round;
        EXPECT_EQ(pasted, games[0].second) << round;
    }
}

// A movetext longer than the buffer is cut between two words, never inside
// one, and the bytes left out are counted; the next game's tags, read ahead
// into the same buffer, are no movetext lost.
TEST(PgnFile, MovetextPastTheBufferIsCutBetweenWordsAndCounted) {
    const std::string moves = "1. e4 e5 2. Nf3 Nc6 *\n";  // 22 bytes
    struct Case {
        size_t capacity;
        const char* kept;
        size_t lost;
    };
    const Case cases[] = {
        {14, "1. e4 e5 2. ", 10},  // the buffer ends in "Nf3"
        {13, "1. e4 e5 2. ", 10},  // ... right after a blank
        {9, "1. e4 e5", 14},       // ... right before one
        {22, "1. e4 e5 2. Nf3 Nc6 *", 1},
        {23, "1. e4 e5 2. Nf3 Nc6 *\n", 0},  // the whole movetext fills it
        {PgnMovetextSize, "1. e4 e5 2. Nf3 Nc6 *\n", 0},
    };
    std::string path = tempPath("cut.pgn");
    writeFile(path, "[Event \"1\"]\n\n" + moves + "[Event \"2\"]\n[White \"" + std::string(5000, 'w') +
                        "\"]\n\n1. d4 *\n");
    for (const Case& c : cases) {
        std::vector<char> movetext(c.capacity + 8, 'z');
        FilePtr file = openFile(path);
        PgnGameReader reader;
        reader.file = file.get();
        PgnHeader header;
        ASSERT_TRUE(readNextPgnGame(reader, header, movetext.data(), c.capacity)) << c.capacity;
        EXPECT_STREQ(movetext.data(), c.kept) << c.capacity;
        EXPECT_EQ(reader.movetextLost, c.lost) << c.capacity;
        for (size_t i = c.capacity; i < movetext.size(); i++) EXPECT_EQ(movetext[i], 'z') << c.capacity;
        ASSERT_TRUE(readNextPgnGame(reader, header, movetext.data(), c.capacity)) << c.capacity;
        EXPECT_STREQ(header.event, "2") << c.capacity;
        EXPECT_EQ(reader.movetextLost, 0u) << c.capacity;

        size_t lost = 99;
        ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, 1, c.capacity, &lost), 1);
        EXPECT_EQ(lost, c.lost) << c.capacity;
    }
}

// What the readers say of a game not read whole, and how they count them.
TEST(PgnFile, GamesNotReadWholeAreNamedAndCountedByWhatWasLost) {
    using End = MovetextRead::End;
    GameLoss unplayable, start, variation, comment, bracket, variant, cut, whole;
    unplayable.read = {End::UnplayableMove, "5. Kxe8", "4... Be7"};
    start.startUnreadable = true;
    variation.read = {End::UnclosedVariation, "", "1. e4"};
    comment.read = {End::UnclosedComment, "", ""};
    bracket.read = {End::UnclosedBracket, "", "1. e4"};
    variant.variant = "Three-check";
    cut.read = {End::UnclosedComment, "", "83... Nf6"};  // the cut falls in a comment
    cut.movetextLimit = 100000;
    cut.movetextLost = 2345;
    whole.read.lastMove = "40. Kf2";
    EXPECT_EQ(gameLossText(whole, "game 1"), "");
    EXPECT_EQ(gameLossText(cut, "game 3"), "The movetext of game 3 is longer than 100000 bytes: its last 2345 bytes "
                                           "are lost, and the last move read is 83... Nf6");
    GamesCutShort games{"a.pgn"};
    EXPECT_EQ(games.note(whole, 1), "");
    EXPECT_EQ(games.note(unplayable, 2), "Cannot play move 5. Kxe8 of game 2 in a.pgn; the game is read up to it");
    EXPECT_EQ(games.note(start, 3), "The FEN tag of game 3 in a.pgn does not read; the game is passed over");
    EXPECT_EQ(games.note(variation, 4),
              "A variation opened after move 1. e4 of game 4 in a.pgn is not closed; the game is read up to it");
    EXPECT_EQ(games.note(comment, 5),
              "A comment opened before the first move of game 5 in a.pgn is not closed; the game is read up to it");
    EXPECT_EQ(games.note(bracket, 6),
              "A bracket opened after move 1. e4 of game 6 in a.pgn is not closed; the game is read up to it");
    EXPECT_EQ(games.note(variant, 7),
              "The variant of game 7 in a.pgn is Three-check, not chess; the game is passed over");
    for (int n = 8; n <= 21; n++) EXPECT_NE(games.note(unplayable, n), "") << n;
    EXPECT_EQ(games.note(cut, 22), "");  // past the first twenty
    EXPECT_EQ(games.summary(), (std::vector<std::string>{
                                   "15 games of a.pgn read up to a move that cannot be played",
                                   "1 game of a.pgn passed over for a FEN tag that does not read",
                                   "1 game of a.pgn passed over for a variant other than chess",
                                   "3 games of a.pgn read up to a variation, comment or bracket that is not closed",
                                   "1 game of a.pgn cut at the reader's buffer (none of them is listed)"}));
    EXPECT_TRUE(GamesCutShort{"b.pgn"}.summary().empty());
}

TEST(PgnFile, ReadPgnTagsLeavesTheEndingLine) {
    std::string path = tempPath("tagsonly.pgn");
    writeFile(path, "[Black \"b\"]\n[Round \"4\"]\n\n1. e4\n");
    FilePtr file = openFile(path);
    char line[PgnLineSize] = "[White \"a\"]\n";
    PgnHeader header{};
    readPgnTags(header, line, file.get());
    EXPECT_STREQ(header.white, "a");
    EXPECT_STREQ(header.black, "b");
    EXPECT_EQ(header.round, 4);
    EXPECT_STREQ(line, "\n");
    // A line that is not a tag line changes nothing.
    char other[PgnLineSize] = "1. d4\n";
    PgnHeader untouched{};
    readPgnTags(untouched, other, file.get());
    EXPECT_STREQ(other, "1. d4\n");
    EXPECT_STREQ(untouched.white, "");
}

// ------------------------------------------------------------------ real files

// The SAN tokens of a movetext, found independently of the reader: comments
// removed, move numbers and results dropped.
std::vector<std::string> sanTokens(const std::string& movetext) {
    std::string plain;
    int depth = 0;
    for (char c : movetext) {
        if (c == '{') depth++;
        if (depth == 0 && c != '}') plain += c;
        if (c == '}') depth--;
    }
    // The next game's tag line, appended by the reader, is not movetext.
    size_t tag = plain.find("\n[");
    if (tag != std::string::npos) plain.resize(tag);
    std::vector<std::string> tokens;
    std::istringstream in(plain);
    std::string token;
    while (in >> token) {
        size_t dots = token.find_last_of('.');
        if (dots != std::string::npos) token = token.substr(dots + 1);
        if (token.empty() || token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*") continue;
        tokens.push_back(token);
    }
    return tokens;
}

std::string stripCheckMarks(std::string san) {
    while (!san.empty() && (san.back() == '+' || san.back() == '#' || san.back() == ' ')) san.pop_back();
    return san;
}

// Plays the tokens by matching each with the SAN of a legal move; returns the
// final position, or fails the test at the first token that matches none.
Position playBySanMatching(Position pos, const std::vector<std::string>& tokens, const std::string& where) {
    for (size_t i = 0; i < tokens.size(); i++) {
        MoveList list;
        generateLegalMoves(pos, list);
        Move found = NullMove;
        for (int m = 0; m < list.count; m++) {
            char text[MoveTextSize];
            moveToText(text, list.moves[m], pos, San);
            if (stripCheckMarks(text) == stripCheckMarks(tokens[i])) found = list.moves[m];
        }
        EXPECT_NE(found, NullMove) << where << " token " << i << " " << tokens[i];
        if (found == NullMove) return pos;
        makeMove(pos, found);
        recomputeState(pos);
    }
    return pos;
}

bool sideNotToMoveIsInCheck(const Position& pos) {
    Color mover = ~pos.us();
    int king = pos.kingSquare[mover];
    Bitboard all = ~Bitboard(0);
    return pos.us() == White ? attackersByWhite(pos, king, all) != 0 : attackersByBlack(pos, king, all) != 0;
}

struct RealFileCase {
    const char* file;
    int games;
    bool chess960;
};

class PgnRealFiles : public testing::TestWithParam<RealFileCase> {};

TEST_P(PgnRealFiles, EveryGameReadsCompletely) {
    const RealFileCase& c = GetParam();
    std::string path = TestGames + c.file;
    FilePtr file = openFile(path);
    ASSERT_TRUE(file) << path;
    std::vector<char> movetext(PgnMovetextSize);
    PgnHeader header;
    int games = 0;
    for (int n = 1;; n++) {
        std::rewind(file.get());
        if (readPgnGame(movetext.data(), file.get(), header, n) < n) break;
        games++;
        std::string where = std::string(c.file) + " game " + std::to_string(n);
        EXPECT_EQ(header.chess960, c.chess960 ? 1 : 0) << where;
        ASSERT_STRNE(header.fen, "") << where;
        LocalGame game(header.fen);
        GuiModeScope gui;
        ASSERT_TRUE(game.play(movetext.data())) << where << ": " << gui.message();

        std::vector<std::string> tokens = sanTokens(movetext.data());
        int plies = game.record->plyCount - game.record->startPosition.ply;
        EXPECT_EQ(plies, int(tokens.size())) << where;
        EXPECT_EQ(plies, header.plyCount) << where;
        Position expected = playBySanMatching(game.record->startPosition, tokens, where);
        EXPECT_EQ(game.pos.hash, expected.hash) << where;
        EXPECT_FALSE(sideNotToMoveIsInCheck(game.pos)) << where;
        EXPECT_EQ(popCount(game.pos.pieces[King]), 2) << where;

        // A game won by mate ends in a mated position.
        if (!tokens.empty() && tokens.back().back() == '#') {
            MoveList list;
            generateLegalMoves(game.pos, list);
            EXPECT_EQ(list.count, 0) << where;
            EXPECT_NE(game.pos.checkers, 0u) << where;
            float value;
            GameResult code;
            ASSERT_TRUE(parseGameResult(header.result, &value, &code));
            EXPECT_EQ(code, game.pos.us() == White ? BlackWins : WhiteWins) << where;
        }
        // Every move carries the match program's comment.
        EXPECT_FALSE(game.record->comment[game.record->plyCount - 1].empty()) << where;
    }
    EXPECT_EQ(games, c.games);
}

INSTANTIATE_TEST_SUITE_P(MatchFiles, PgnRealFiles,
                         testing::Values(RealFileCase{"sf-eth.pgn", 120, false},
                                         RealFileCase{"sf-eth-frc.pgn", 60, true}),
                         [](const testing::TestParamInfo<RealFileCase>& info) {
                             return std::string(info.param.chess960 ? "Chess960" : "Standard");
                         });

// ------------------------------------------------------------------ writing

struct WriterScope {
    EngineSide savedSide = engineSide;
    uint8_t savedChess960 = chess960;
    ~WriterScope() {
        engineSide = savedSide;
        chess960 = savedChess960;
        gameResult = Running;
        initChessOnce();
        parseFen(currentPosition, StartFen, currentCastling);
    }
};

std::string writeCurrentGame(const std::string& name, int round) {
    std::string path = tempPath(name);
    std::remove(path.c_str());
    EXPECT_TRUE(appendGameToPgnFile(path.c_str(), round, pgnTagsInForce()));
    return readFile(path);
}

// Reads game n of the file and plays it from its FEN tag (or the standard start).
struct ReadBack {
    PgnHeader header{};
    std::unique_ptr<LocalGame> game;
    bool complete = false;
};
ReadBack readBack(const std::string& path, int n = 1) {
    ReadBack r;
    std::vector<char> movetext(PgnMovetextSize);
    FilePtr file = openFile(path);
    EXPECT_EQ(readPgnGame(movetext.data(), file.get(), r.header, n), n);
    r.game = std::make_unique<LocalGame>(r.header.fen[0] ? std::string(r.header.fen) : std::string(StartFen));
    r.complete = r.game->play(movetext.data());
    return r;
}

TEST(PgnWrite, StandardStartHasNoSetupTags) {
    WriterScope scope;
    startCurrentGame(StartFen, {"e4", "e5"});
    std::string text = writeCurrentGame("standard.pgn", 0);
    EXPECT_EQ(text.find("[FEN"), std::string::npos);
    EXPECT_EQ(text.find("[SetUp"), std::string::npos);
    EXPECT_EQ(text.find("[Variant"), std::string::npos);
    EXPECT_NE(text.find("[Round \"0\"]\n"), std::string::npos);
    EXPECT_EQ(text.rfind("[Event \"Velkin Chess Game\"]\n[Date \""), 0u);
    EXPECT_NE(text.find("[Current Ply \"2\"]\n"), std::string::npos);
    EXPECT_NE(text.find("[Result \"*\"]\n"), std::string::npos);
    // The padded long-algebraic texts, a space after each, a newline after Black's.
    EXPECT_NE(text.find("\n\n1. e2-e4   e7-e5   \n\n\n"), std::string::npos) << text;

    startCurrentGame(StartFen);
    text = writeCurrentGame("empty.pgn", -1);
    EXPECT_EQ(text.find("[Round"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 3), "\n\n\n");
}

TEST(PgnWrite, OtherStartWritesItsFen) {
    WriterScope scope;
    const std::string fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    startCurrentGame(fen, {"O-O", "O-O-O"});
    gameResult = Draw;
    std::string text = writeCurrentGame("fen.pgn", 3);
    EXPECT_NE(text.find("[FEN \"" + fen + "\"]\n[SetUp \"1\"]\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Result \"1/2-1/2\"]"), std::string::npos);
    ReadBack r = readBack(tempPath("fen.pgn"));
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.header.round, 3);
    EXPECT_EQ(r.game->moves(), currentGameMoves());
    EXPECT_EQ(r.game->pos.hash, currentPosition.hash);
}

TEST(PgnWrite, PlayerNamesFollowTheEngineSide) {
    WriterScope scope;
    startCurrentGame(StartFen);
    const std::string banner = engineName;
    const std::string player = textSetting("Name");
    struct Case {
        EngineSide side;
        std::string white, black;
    };
    for (const Case& c : {Case{EngineWhite, banner, player}, Case{EngineBlack, player, banner},
                          Case{EngineBoth, banner, banner}, Case{EngineNone, player, player}}) {
        engineSide = c.side;
        std::string text = writeCurrentGame("names.pgn", -1);
        EXPECT_NE(text.find("[White \"" + c.white + "\"]\n[Black \"" + c.black + "\"]\n"), std::string::npos)
            << c.side << text;
    }
}

// Names with quotes and backslashes are written escaped and read back whole.
TEST(PgnWrite, QuotesAndBackslashesInNamesReadBackTheSame) {
    WriterScope scope;
    startCurrentGame(StartFen, {"e4"});
    PgnGameTags tags;
    tags.white = "O\"Kelly \\ \"Jr\"";
    tags.black = "back\\slash\\";
    std::string path = tempPath("quotes.pgn");
    std::remove(path.c_str());
    ASSERT_TRUE(appendGameToPgnFile(path.c_str(), 1, tags));
    std::string text = readFile(path);
    EXPECT_NE(text.find("[White \"O\\\"Kelly \\\\ \\\"Jr\\\"\"]\n[Black \"back\\\\slash\\\\\"]\n"), std::string::npos)
        << text;
    ReadBack r = readBack(path);
    EXPECT_EQ(r.header.white, tags.white);
    EXPECT_EQ(r.header.black, tags.black);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.game->moves(), currentGameMoves());
}

// A name is written a byte a character when Latin-1 holds it, as the program
// always wrote it, and in UTF-8 when it does not, or when its Latin-1 bytes
// would read as UTF-8; a name held in the old one-byte way (a settings file
// of before) is written as before. Every one reads back as it was held.
TEST(PgnWrite, NamesInAnyScriptReadBackTheSame) {
    struct Case {
        const char* what;
        std::string name, written, readBack;
    };
    const std::string ivanLi = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xE6\x9D\x8E";  // Иван 李
    const Case cases[] = {
        {"Cyrillic and CJK", ivanLi, ivanLi, ivanLi},
        {"Latin-1", "M\xC3\xBCller, J\xC3\xB6rg", "M\xFCller, J\xF6rg", "M\xC3\xBCller, J\xC3\xB6rg"},
        {"Latin-1 whose bytes read as UTF-8", "\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9"},
        {"outside Latin-1 but in Windows-1252", "\xE2\x82\xAC" "5", "\xE2\x82\xAC" "5", "\xE2\x82\xAC" "5"},
        {"held in one byte a character", "M\xFCller", "M\xFCller", "M\xC3\xBCller"},
        {"ASCII", "Tester", "Tester", "Tester"},
    };
    WriterScope scope;
    startCurrentGame(StartFen, {"e4"});
    std::string path = tempPath("scripts.pgn");
    for (const Case& c : cases) {
        std::remove(path.c_str());
        PgnGameTags tags;
        tags.white = c.name;
        tags.black = "B " + c.name;
        ASSERT_TRUE(appendGameToPgnFile(path.c_str(), 1, tags)) << c.what;
        std::string text = readFile(path);
        EXPECT_NE(text.find("[White \"" + c.written + "\"]\n[Black \"B " + c.written + "\"]\n"), std::string::npos)
            << c.what << "\n" << text;
        ReadBack r = readBack(path);
        EXPECT_EQ(std::string(r.header.white), c.readBack) << c.what;
        EXPECT_EQ(std::string(r.header.black), "B " + c.readBack) << c.what;
    }
}

TEST(PgnWrite, UnopenableFileIsReported) {
    WriterScope scope;
    GuiModeScope gui;
    startCurrentGame(StartFen, {"d4"});
    EXPECT_FALSE(appendGameToPgnFile(tempPath("no/such/dir/x.pgn").c_str(), 1, pgnTagsInForce()));
    EXPECT_EQ(gui.message(), "Cannot Open File.");
}

#ifndef _WIN32
// The disk fills up in the middle of a game: the append fails and takes back
// what it wrote, and the next game follows the last whole one.
TEST(PgnWrite, FailedAppendLeavesNoPartialGame) {
    WriterScope scope;
    if (access("/dev/full", W_OK) == 0) {
        startCurrentGame(StartFen, {"e4"});
        EXPECT_FALSE(appendGameToPgnFile("/dev/full", 1, pgnTagsInForce()));
    }
    std::string path = tempPath("filled.pgn");
    std::remove(path.c_str());
    const std::vector<std::string> first = {"e4", "e5", "Nf3"}, last = {"d4", "d5"};
    startCurrentGame(StartFen, first);
    ASSERT_TRUE(appendGameToPgnFile(path.c_str(), 1, pgnTagsInForce()));
    const std::string before = readFile(path);

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit full = saved;
    full.rlim_cur = before.size() + 100;  // room for a part of the next game only
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    startCurrentGame(StartFen, {"c4", "e5", "Nc3", "Nf6", "g3", "d5", "cxd5", "Nxd5", "Bg2", "Nb6"});
    bool appended = appendGameToPgnFile(path.c_str(), 2, pgnTagsInForce());
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(appended);
    EXPECT_EQ(readFile(path), before);

    startCurrentGame(StartFen, last);
    ASSERT_TRUE(appendGameToPgnFile(path.c_str(), 3, pgnTagsInForce()));
    ReadBack second = readBack(path, 2);
    EXPECT_TRUE(second.complete);
    EXPECT_EQ(second.header.round, 3);
    EXPECT_EQ(second.game->moves(), currentGameMoves());
}
#endif

TEST(PgnWrite, AppendedGamesReadBackInOrder) {
    WriterScope scope;
    std::string path = tempPath("appended.pgn");
    std::remove(path.c_str());
    const std::vector<std::vector<std::string>> games = {
        {"e4", "d5", "exd5", "Qxd5", "Nc3", "Qa5"},
        {"d4", "Nf6", "c4", "e6", "Nc3", "Bb4", "Qc2"},
    };
    for (size_t g = 0; g < games.size(); g++) {
        startCurrentGame(StartFen, games[g]);
        ASSERT_TRUE(appendGameToPgnFile(path.c_str(), int(g) + 1, pgnTagsInForce()));
    }
    for (size_t g = 0; g < games.size(); g++) {
        startCurrentGame(StartFen, games[g]);
        ReadBack r = readBack(path, int(g) + 1);
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.header.round, int(g) + 1);
        EXPECT_EQ(r.game->moves(), currentGameMoves());
    }
}

// A game with castling both ways, en passant, promotions and checks: what the
// writer puts out, the reader plays back move for move.
TEST(PgnWrite, StandardGameRoundTrip) {
    WriterScope scope;
    startCurrentGame(StartFen, {"e4", "d5", "e5", "f5", "exf6", "Nc6", "fxg7", "Be6", "gxh8=N", "Qd7", "Nf3",
                                "O-O-O", "Bc4", "Kb8", "O-O", "Bg4", "d3", "Bxf3", "gxf3", "Qg4+", "fxg4"});
    std::string text = writeCurrentGame("roundtrip.pgn", 1);
    ReadBack r = readBack(tempPath("roundtrip.pgn"));
    EXPECT_TRUE(r.complete) << text;
    EXPECT_EQ(r.game->moves(), currentGameMoves());
    EXPECT_EQ(r.game->record->startPosition.hash, currentGame.startPosition.hash);
    EXPECT_EQ(r.game->pos.hash, currentPosition.hash);
}

// Games of the Chess960 match file, loaded into the current game, written and
// read back: same start position, same moves, same final position.
TEST(PgnWrite, Chess960GameRoundTrip) {
    WriterScope scope;
    std::string path = TestGames + "sf-eth-frc.pgn";
    std::vector<char> movetext(PgnMovetextSize);
    int castlingGames = 0;
    for (int n = 1; n <= 60; n += 7) {
        PgnHeader header;
        ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, n), n);
        chess960 = uint8_t(header.chess960);
        startCurrentGame(header.fen);
        ASSERT_TRUE(parseMovetext(currentGame, movetext.data(), currentPosition)) << n;
        std::string written = writeCurrentGame("frc.pgn", n);
        EXPECT_NE(written.find("[Variant \"fischerandom\"]"), std::string::npos);
        if (written.find("O-O") != std::string::npos) castlingGames++;

        ReadBack r = readBack(tempPath("frc.pgn"));
        EXPECT_TRUE(r.complete) << n;
        EXPECT_EQ(r.header.chess960, 1);
        EXPECT_EQ(r.game->record->startPosition.hash, currentGame.startPosition.hash) << n;
        EXPECT_EQ(r.game->moves(), currentGameMoves()) << n;
        EXPECT_EQ(r.game->pos.hash, currentPosition.hash) << n;

        // The clipboard text reads back the same way.
        std::vector<char> clip(100000);
        int length = gameToPgnText(clip.data(), int(clip.size()));
        EXPECT_EQ(length, int(std::strlen(clip.data())));
        writeFile(tempPath("clip.pgn"), "[Event \"clip\"]\n" + std::string(clip.data()));
        ReadBack c = readBack(tempPath("clip.pgn"));
        EXPECT_TRUE(c.complete) << n;
        EXPECT_EQ(c.game->moves(), currentGameMoves()) << n;
    }
    EXPECT_GT(castlingGames, 0);
}

TEST(PgnClipboard, StandardStartHasNoTagsAndNumbersFollowTheSide) {
    WriterScope scope;
    char buffer[512];
    startCurrentGame(StartFen, {"e4", "e5", "Nf3"});
    int length = gameToPgnText(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "1. e2-e4   e7-e5   \n2. Ng1-f3  ");
    EXPECT_EQ(length, int(std::strlen(buffer)));

    // Started with Black to move: slot 0 is numbered 1, slot 1 is numbered 2.
    const std::string fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    startCurrentGame(fen, {"c5", "Nf3", "d6"});
    gameToPgnText(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, ("[FEN \"" + fen + "\"]\n[SetUp \"1\"]\n\n1. c7-c5   2. Ng1-f3  \nd7-d6   ").c_str());
}

TEST(PgnClipboard, SmallBufferStaysTerminated) {
    WriterScope scope;
    startCurrentGame("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"Kf1", "Kd8", "Ke1", "Ke8"});
    for (int size : {1, 8, 40, 90, 120}) {
        std::vector<char> buffer(size + 8, 'z');
        int length = gameToPgnText(buffer.data(), size);
        EXPECT_LT(length, size);
        EXPECT_EQ(buffer[length], 0);
        for (int i = size; i < size + 8; i++) EXPECT_EQ(buffer[i], 'z') << size;
    }
}

// The copy of a game from a set-up position (FEN and SetUp tags, no result)
// saved as a file reads back; two copies in one text are two games, and a
// paste of them takes the first.
TEST(PgnClipboard, CopiesOfSetUpGamesReadBackAsGames) {
    WriterScope scope;
    struct Copy {
        std::string fen;
        std::vector<std::string> moves;
        std::string text;
    };
    Copy copies[] = {{"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", {"e4", "Kd7", "Kd2"}, {}},
                     {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", {"c5", "Nf3"}, {}}};
    std::string both;
    for (Copy& copy : copies) {
        startCurrentGame(copy.fen, copy.moves);
        std::vector<char> buffer(4096);
        gameToPgnText(buffer.data(), int(buffer.size()));
        copy.text = buffer.data();
        both += copy.text + "\n";
    }
    std::string path = tempPath("copies.pgn");
    writeFile(path, both);
    std::vector<char> movetext(PgnMovetextSize);
    PgnHeader header;
    for (int n = 1; n <= 2; n++) {
        const Copy& copy = copies[n - 1];
        ASSERT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, n), n) << both;
        EXPECT_STREQ(header.fen, copy.fen.c_str());
        LocalGame game(copy.fen);
        EXPECT_TRUE(game.play(movetext.data()));
        EXPECT_EQ(game.moves().size(), copy.moves.size()) << movetext.data();
    }
    EXPECT_EQ(readPgnGame(movetext.data(), openFile(path).get(), header, 3), 2);

    std::string pasted;
    ASSERT_TRUE(readFirstPgnGameOfText(both, header, pasted));
    EXPECT_STREQ(header.fen, copies[0].fen.c_str());
    LocalGame game(copies[0].fen);
    EXPECT_TRUE(game.play(pasted));
    EXPECT_EQ(game.moves().size(), copies[0].moves.size()) << pasted;
}

// A paste reads its text as Load PGN reads the first game of a file of it,
// whatever comes before the tags.
TEST(PgnClipboard, APasteReadsTheFirstGameOfAFileOfItsText) {
    const std::string texts[] = {
        "} [Event \"Base\"]\n[Site \"?\"]\n[White \"w\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n",
        "{a comment} ; a line comment\n%escape\n[Event \"x\"]\n\n1. d4 *\n",
        "1. e4 e5 1-0\n[Event \"x\"]\n\n1. d4 *\n",
        "  [Variant \"Antichess\"]\n\n1. e3 b5 *\n",
        ") ] 1. c4 *",
        "{only a comment}",
    };
    for (const std::string& text : texts) {
        std::string path = tempPath("paste.pgn");
        writeFile(path, text);
        std::vector<char> movetext(PgnMovetextSize);
        PgnHeader fromFile, pastedHeader;
        bool inFile = readPgnGame(movetext.data(), openFile(path).get(), fromFile, 1) == 1;
        std::string pasted;
        EXPECT_EQ(readFirstPgnGameOfText(text, pastedHeader, pasted), inFile) << text;
        EXPECT_EQ(pasted, inFile ? std::string(movetext.data()) : std::string()) << text;
        EXPECT_EQ(std::memcmp(&fromFile, &pastedHeader, sizeof fromFile), 0) << text;
    }
    PgnHeader header;
    std::string movetext;
    ASSERT_TRUE(readFirstPgnGameOfText(texts[0], header, movetext));
    LocalGame game;
    EXPECT_TRUE(game.play(movetext));
    EXPECT_EQ(game.moves().size(), 6u) << movetext;
}

// Black to move first, from a position read with or without clock fields: the
// written game reads back with every move.
TEST(PgnWrite, BlackToMoveStartRoundTrip) {
    WriterScope scope;
    for (const char* fen : {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
                                  "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"}) {
        startCurrentGame(fen, {"c5", "Nf3", "d6", "d4", "cxd4"});
        std::string text = writeCurrentGame("black.pgn", -1);
        ReadBack r = readBack(tempPath("black.pgn"));
        EXPECT_TRUE(r.complete) << text;
        EXPECT_EQ(r.game->moves(), currentGameMoves()) << text;
        EXPECT_EQ(r.game->pos.hash, currentPosition.hash) << text;
    }
}

}  // namespace
