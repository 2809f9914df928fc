// Building book statistics from PGN: which plies are added, results per mover,
// games read one after another, the game limit, unplayable moves, Chess960
// starts and the sample match files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/book_build.h"
#include "book/book_test_support.h"
#include "chess/pgn.h"

namespace {

using namespace booktest;

// Directory of the sample PGN files under the test data root; the sample match test appends a file
// name to it.
const std::string TestGames = std::string(VELKIN_TESTDATA) + "/games/";

// Twenty-six plies, all legal from the start position, so a test can take any prefix of them or
// the whole line.
const std::vector<std::string> RuyLopez = {"e4",  "e5",  "Nf3", "Nc6", "Bb5", "a6",   "Ba4", "Nf6", "O-O",
                                           "Be7", "Re1", "b5",  "Bb3", "d6",  "c3",   "O-O", "h3",  "Nb8",
                                           "d4",  "Nbd7", "c4", "c6",  "cxb5", "axb5", "Nc3", "Bb7"};

// Numbers each White ply: an even index i gets the prefix "i/2+1. ", so a count of 3 gives "1. e4
// e5 2. Nf3 ". It stops at the count or at the end of the line, whichever comes first, and it ends
// with a space so that pgnGame can append the result marker directly.
std::string movetext(const std::vector<std::string>& moves, size_t count) {
    std::string text;
    for (size_t i = 0; i < count && i < moves.size(); i++) {
        if (i % 2 == 0) text += std::to_string(i / 2 + 1) + ". ";
        text += moves[i] + " ";
    }
    return text;
}

// One whole game: the tag section with the Result tag, any extra tags (each of which must end in
// its own newline), a blank line, the moves, the result again as the termination marker, and a
// blank line to separate it from the next game.
std::string pgnGame(const std::string& result, const std::string& moves, const std::string& extraTags = "") {
    return "[Event \"test\"]\n[Site \"?\"]\n[White \"a\"]\n[Black \"b\"]\n[Result \"" + result + "\"]\n" +
           extraTags + "\n" + moves + result + "\n\n";
}

// Writes the text to a scratch file and returns its path, so a test can hand it straight to
// buildBookFromPgn.
std::string writePgn(const std::string& name, const std::string& text) {
    std::string path = tempPath(name);
    writeBytes(path, text);
    return path;
}

// The position after each ply of the line, from the start position.
std::vector<Position> positionsAlong(const std::vector<std::string>& moves) {
    // Index 0 holds the position after the first ply, so index ply is the position the mover of
    // that ply produced.
    std::vector<Position> out;
    Position pos = positionFromFen(StartFen);
    for (const std::string& m : moves) {
        play(pos, m);
        out.push_back(pos);
    }
    return out;
}

// Saves bookBuildOptions before each test and restores them afterwards, so that a case which
// changes firstMove, maxMoves or maxGames does not leak into the next test.
class BookBuild : public BookTest {
protected:
    void SetUp() override {
        BookTest::SetUp();
        saved = bookBuildOptions;
    }
    void TearDown() override {
        bookBuildOptions = saved;
        BookTest::TearDown();
    }
    BookBuildOptions saved;
};

TEST_F(BookBuild, AddsThePliesFromTheFirstMoveUpToTheLastMove) {
    struct Case {
        int firstMove, maxMoves;
        size_t firstAdded, endAdded;  // plies [firstAdded, endAdded) are in the book
    };
    // maxMoves is a move number counted from the start of the game, not from firstMove. Take {3,
    // 10}: move 3 begins at ply index 4 (2 × (3 − 1)), and move 10 ends with Black's ply at index
    // 19, so the end is 20. In {2, 30} the line runs out first, at 26 plies.
    for (Case c : {Case{3, 10, 4, 20}, Case{1, 10, 0, 20}, Case{1, 2, 0, 4}, Case{2, 30, 2, RuyLopez.size()}}) {
        // Each case starts from an empty book, so the counts below come from this game alone.
        createOpeningBook();
        bookBuildOptions.firstMove = c.firstMove;
        bookBuildOptions.maxMoves = c.maxMoves;
        std::string path = writePgn("plies.pgn", pgnGame("1-0", movetext(RuyLopez, RuyLopez.size())));
        EXPECT_EQ(buildBookFromPgn(path), 1);
        std::vector<Position> along = positionsAlong(RuyLopez);
        for (size_t ply = 0; ply < along.size(); ply++) {
            bool added = ply >= c.firstAdded && ply < c.endAdded;
            const BookEntry* e = findBookEntry(book(), bookKeyOf(along[ply]));
            ASSERT_EQ(e != nullptr, added) << c.firstMove << "/" << c.maxMoves << " ply " << ply;
            if (!e) continue;
            EXPECT_EQ(e->value, StatisticsValue);
            // Even indexes are White's plies, because the line starts from the start position.
            bool whiteMoved = ply % 2 == 0;
            EXPECT_EQ(e->mover, whiteMoved ? White : Black);
            // The game is 1-0, so every White entry holds one win and every Black entry holds one
            // loss.
            EXPECT_EQ(e->wins, whiteMoved ? 1 : 0);
            EXPECT_EQ(e->losses, whiteMoved ? 0 : 1);
        }
        // Every position along this line is distinct, so the count is exactly the size of the
        // range, and no position outside it was added.
        EXPECT_EQ(book().positionCount, int(c.endAdded - c.firstAdded));
    }
}

// Each result is counted from the point of view of the side that moved into the position. An
// unknown result "*" is counted as a loss for both sides.
TEST_F(BookBuild, ResultsCountForTheMover) {
    struct Case {
        const char* result;
        int whiteWins, whiteDraws, whiteLosses, blackWins, blackDraws, blackLosses;
    };
    const std::vector<Case> cases = {
        {"1-0", 1, 0, 0, 0, 0, 1},
        {"0-1", 0, 0, 1, 1, 0, 0},
        {"1/2-1/2", 0, 1, 0, 0, 1, 0},
        {"*", 0, 0, 1, 0, 0, 1},  // unknown: lost by both sides
    };
    for (const Case& c : cases) {
        createOpeningBook();
        // Two plies only: the entry after e4 belongs to White and the entry after e4 e5 belongs to
        // Black.
        EXPECT_EQ(buildBookFromPgn(writePgn("results.pgn", pgnGame(c.result, movetext(RuyLopez, 2)))), 1);
        const BookEntry* white = findBookEntry(book(), bookKeyOf(after("e4")));
        const BookEntry* black = findBookEntry(book(), bookKeyOf(after("e4 e5")));
        ASSERT_TRUE(white && black) << c.result;
        EXPECT_EQ((std::vector<int>{white->wins, white->draws, white->losses}),
                  (std::vector<int>{c.whiteWins, c.whiteDraws, c.whiteLosses}))
            << c.result;
        EXPECT_EQ((std::vector<int>{black->wins, black->draws, black->losses}),
                  (std::vector<int>{c.blackWins, c.blackDraws, c.blackLosses}))
            << c.result;
    }
}

// A game without a Result tag, or with "*" there, has the result of its
// termination marker; a Result tag that gives one is kept.
TEST_F(BookBuild, GamesWithoutAResultTakeTheirMarkers) {
    struct Case {
        const char* what;
        std::string text;
        int whiteWins, whiteDraws, whiteLosses;
    };
    const std::string tags = "[Event \"e\"]\n[White \"a\"]\n[Black \"b\"]\n";
    // The case without a Result tag and without a marker counts like "*": a loss for White.
    const std::vector<Case> cases = {
        {"no Result tag, 1-0", tags + "\n1. e4 e5 1-0\n", 1, 0, 0},
        {"no Result tag, 0-1", tags + "\n1. e4 e5 0-1\n", 0, 0, 1},
        {"* in the Result tag, 1/2-1/2", tags + "[Result \"*\"]\n\n1. e4 e5 1/2-1/2\n", 0, 1, 0},
        {"a Result tag that gives one", tags + "[Result \"0-1\"]\n\n1. e4 e5 1-0\n", 0, 0, 1},
        {"no Result tag and no marker", tags + "\n1. e4 e5\n", 0, 0, 1},
    };
    for (const Case& c : cases) {
        createOpeningBook();
        // Two copies of the same game back to back. The second game's tags follow the first game's
        // moves directly, so a count of 2 shows that the boundary is found even without a Result
        // tag or marker; the expected counts are doubled to match.
        EXPECT_EQ(buildBookFromPgn(writePgn("markers.pgn", c.text + c.text)), 2) << c.what;
        const BookEntry* white = findBookEntry(book(), bookKeyOf(after("e4")));
        ASSERT_NE(white, nullptr) << c.what;
        EXPECT_EQ((std::vector<int>{white->wins, white->draws, white->losses}),
                  (std::vector<int>{2 * c.whiteWins, 2 * c.whiteDraws, 2 * c.whiteLosses}))
            << c.what;
    }
}

TEST_F(BookBuild, GamesAreReadOneAfterAnotherWithTheirOwnResults) {
    // e4 occurs in games 1, 2 and 4; e4 e5 in games 1 and 4; e4 e5 Nf3, e4 c5, d4 and d4 d5 once
    // each. That makes six distinct positions.
    std::string text = pgnGame("1-0", "1. e4 e5 2. Nf3 ") + pgnGame("0-1", "1. e4 c5 ") +
                       pgnGame("1/2-1/2", "1. d4 d5 ") + pgnGame("1-0", "1. e4 e5 ");
    EXPECT_EQ(buildBookFromPgn(writePgn("several.pgn", text)), 4);
    const BookEntry* e4 = findBookEntry(book(), bookKeyOf(after("e4")));
    ASSERT_NE(e4, nullptr);
    // Games 1 and 4 are White wins and game 2 is a White loss, so e4 holds two wins and one loss.
    // e5 is Black's move and Black lost games 1 and 4, so it holds two losses.
    EXPECT_EQ(e4->wins, 2);
    EXPECT_EQ(e4->losses, 1);
    const BookEntry* e5 = findBookEntry(book(), bookKeyOf(after("e4 e5")));
    ASSERT_NE(e5, nullptr);
    EXPECT_EQ(e5->losses, 2);
    const BookEntry* d5 = findBookEntry(book(), bookKeyOf(after("d4 d5")));
    ASSERT_NE(d5, nullptr);
    EXPECT_EQ(d5->draws, 1);
    EXPECT_EQ(book().positionCount, 6);
}

TEST_F(BookBuild, ResultTagOpeningAGameStaysWithThatGame) {
    // This game opens with its Result tag before Event. That tag must bind to this game and not
    // close the game before it.
    std::string second = "[Result \"0-1\"]\n[Event \"b\"]\n[White \"a\"]\n\n1. e4 e5 0-1\n\n";
    EXPECT_EQ(buildBookFromPgn(writePgn("result_first.pgn", pgnGame("1-0", "1. e4 ") + second)), 2);
    const BookEntry* e4 = findBookEntry(book(), bookKeyOf(after("e4")));
    ASSERT_NE(e4, nullptr);
    // e4 gets a win from game 1 and a loss from game 2. In game 2, e5 is Black's move in a 0-1
    // game, so it gets one win.
    EXPECT_EQ(e4->wins, 1);
    EXPECT_EQ(e4->losses, 1);
    EXPECT_EQ(findBookEntry(book(), bookKeyOf(after("e4 e5")))->wins, 1);
}

// Read one after another, every game keeps all its tag lines: one that starts
// with its FEN tag is played from there, and a game of one tag line is a game.
TEST_F(BookBuild, EveryGameIsReadWithAllItsTags) {
    // The position after 1. e4 e5 2. Nf3 Nc6, with White to make move 3.
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    struct Case {
        const char* what;
        std::string text;
        int games;
        std::vector<Position> added;
    };
    // In the first case a bare FEN tag line comes right after game 1 and opens game 2, so game 2
    // is played from that position and not from the start. In the second case each game has only
    // its Result tag.
    const std::vector<Case> cases = {
        {"a FEN tag first",
         pgnGame("1-0", "1. d4 ") + "[FEN \"" + fen + "\"]\n" + pgnGame("0-1", "3. Bb5 ") + pgnGame("1-0", "1. c4 "),
         3, {after("d4"), after("Bb5", fen), after("c4")}},
        {"one tag line each", "[Result \"1-0\"]\n\n1. e4 1-0\n\n[Result \"0-1\"]\n\n1. d4 0-1\n", 2,
         {after("e4"), after("d4")}},
    };
    for (const Case& c : cases) {
        createOpeningBook();
        EXPECT_EQ(buildBookFromPgn(writePgn("all_tags.pgn", c.text)), c.games) << c.what;
        EXPECT_EQ(book().positionCount, int(c.added.size())) << c.what;
        for (const Position& pos : c.added) EXPECT_NE(findBookEntry(book(), bookKeyOf(pos)), nullptr) << c.what;
    }
}

TEST_F(BookBuild, StopsOnceMoreGamesThanTheLimitWereProcessed) {
    std::string text;
    // Five games with different first moves, one position each, so the position count equals the
    // number of games processed.
    for (const char* first : {"a3", "b3", "c3", "d3", "e3"}) text += pgnGame("1-0", std::string("1. ") + first + " ");
    std::string path = writePgn("limit.pgn", text);
    struct Case {
        int maxGames;
        int processed;
    };
    // The build stops only once the count of processed games exceeds maxGames, so it processes
    // maxGames + 1 games, limited by the five in the file. A limit of −1 processes none.
    for (Case c : {Case{-1, 0}, Case{0, 1}, Case{2, 3}, Case{50000, 5}}) {
        createOpeningBook();
        bookBuildOptions.maxGames = c.maxGames;
        EXPECT_EQ(buildBookFromPgn(path), c.processed) << c.maxGames;
        EXPECT_EQ(book().positionCount, c.processed) << c.maxGames;
    }
}

// The game is named with its move, and the file's games cut short are counted.
TEST_F(BookBuild, UnplayableMoveEndsOnlyThatGame) {
    // Ke3 cannot be played from e1, so game 2 keeps e4 and e5 only. Game 3 repeats d4 d5, which
    // gives four positions in all.
    std::string text = pgnGame("1-0", "1. d4 d5 ") + pgnGame("1-0", "1. e4 e5 2. Ke3 Nc6 ") + pgnGame("0-1", "1. d4 d5 ");
    std::string path = writePgn("unplayable.pgn", text);
    std::vector<std::string> notes;
    EXPECT_EQ(buildBookFromPgn(path, &notes), 3);
    EXPECT_NE(findBookEntry(book(), bookKeyOf(after("e4 e5"))), nullptr);
    EXPECT_NE(findBookEntry(book(), bookKeyOf(after("d4 d5"))), nullptr);
    EXPECT_EQ(book().positionCount, 4);
    // One note per game cut short, naming the move number, the game index and the file, followed
    // by a summary line with the count.
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "Cannot play move 2. Ke3 of game 2 in " + path + "; the game is read up to it",
                         "1 game of " + path + " read up to a move that cannot be played"}));

    notes.clear();
    std::string many;
    // After 1. e4 the pawn still stands on e7, so 1... Ke7 cannot be played in any of the 22
    // games. Only the first 20 games get their own note, and the summary line reports all 22.
    for (int i = 0; i < 22; i++) many += pgnGame("1-0", "1. e4 Ke7 ");
    std::string manyPath = writePgn("many_unplayable.pgn", many);
    EXPECT_EQ(buildBookFromPgn(manyPath, &notes), 22);
    ASSERT_EQ(notes.size(), 21u);
    // A Black move is written with its move number and "...".
    EXPECT_EQ(notes[19], "Cannot play move 1... Ke7 of game 20 in " + manyPath + "; the game is read up to it");
    EXPECT_EQ(notes[20], "22 games of " + manyPath + " read up to a move that cannot be played (the first 20 are listed)");
}

