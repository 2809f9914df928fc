// Learning after a lost game: the loser's book moves are removed from the end
// of the game back to where the book offers the loser another move, never
// further back than ply 60, and nothing happens after a draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/book_learning.h"
#include "book/book_test_support.h"
#include "chess/movegen.h"

namespace {

using namespace booktest;

using BookLearning = BookTest;

struct Line {
    std::string moves;
    bool inBookAfter;
};

TEST_F(BookLearning, LosersBookMovesGoUntilTheBookOffersAnother) {
    struct Case {
        const char* name;
        const char* game;
        GameResult result;
        std::vector<Line> book;
        bool stoppedAtAlternative;
    };
    const char* blackLoses = "e4 e5 Nf3 Nc6 Bc4 Nf6 Ng5 d5 exd5 Nxd5 Nxf7";
    const char* whiteLoses = "f3 e5 g4 Qh4#";
    const std::vector<Case> cases = {
        {"black loses, alternative after e4",
         blackLoses,
         WhiteWins,
         {{"e4", true}, {"e4 e5", false}, {"e4 e5 Nf3", true}, {"e4 e5 Nf3 Nc6", false},
          {"e4 e5 Nf3 Nc6 Bc4", true}, {"e4 e5 Nf3 Nc6 Bc4 Nf6", false}, {"e4 c5", true}},
         true},
        {"black loses, no alternative",
         blackLoses,
         WhiteWins,
         {{"e4", true}, {"e4 e5", false}, {"e4 e5 Nf3 Nc6", false}},
         false},
        {"white loses, alternative after e5",
         whiteLoses,
         BlackWins,
         {{"f3", true}, {"f3 e5", true}, {"f3 e5 g4", false}, {"f3 e5 Kf2", true}},
         true},
        {"white loses, no alternative",
         whiteLoses,
         BlackWins,
         {{"f3", false}, {"f3 e5", true}, {"f3 e5 g4", false}},
         false},
    };
    for (const Case& c : cases) {
        createOpeningBook();
        resetGame();
        for (const Line& line : c.book) addBookEntry(book(), bookKeyOf(after(line.moves)), 0, White, true);
        playGame(c.game);
        gameResult = c.result;
        EXPECT_EQ(learnBook(), c.stoppedAtAlternative) << c.name;
        for (const Line& line : c.book)
            EXPECT_EQ(findBookEntry(book(), bookKeyOf(after(line.moves))) != nullptr, line.inBookAfter)
                << c.name << ": " << line.moves;
        EXPECT_EQ(status(), "") << c.name;
    }
}

TEST_F(BookLearning, NothingChangesWithoutADecisiveResult) {
    for (GameResult result : {Draw, Running}) {
        createOpeningBook();
        resetGame();
        addBookEntry(book(), bookKeyOf(after("e4 e5")), 0, Black, true);
        playGame("e4 e5 Nf3");
        gameResult = result;
        EXPECT_FALSE(learnBook());
        EXPECT_EQ(book().positionCount, 1);
    }
}

TEST_F(BookLearning, TooShortGameLearnsNothing) {
    addBookEntry(book(), bookKeyOf(after("e4")), 0, White, true);
    playGame("e4");
    gameResult = BlackWins;
    EXPECT_FALSE(learnBook());
    EXPECT_EQ(book().positionCount, 1);
}

// A game of 100 plies from a fixed generator, recorded in currentGame.
void playLongGame(int plies) {
    JsfRandom random(7);
    for (int ply = 0; ply < plies; ply++) {
        MoveList list;
        generateLegalMoves(currentPosition, list);
        ASSERT_GT(list.count, 0) << "the game ended at ply " << ply;
        Move move = list.moves[random.next() % uint64_t(list.count)];
        Position before = currentPosition;
        makeMove(currentPosition, move);
        appendMoveToRecord(currentGame, move, before);
    }
}

TEST_F(BookLearning, LongGameIsLearnedFromPlySixtyBack) {
    playLongGame(100);
    ASSERT_EQ(currentPosition.ply, 100);
    Position at60, at62;
    replayRecordToPly(currentGame, at60, 60);
    replayRecordToPly(currentGame, at62, 62);
    // White won, so both were reached by Black's moves. Starting above ply 61
    // would remove the ply-62 entry; starting at 61 would stop there, since
    // the book still offers Black the move to ply 62.
    addBookEntry(book(), bookKeyOf(at60), 0, Black, true);
    addBookEntry(book(), bookKeyOf(at62), 0, Black, true);
    gameResult = WhiteWins;
    EXPECT_FALSE(learnBook());
    EXPECT_EQ(findBookEntry(book(), bookKeyOf(at60)), nullptr);
    EXPECT_NE(findBookEntry(book(), bookKeyOf(at62)), nullptr);
}

}  // namespace
