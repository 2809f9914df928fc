// Book probing and the engine's move choice: generator order, the repetition
// filter over the keys of the game played, candidates by side, and the redraws
// of weak and neutral moves with a fixed generator state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "book/book_probe.h"
#include "book/book_test_support.h"
#include "chess/movegen.h"

namespace {

using namespace booktest;

using BookProbe = BookTest;

// Finds the generated legal move that reaches the same position as applying the text to a fresh
// copy of pos, by comparing hashes. The text is never recorded in currentGame. If no move matches,
// the test fails and NullMove is returned.
Move moveFromText(const Position& pos, const std::string& san) {
    MoveList list;
    generateLegalMoves(pos, list);
    for (int i = 0; i < list.count; i++) {
        Position next = pos;
        makeMove(next, list.moves[i]);
        Position viaText = pos;
        if (applyTextMove(san.c_str(), viaText, false, currentGame) && viaText.hash == next.hash) return list.moves[i];
    }
    ADD_FAILURE() << "no move " << san;
    return NullMove;
}

// Stores the positions after each move from pos with the given values.
void addBookMoves(OpeningBook& book, const Position& pos, const std::vector<std::pair<std::string, int16_t>>& moves) {
    // Each entry is stored under the key of the position the move leads to. Its mover is pos's
    // side to move, the side that makes the move. The move is replayed from pos's FEN, so pos's
    // game history plays no part in the key.
    for (const auto& [san, value] : moves) {
        Position next = after(san, fenOf(pos));
        ASSERT_TRUE(addBookEntry(book, bookKeyOf(next), value, uint8_t(pos.sideToMove), true));
    }
}

// Both buffers hold MaxMoves entries, and capacity caps how many probeBook may fill. When values
// is given, it receives the same n values in the same order as the moves.
std::vector<Move> probeAll(const Position& pos, std::vector<int16_t>* values = nullptr, int capacity = MaxMoves) {
    Move moves[MaxMoves];
    int16_t vals[MaxMoves];
    int n = probeBook(*openingBook, pos, moves, vals, capacity);
    if (values) values->assign(vals, vals + n);
    return std::vector<Move>(moves, moves + n);
}

// Nf3, e4 and d4 are stored, and "e4 e5" is two plies away, so it must not appear. The expected
// order is the generator's list filtered to the three stored moves. With capacity 2, the result is
// the first two of that order, not the two best values. From the position after a3, no stored key
// is one move away.
TEST_F(BookProbe, FindsBookMovesInGeneratorOrderUpToCapacity) {
    Position start = positionFromFen(StartFen);
    addBookMoves(book(), start, {{"Nf3", -1}, {"e4", 2}, {"d4", 0}});
    addBookEntry(book(), bookKeyOf(after("e4 e5")), 1, Black, true);  // not one move away
    MoveList list;
    generateLegalMoves(start, list);
    std::map<Move, int16_t> wanted = {{moveFromText(start, "Nf3"), -1}, {moveFromText(start, "e4"), 2},
                                      {moveFromText(start, "d4"), 0}};
    std::vector<Move> inOrder;
    for (int i = 0; i < list.count; i++)
        if (wanted.count(list.moves[i])) inOrder.push_back(list.moves[i]);

    std::vector<int16_t> values;
    EXPECT_EQ(probeAll(start, &values), inOrder);
    for (size_t i = 0; i < values.size(); i++) EXPECT_EQ(values[i], wanted[inOrder[i]]);
    EXPECT_EQ(probeAll(start, nullptr, 2), std::vector<Move>(inOrder.begin(), inOrder.begin() + 2));
    EXPECT_TRUE(probeAll(after("a3")).empty());
}

TEST_F(BookProbe, MovesBackIntoAPositionOfTheGameAreNotOffered) {
    playGame("Nf3 Nf6 Ng1");
    // After Nf3 Nf6 Ng1, Ng8 brings back the starting position, which is already among the game's
    // keys. Only Nc6 is expected.
    addBookMoves(book(), currentPosition, {{"Ng8", 0}, {"Nc6", 0}});  // Ng8 returns to the start
    EXPECT_EQ(probeAll(currentPosition), std::vector<Move>{moveFromText(currentPosition, "Nc6")});
}

// Each case needs a fresh book and game. SetUp runs once per test, and resetGame zeroes
// keyHistory, so a key planted in an earlier case cannot leak into the next one.
TEST_F(BookProbe, RepetitionFilterReadsOnlyPlayedKeysWithinTheHalfMoveClock) {
    // Game: 1. e4 e5 2. Nf3 (three plies). The probed move leads to a position
    // whose key is planted in one slot of the key history.
    struct Case {
        const char* probedFrom;  // moves after the game's end, not played
        const char* bookMove;
        int plantedSlot;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"", "Nc6", 2, false},        // within the clock, same side to move
        {"", "Nc6", 1, true},         // other side to move
        {"", "Nc6", 0, true},         // behind the last pawn move
        {"Nc6 Bc4", "Nf6", 2, false},
        {"Nc6 Bc4", "Nf6", 4, true},  // slot 4 was never played: a stale key
    };
    for (const Case& c : cases) {
        createOpeningBook();
        resetGame();
        playGame("e4 e5 Nf3");
        Position probed = currentPosition;
        // These extra moves are played on a copy only. They do not reach currentGame, so the game
        // still has three plies whatever probedFrom holds.
        play(probed, c.probedFrom);
        Position reached = after(c.bookMove, fenOf(probed));
        addBookEntry(book(), bookKeyOf(reached), 0, uint8_t(probed.sideToMove), true);
        // The key of the book move's target is written straight into one slot. Which slots the
        // filter reads therefore decides whether the move is offered.
        currentGame.keyHistory[c.plantedSlot] = bookKeyOf(reached);
        EXPECT_EQ(probeAll(probed).size(), c.offered ? 1u : 0u) << c.probedFrom << " " << c.plantedSlot;
    }
}