TEST_F(BookBuild, UnreadableFileChangesNothing) {
    // An entry already in the book before the build; it must survive the failed read.
    addBookEntry(book(), 5, 1, White, true);
    // An unreadable file counts no games and adds nothing.
    EXPECT_EQ(buildBookFromPgn(tempPath("no_such_games.pgn")), 0);
    EXPECT_EQ(book().positionCount, 1);
}

TEST_F(BookBuild, GameWithAnUnreadableStartAddsNothing) {
    std::string text = pgnGame("1-0", "1. e4 e5 ", "[FEN \"not a position\"]\n") + pgnGame("1-0", "1. d4 ");
    std::string path = writePgn("badfen.pgn", text);
    std::vector<std::string> notes;
    // The game whose FEN tag does not read is still counted among the two returned games, but it
    // adds no position. It gets its own note and a summary line.
    EXPECT_EQ(buildBookFromPgn(path, &notes), 2);
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "The FEN tag of game 1 in " + path + " does not read; the game is passed over",
                         "1 game of " + path + " passed over for a FEN tag that does not read"}));
    EXPECT_EQ(book().positionCount, 1);
    EXPECT_NE(findBookEntry(book(), bookKeyOf(after("d4"))), nullptr);
}

TEST_F(BookBuild, GamesFromAFenStartThere) {
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    // The FEN position has White to move at move 3. After Bb5 a6 the last mover is Black, and the
    // result 0-1 gives Black one win.
    std::string text = pgnGame("0-1", "3. Bb5 a6 ", "[FEN \"" + fen + "\"]\n[SetUp \"1\"]\n");
    EXPECT_EQ(buildBookFromPgn(writePgn("fen.pgn", text)), 1);
    const BookEntry* e = findBookEntry(book(), bookKeyOf(after("Bb5 a6", fen)));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->wins, 1);
    EXPECT_EQ(e->mover, Black);
}

