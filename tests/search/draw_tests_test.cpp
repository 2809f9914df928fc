/*
 * Checks isDrawInSearch on positions built from FEN, covering too little material, the fifty-move
 * rule and repetitions, and checks repetitionCount over a history of hashes indexed by ply.
 * drawn() passes the given RepetitionTable, or a freshly cleared one, so the material and
 * fifty-move cases see no repetitions.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "search/draw_tests.h"
#include "search_test_helpers.h"

using namespace searchtest;

namespace {

bool drawn(const char* fen, const RepetitionTable* reps = nullptr) {
    RepetitionTable empty;
    clearRepetitions(empty);
    return isDrawInSearch(reps ? *reps : empty, positionFromFen(fen));
}

TEST(DrawInSearch, TooLittleMaterial) {
    struct {
        const char* name;
        const char* fen;
        bool draw;
    } cases[] = {
        {"bishop against knight", "4k3/8/8/8/8/2n5/8/4KB2 w - - 0 1", true},
        {"bishop against knight, in check", "4k3/8/8/1B6/8/2n5/8/4K3 b - - 0 1", false},
        {"bare kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"a rook is enough", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},
        {"two knights count as enough", "4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", false},
        {"a pawn is enough", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
    };
    for (auto& c : cases) EXPECT_EQ(drawn(c.fen), c.draw) << c.name;
}

// The clock counts half moves: 100 draws, 99 does not, and 120 still draws. At 100 with Black
// checkmated, the mate is reported instead of the draw.
TEST(DrawInSearch, FiftyMoveRuleYieldsToMate) {
    EXPECT_TRUE(drawn("6k1/5ppp/8/8/8/8/8/R5K1 b - - 100 80"));
    EXPECT_FALSE(drawn("6k1/5ppp/8/8/8/8/8/R5K1 b - - 99 80"));
    EXPECT_FALSE(drawn("R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 80"));  // checkmated
    EXPECT_TRUE(drawn("6k1/5ppp/8/8/8/8/8/R5K1 b - - 120 80"));
}

// The table keeps a count per hash: one entry for this position is not yet a draw, and a count of
// two is.
TEST(DrawInSearch, RepetitionsCountOnceTheyReachTwo) {
    const char* fen = "6k1/5ppp/8/8/8/8/8/R5K1 b - - 10 40";
    Position pos = positionFromFen(fen);
    RepetitionTable reps;
    clearRepetitions(reps);
    addRepetition(reps, pos.hash);  // seen once before in the game
    EXPECT_FALSE(drawn(fen, &reps));
    addRepetition(reps, pos.hash);  // twice
    EXPECT_TRUE(drawn(fen, &reps));
    // A search-path position carries 2 at once.
    RepetitionTable path;
    clearRepetitions(path);
    addRepetition(path, pos.hash, 2);
    EXPECT_TRUE(drawn(fen, &path));
    // Fewer than four reversible plies cannot hold a repetition.
    EXPECT_FALSE(drawn("6k1/5ppp/8/8/8/8/8/R5K1 b - - 3 40", &path));
}

// ply indexes history. With ply 10 and halfMoveClock 8, only plies 2 to 9 are looked at, and only
// those an even number of plies back have this side to move.
TEST(RepetitionCount, CountsEarlierOccurrencesWithTheSameSideToMove) {
    Position pos = positionFromFen("6k1/5ppp/8/8/8/8/8/R5K1 b - - 0 1");
    uint64_t history[20] = {};
    pos.ply = 10;
    pos.halfMoveClock = 8;  // plies 2 to 9 are reversible
    for (int k : {0, 2, 6, 7}) history[k] = pos.hash;
    EXPECT_EQ(repetitionCount(pos, history, 20), 2);  // 6 and 2; 7 has the other side to move, 0 is too old
    // A history of length 5 holds plies 0 to 4, so only the match at ply 2 counts.
    EXPECT_EQ(repetitionCount(pos, history, 5), 1);   // only what the history holds
    pos.halfMoveClock = 1;
    EXPECT_EQ(repetitionCount(pos, history, 20), 0);
    pos.halfMoveClock = 30;  // longer than the game: from ply 0 on
    // Counting from ply 0, the matches at 6, 2 and 0 give 3.
    EXPECT_EQ(repetitionCount(pos, history, 20), 3);
    pos.ply = 1;
    // At ply 1 no earlier ply has the same side to move, so the count is 0.
    EXPECT_EQ(repetitionCount(pos, history, 20), 0);
}

}  // namespace