// The choice as the rules describe it, on a copy of the generator.
size_t modelChoice(JsfRandom random, int stirSteps, const std::vector<int16_t>& values) {
    // The generator arrives by value, so the caller's copy is untouched. The same state is then
    // handed to chooseBookMoveFrom.
    for (int i = 0; i < stirSteps; i++) random.next();
    // Each draw takes the low 32 bits modulo the candidate count. For example, with two candidates
    // an even output picks index 0.
    auto draw = [&] { return size_t(uint32_t(random.next()) % uint32_t(values.size())); };
    size_t chosen = draw();
    // A value of 0, 1 or -1 earns one redraw. A zero value earns a second redraw below, so a
    // neutral move is kept only when three draws in a row land on it.
    if (std::abs(values[chosen]) < 2) chosen = draw();
    if (values[chosen] == 0) chosen = draw();
    return chosen;
}

// Negative values are dropped before the draws. The model therefore runs on the remaining
// candidates in probe order. In the third case Nf3 at 101 is still a candidate for White.
TEST_F(BookProbe, ChoiceRedrawsWeakAndNeutralMovesFromAFixedGeneratorState) {
    Position start = positionFromFen(StartFen);
    struct Case {
        std::vector<std::pair<std::string, int16_t>> book;
        size_t candidates;
    };
    const std::vector<Case> cases = {
        {{{"e4", 0}, {"d4", 2}}, 2},
        {{{"e4", 1}, {"d4", 0}, {"c4", 5}, {"b3", -1}}, 3},
        {{{"e4", -3}, {"d4", 1}, {"Nf3", 101}}, 2},
    };
    for (const Case& c : cases) {
        createOpeningBook();
        addBookMoves(book(), start, c.book);
        std::vector<int16_t> values;
        std::vector<Move> moves = probeAll(start, &values);
        std::vector<Move> candidateMoves;
        std::vector<int16_t> candidateValues;
        for (size_t i = 0; i < moves.size(); i++) {
            if (values[i] < 0) continue;
            candidateMoves.push_back(moves[i]);
            candidateValues.push_back(values[i]);
        }
        ASSERT_EQ(candidateMoves.size(), c.candidates);

        // The expected index is computed before each call, from the generator's state at that
        // moment. Whatever the call does to the generator, the next round models from the state
        // the call will see.
        JsfRandom random(BookRandomWarmUpRounds);
        for (int round = 0; round < 300; round++) {
            // Cycles the number of discarded outputs through 0 to 4. This checks that stirring
            // happens before the first draw.
            int stir = round % 5;
            size_t expected = modelChoice(random, stir, candidateValues);
            // A marker value, so the check below proves the call overwrote the move.
            Move move = 0x1234;
            BookMoveLine line;
            int count = -1;
            Move returned = chooseBookMoveFrom(book(), random, stir, move, start, line, &count);
            ASSERT_EQ(returned, candidateMoves[expected]) << round;
            EXPECT_EQ(move, returned);
            EXPECT_EQ(line.bestMove, returned);
            int value = candidateValues[expected];
            // A non-negative value is reported one higher, so 0 becomes 1 and 2 becomes 3. A
            // negative value is reported unchanged.
            EXPECT_EQ(line.score, value >= 0 ? value + 1 : value);
            // The count is the number of candidates after negatives are dropped, not the number of
            // book moves. In the second case that is 3 of 4.
            EXPECT_EQ(count, int(c.candidates));
        }
    }
}

