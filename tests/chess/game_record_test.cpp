// Game record: the ply limit, cutting the record at an earlier ply, the clock
// and key bookkeeping of the current game, and replaying the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "chess/game_record.h"
#include "chess/move_text.h"
#include "chess/movegen.h"
#include "chess/test_setup.h"
#include "common/run_mode.h"
#include "platform/platform.h"

namespace {

// Ply and clocks are left out, so the same game state reached along different move counts still
// compares equal.
bool sameGameState(const Position& a, const Position& b) {
    return std::memcmp(a.board, b.board, sizeof a.board) == 0 && a.sideToMove == b.sideToMove &&
           a.castlingRights == b.castlingRights && a.enPassant == b.enPassant && a.hash == b.hash;
}

Move e2e4() { return parseCoordinateMove("e2e4"); }

// The record uses pos.ply as the slot for the move, so setting it picks a slot without playing the
// earlier moves.
Position startAtPly(int ply) {
    Position pos = positionFromFen(StartFen);
    pos.ply = uint16_t(ply);
    return pos;
}

// Keeps the globals that the record writes and puts them back afterwards.
class GameRecordGlobals : public ::testing::Test {
protected:
    // Saves guiClock, gameResult and runMode, which appending to currentGame can change, and gives
    // currentGame an empty record from the start.
    void SetUp() override {
        initChessOnce();
        savedClock = guiClock;
        savedResult = gameResult;
        savedMode = runMode;
        currentGame.startPosition = positionFromFen(StartFen);
        currentGame.plyCount = 0;
    }
    // Puts the saved globals back and empties currentGame, so the next test finds no plies.
    void TearDown() override {
        guiClock = savedClock;
        gameResult = savedResult;
        runMode = savedMode;
        currentGame.plyCount = 0;
    }
    // Sets status text and state together under statusMutex, so a later check can tell whether a
    // call changed them.
    void setStatus(const char* text, uint32_t state) {
        std::lock_guard<std::mutex> lock(statusMutex);
        statusText = text;
        statusState = state;
    }