TEST_F(BookBuild, ChessNineSixtyFromTheTagOrFromNonStandardCastling) {
    struct Case {
        const char* fen;
        bool variantTag;
        bool chess960;
    };
    // With the standard layout, castling rights other than KQkq also count as Chess960: a missing
    // right, no rights at all ("-"), or file letters as in FAfa.
    const std::vector<Case> cases = {
        {StartFen, false, false},
        {StartFen, true, true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kkq - 0 1", false, true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", false, true},
        {"rbnqkrbn/pppppppp/8/8/8/8/PPPPPPPP/RBNQKRBN w FAfa - 0 1", false, true},
    };
    for (const Case& c : cases) {
        PgnHeader header{};
        header.chess960 = c.variantTag;
        CastlingInfo castling{};
        // positionFromFen fills castling; pgnGameIsChess960 reads only the header and the start
        // position.
        Position start = positionFromFen(c.fen, castling);
        EXPECT_EQ(pgnGameIsChess960(header, start), c.chess960) << c.fen;
    }
}

TEST_F(BookBuild, SampleMatchFilesBuildWithEveryGame) {
    struct Case {
        const char* file;
        int games;
    };
    // The two sample match files, with their expected game counts.
    for (Case c : {Case{"sf-eth.pgn", 120}, Case{"sf-eth-frc.pgn", 60}}) {
        createOpeningBook();
        // Clears the status first, so the greeting checked below comes from this build alone.
        clearStatus();
        int games = buildBookFromPgn(TestGames + c.file);
        EXPECT_EQ(games, c.games) << c.file;
        // The new game that ends the build greets over the last count it showed.
        EXPECT_EQ(status().rfind("The Game Begins...", 0), 0u) << c.file;
        // Every game adds its first 20 plies: nearly all distinct positions.
        EXPECT_GT(book().positionCount, c.games * 15) << c.file;
        EXPECT_LE(book().positionCount, c.games * 20) << c.file;
    }
}

}  // namespace