// With e4 at 0 and d4 at 2, e4 survives only if all three draws hit it: (1/2)^3 = 1/8. Over 8000
// rounds that is about 1000, and the bounds allow ±200.
TEST_F(BookProbe, NeutralMoveWinsOnlyWhenEveryDrawHitsIt) {
    Position start = positionFromFen(StartFen);
    addBookMoves(book(), start, {{"e4", 0}, {"d4", 2}});
    Move neutral = moveFromText(start, "e4");
    JsfRandom random(BookRandomWarmUpRounds);
    int neutralChosen = 0;
    const int rounds = 8000;
    for (int i = 0; i < rounds; i++) {
        Move move;
        BookMoveLine line;
        if (chooseBookMoveFrom(book(), random, 0, move, start, line, nullptr) == neutral) neutralChosen++;
    }
    // Three draws must all hit it: one time in eight.
    EXPECT_GT(neutralChosen, rounds / 8 - rounds / 40);
    EXPECT_LT(neutralChosen, rounds / 8 + rounds / 40);
}

// For White, values of 0 and above are candidates, and 101 counts for White. For Black, only
// values of 0 and below are candidates, and 101 is excluded. When nothing qualifies, the outputs
// are expected to stay NullMove and the sentinels 77 and -7 are checked for being left alone.
TEST_F(BookProbe, CandidatesAreTheMovesThatDoNotFavourTheOpponent) {
    struct Case {
        std::string fen;
        std::vector<std::pair<std::string, int16_t>> book;
        std::vector<std::string> allowed;
    };
    const std::string blackToMove = fenOf(after("e4"));
    const std::vector<Case> cases = {
        {StartFen, {{"e4", 101}, {"d4", -1}}, {"e4"}},  // statistics: good for White, scored 102
        {blackToMove, {{"e5", 101}, {"c5", 1}}, {}},     // never for Black
        {blackToMove, {{"e5", -2}, {"c5", 0}, {"d5", 3}}, {"e5", "c5"}},
        {StartFen, {{"e4", -2}, {"d4", -1}}, {}},
    };
    for (const Case& c : cases) {
        createOpeningBook();
        Position pos = positionFromFen(c.fen);
        addBookMoves(book(), pos, c.book);
        std::map<Move, int16_t> allowed;
        std::map<std::string, int16_t> valueOf(c.book.begin(), c.book.end());
        for (const std::string& san : c.allowed) allowed[moveFromText(pos, san)] = valueOf[san];
        JsfRandom random(BookRandomWarmUpRounds);
        // The loop index doubles as the stir count, so different generator positions are tried.
        for (int i = 0; i < 50; i++) {
            Move move = 0x1234;
            BookMoveLine line;
            line.score = 77;
            int count = -7;
            Move chosen = chooseBookMoveFrom(book(), random, i, move, pos, line, &count);
            // With no candidate, move becomes NullMove. The count and the line's score must keep
            // the sentinels set above.
            if (allowed.empty()) {
                EXPECT_EQ(chosen, NullMove) << c.fen;
                EXPECT_EQ(move, NullMove);
                EXPECT_EQ(count, -7);
                EXPECT_EQ(line.score, 77);
                continue;
            }
            ASSERT_TRUE(allowed.count(chosen)) << c.fen;
            int value = allowed[chosen];
            EXPECT_EQ(line.score, value >= 0 ? value + 1 : value);
            EXPECT_EQ(count, int(allowed.size()));
        }
    }
}

TEST_F(BookProbe, BookGeneratorStartsFromTheCommonSeedWarmedThirtyTwoRounds) {
    // The global generator is saved and restored, so later tests see the state they would have
    // seen without this one.
    JsfRandom saved = bookRandom;
    bookRandom = JsfRandom();
    warmUpBookRandom();
    // Warming the default state must equal seeding with 32, compared on the first output of each.
    JsfRandom expected(32);
    EXPECT_EQ(bookRandom.next(), expected.next());
    bookRandom = saved;
}

TEST_F(BookProbe, EngineChoiceComesFromTheGlobalBook) {
    Position start = positionFromFen(StartFen);
    addBookMoves(book(), start, {{"e4", 2}});
    Move move = NullMove;
    BookMoveLine line;
    int count = 0;
    // Uses the global book and generator. A single e4 at value 2 gives a count of 1 and a score of
    // 3.
    EXPECT_EQ(chooseBookMove(move, start, line, &count), moveFromText(start, "e4"));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(line.score, 3);
    // After d4 it is Black's turn, and no stored key is one Black move away.
    EXPECT_EQ(chooseBookMove(move, after("d4"), line, nullptr), NullMove);
}

}  // namespace