    GuiClock savedClock{};
    GameResult savedResult = Running;
    RunMode savedMode = Gui;
};

TEST_F(GameRecordGlobals, StoresAtMost996Plies) {
    auto record = std::make_unique<GameRecord>();
    record->plyCount = 995;
    appendMoveToRecord(*record, e2e4(), startAtPly(995));
    EXPECT_EQ(record->plyCount, 996);
    // Slot 995 is the last usable one; move texts are padded to seven characters, as in "e2-e4  ".
    EXPECT_STREQ(record->moveText[995], "e2-e4  ");

    runMode = Gui;
    setStatus("", StatusShown);
    // At ply 996 the move is refused, the slot stays empty, and Gui mode raises a status message.
    appendMoveToRecord(*record, e2e4(), startAtPly(996));
    EXPECT_EQ(record->plyCount, 996);
    EXPECT_EQ(record->moveText[996][0], 0);
    {
        std::lock_guard<std::mutex> lock(statusMutex);
        EXPECT_EQ(statusText, "Hit Maximum Move Number");
        EXPECT_EQ(statusState, uint32_t(StatusNewMessage));
    }

    // The protocol modes stay silent.
    for (RunMode mode : {WinBoard, Uci}) {
        runMode = mode;
        setStatus("unchanged", StatusShown);
        appendMoveToRecord(*record, e2e4(), startAtPly(996));
        EXPECT_EQ(record->plyCount, 996);
        std::lock_guard<std::mutex> lock(statusMutex);
        EXPECT_EQ(statusText, "unchanged");
        EXPECT_EQ(statusState, uint32_t(StatusShown));
    }

    // After taking moves back from a full record, a new move is stored and cuts it.
    appendMoveToRecord(*record, e2e4(), startAtPly(10));
    // The count becomes the move's ply plus one, which drops slots 11 to 995.
    EXPECT_EQ(record->plyCount, 11);
    EXPECT_STREQ(record->moveText[10], "e2-e4  ");
}

TEST_F(GameRecordGlobals, PliesBeyondTheSlotsAreNeverWritten) {
    runMode = Uci;
    // At each ply from 996 on, including 2000 and 65535 whose index modulo 2000 lands inside the
    // array, plyCount and the planted key must stay as they are.
    for (int ply : {996, 999, 1000, 1999, 2000, 65535}) {
        currentGame.plyCount = 0;
        currentGame.keyHistory[ply % 2000] = 42;
        appendMoveToRecord(currentGame, e2e4(), startAtPly(ply));
        EXPECT_EQ(currentGame.plyCount, 0) << ply;
        EXPECT_EQ(currentGame.keyHistory[ply % 2000], 42u) << ply;
    }
}

// A move made after going back in the game cuts the record there; the game
// goes on from it, so its mover's running time is charged as at the record's
// end. A game that was over had no running move: nothing is charged.
TEST_F(GameRecordGlobals, EarlierPlyCutsTheRecordAndChargesOnlyARunningGame) {
    // Draw and Running differ only in the clock charge. Both end with the result back at Running
    // and the key of the position before the move stored in slot 10.
    for (GameResult result : {Draw, Running}) {
        SCOPED_TRACE(result);
        currentGame.plyCount = 30;
        guiClock.elapsedMs[0] = 1000;
        guiClock.elapsedMs[1] = 2000;
        int64_t before = platform::monotonicMs();
        // startTick is set 5 s in the past, so a charged White clock reads at least 1000 + 5000 =
        // 6000 ms; the 60000 bound leaves room for a slow run.
        guiClock.startTick = before - 5000;
        gameResult = result;
        Position pos = startAtPly(10);
        appendMoveToRecord(currentGame, e2e4(), pos);
        EXPECT_EQ(currentGame.plyCount, 11);
        EXPECT_STREQ(currentGame.moveText[10], "e2-e4  ");
        if (result == Running) {
            EXPECT_GE(guiClock.elapsedMs[0], 6000) << "White moved after 5 s";
            EXPECT_LT(guiClock.elapsedMs[0], 60000);
        } else {
            EXPECT_EQ(guiClock.elapsedMs[0], 1000);
        }
        EXPECT_EQ(guiClock.elapsedMs[1], 2000);
        // The clock restarts for the next mover, so startTick is no earlier than the time read
        // before the call.
        EXPECT_GE(guiClock.startTick, before);
        EXPECT_EQ(currentGame.keyHistory[10], pos.hash);
        EXPECT_EQ(gameResult, Running);
    }
}

TEST_F(GameRecordGlobals, MoveAtTheEndChargesTheMoversClock) {
    guiClock.elapsedMs[0] = guiClock.elapsedMs[1] = 0;
    currentGame.plyCount = 11;
    guiClock.startTick = platform::monotonicMs() - 5000;
    Position pos = startAtPly(11);
    // With Black to move, the 5 s go to elapsedMs[1] and White's counter stays 0.
    pos.sideToMove = Black;  // the text is not what this test is about
    appendMoveToRecord(currentGame, e2e4(), pos);
    EXPECT_GE(guiClock.elapsedMs[1], 5000);
    EXPECT_EQ(guiClock.elapsedMs[0], 0);
    EXPECT_EQ(currentGame.plyCount, 12);

    // A counter near its limit stays at the limit instead of wrapping.
    guiClock.elapsedMs[0] = INT32_MAX - 10;
    // INT32_MAX - 10 plus about 100000 ms would pass the int32 limit, so the sum is held at
    // INT32_MAX.
    guiClock.startTick = platform::monotonicMs() - 100000;
    appendMoveToRecord(currentGame, e2e4(), startAtPly(12));
    EXPECT_EQ(guiClock.elapsedMs[0], INT32_MAX);
}

TEST_F(GameRecordGlobals, LocalRecordLeavesClockKeysAndResultAlone) {
    // A record other than currentGame gets only its text and count: its key stays 0, and the
    // clock, start tick and result are not touched.
    auto record = std::make_unique<GameRecord>();
    guiClock.elapsedMs[0] = 7;
    guiClock.startTick = 1234;
    gameResult = WhiteWins;
    appendMoveToRecord(*record, e2e4(), startAtPly(0));
    EXPECT_EQ(record->plyCount, 1);
    EXPECT_STREQ(record->moveText[0], "e2-e4  ");
    EXPECT_EQ(record->keyHistory[0], 0u);
    EXPECT_EQ(guiClock.elapsedMs[0], 7);
    EXPECT_EQ(guiClock.startTick, 1234);
    EXPECT_EQ(gameResult, WhiteWins);
}

// A random game recorded move by move, with the position after every ply.
struct RecordedGame {
    std::unique_ptr<GameRecord> record = std::make_unique<GameRecord>();
    std::vector<Position> positions;
};

// Plays up to plies random legal moves from a fixed seed, so every run repeats the same game, and
// stops early when no legal move is left. Each move goes through applyMoveFromSquares by its
// squares; a pawn landing on row 0 or 7 passes its promotion piece, and any other move passes
// NoPromotionGiven.
RecordedGame recordRandomGame(const char* fen, int plies, uint32_t seed) {
    RecordedGame game;
    std::mt19937 random(seed);
    Position pos = positionFromFen(fen);
    game.record->startPosition = pos;
    game.positions.push_back(pos);
    for (int p = 0; p < plies; p++) {
        MoveList legal;
        generateLegalMoves(pos, legal, AllPromotions);
        if (legal.count == 0) break;
        Move move = legal.moves[random() % uint32_t(legal.count)];
        bool promotes = pieceTypeOf(pos.board[moveFrom(move)]) == Pawn && (rowOf(moveTo(move)) % 7 == 0);
        EXPECT_TRUE(applyMoveFromSquares(pos, fileOf(moveFrom(move)), rowOf(moveFrom(move)), fileOf(moveTo(move)),
                                         rowOf(moveTo(move)), AnyPieceType, game.record.get(),
                                         promotes ? promotionPieceType[movePromotion(move)] : NoPromotionGiven));
        game.positions.push_back(pos);
    }
    return game;
}

TEST(GameRecordReplay, ReachesEveryPlyAndRefreshesTheKeys) {
    // The second start allows castling on both sides and the third has pawns one step from
    // promotion, so castles and promotions can appear in the random games.
    const char* fens[] = {StartFen, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"};
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        RecordedGame game = recordRandomGame(fen, 200, 5);
        GameRecord& record = *game.record;
        int plies = int(game.positions.size()) - 1;
        ASSERT_EQ(record.plyCount, plies);
        // Filling keyHistory with 0xAB shows which slots a replay writes.
        std::memset(record.keyHistory, 0xAB, sizeof record.keyHistory);

        Position out;
        // Any n at or below 0 gives the start position and writes no key.
        for (int n : {-3, 0}) {
            replayRecordToPly(record, out, n);
            EXPECT_TRUE(sameGameState(out, game.positions[0]));
            EXPECT_EQ(out.ply, game.positions[0].ply);
        }
        EXPECT_EQ(record.keyHistory[0], 0xABABABABABABABABull);

        replayRecordToPly(record, out, plies);
        EXPECT_TRUE(sameGameState(out, game.positions[size_t(plies)])) << fenOf(out);
        EXPECT_EQ(out.ply, game.positions[size_t(plies)].ply);
        // A full replay writes the key of every position, from slot 0 to slot plies.
        for (int p = 0; p <= plies; p++) EXPECT_EQ(record.keyHistory[p], game.positions[size_t(p)].hash) << p;

        for (int n : {1, 2, plies / 2, plies - 1, plies + 1, 5000}) {
            // n is clamped into 0..plies, so plies + 1 and 5000 both give the final position.
            size_t expected = size_t(std::min(std::max(n, 0), plies));
            replayRecordToPly(record, out, n);
            EXPECT_TRUE(sameGameState(out, game.positions[expected])) << "n " << n;
        }

        // A move made from an earlier ply cuts the record there.
        replayRecordToPly(record, out, plies / 2);
        MoveList legal;
        generateLegalMoves(out, legal);
        ASSERT_GT(legal.count, 0);
        Position before = out;
        makeMove(out, legal.moves[0]);
        appendMoveToRecord(record, legal.moves[0], before);
        EXPECT_EQ(record.plyCount, plies / 2 + 1);
        Position replayed;
        replayRecordToPly(record, replayed, 5000);
        EXPECT_TRUE(sameGameState(replayed, out));
    }
}

// A "Null" slot only hands the move to the other side: after e4 and Null it is White to move on
// the same board, and d2-d4 in the next slot is White's move.
TEST(GameRecordReplay, NullSlotPassesTheTurnOnly) {
    auto record = std::make_unique<GameRecord>();
    record->startPosition = positionFromFen(StartFen);
    std::strcpy(record->moveText[0], "e2-e4  ");
    std::strcpy(record->moveText[1], "Null");
    std::strcpy(record->moveText[2], "d2-d4  ");
    record->plyCount = 3;

    Position out;
    replayRecordToPly(*record, out, 2);
    EXPECT_TRUE(sameGameState(out, positionFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1")));
    EXPECT_EQ(out.ply, 2);
    replayRecordToPly(*record, out, 3);
    EXPECT_TRUE(sameGameState(out, positionFromFen("rnbqkbnr/pppppppp/8/8/3PP3/8/PPP2PPP/RNBQKBNR b KQkq - 0 1")));
    EXPECT_EQ(out.ply, 3);
    // Slot 2 holds the key of the position after the null move, with White to move.
    EXPECT_EQ(record->keyHistory[2], positionFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1").hash);
}

// A black-to-move text without clock fields starts at ply 1, so slot 0 stays empty and Black's
// first move goes to slot 1.
TEST(GameRecordReplay, BlackToMoveWithoutClockFieldsStartsAtSlotOne) {
    auto record = std::make_unique<GameRecord>();
    Position pos = positionFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
    ASSERT_EQ(pos.ply, 1);
    record->startPosition = pos;
    ASSERT_TRUE(applyTextMove("e5", pos, true, *record));
    ASSERT_TRUE(applyTextMove("Nf3", pos, true, *record));
    EXPECT_EQ(record->plyCount, 3);
    EXPECT_EQ(record->moveText[0][0], 0);
    EXPECT_STREQ(record->moveText[1], "e7-e5  ");
    EXPECT_STREQ(record->moveText[2], "Ng1-f3 ");
    Position out;
    replayRecordToPly(*record, out, 3);
    EXPECT_TRUE(sameGameState(out, pos));
    EXPECT_EQ(record->keyHistory[3], pos.hash);
}

TEST(GameRecordReplay, DamagedSlotsAreReadSafely) {
    auto record = std::make_unique<GameRecord>();
    record->startPosition = positionFromFen(StartFen);
    // A slot without its final zero, followed by one that matches no move.
    std::memcpy(record->moveText[0], "Ng1-f3      ", MoveTextSize);
    std::memcpy(record->moveText[1], "zzzzzzzzzzzz", MoveTextSize);
    std::strcpy(record->moveText[2], "e7-e5  ");
    record->plyCount = 3;
    Position out;
    replayRecordToPly(*record, out, 3);
    // The unplayable slot leaves Black to move, so the third slot plays e7-e5.
    EXPECT_TRUE(sameGameState(out, positionFromFen("rnbqkbnr/pppp1ppp/8/4p3/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 2")))
        << fenOf(out);

    // Counts and plies far beyond the arrays stay inside them.
    record->plyCount = 100000;
    record->startPosition.ply = 1998;
    replayRecordToPly(*record, out, 100000);
    // Replay from ply 1998 stops at ply 2000, and slot 1999 holds the key of the start position
    // after Nf3.
    EXPECT_EQ(out.ply, 2000);
    Position afterKnight = record->startPosition;
    ASSERT_TRUE(applyTextMove("Nf3", afterKnight, false, *record));
    EXPECT_EQ(record->keyHistory[1999], afterKnight.hash);
}

}  // namespace
