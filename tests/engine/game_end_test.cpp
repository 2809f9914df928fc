// Game end by the rules, resignation, draw offers and draw acceptance.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "chess/game_record.h"
#include "chess/make_move.h"
#include "engine/game_end.h"
#include "common/run_mode.h"
#include "engine/settings.h"
#include "search/search_thread.h"
#include "tests/chess/test_setup.h"

namespace {

// History vectors are indexed by ply, so a ply at or past this size has no slot; the repetition
// test uses this to put earlier keys out of reach.
constexpr size_t HistorySize = 2 * GameRecordSlots;

// One position with its expected verdict; `stalemate` is the expected flag, 1 only for the two
// positions where the side to move is stalemated.
struct EndCase {
    const char* name;
    const char* fen;
    GameResult result;
    const char* message;
    uint8_t stalemate;
};

// The last two cases show how the rules combine: when the fifty-move and material rules both
// apply, the material message wins, and the stalemate flag is still set when the material message
// replaces the stalemate one.
TEST(GameEnd, PositionsThatEndTheGameByTheRules) {
    const EndCase cases[] = {
        {"White mated", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", BlackWins, "Check Mate!", 0},
        {"Black mated", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", WhiteWins, "Check Mate!", 0},
        {"check with an escape", "R5k1/5pp1/8/8/8/8/8/6K1 b - - 0 1", Running, "", 0},
        {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", Draw, "Draw by Stalemate", 1},
        {"half-move clock 99", "4k3/8/8/8/8/8/4P3/R3K3 w - - 99 80", Running, "", 0},
        {"half-move clock 100", "4k3/8/8/8/8/8/4P3/R3K3 w - - 100 80", Draw, "Draw by 50-move rule", 0},
        {"king and bishop against king", "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", Draw,
         "Draw by insuffucient material to mate ", 0},
        {"king and knight against king", "4k3/8/8/8/8/8/8/1N2K3 b - - 0 1", Draw,
         "Draw by insuffucient material to mate ", 0},
        {"bare kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Draw, "Draw by insuffucient material to mate ", 0},
        {"two knights", "4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", Running, "", 0},
        {"bishop against knight", "4k3/8/8/3n4/8/8/8/2B1K3 w - - 0 1", Running, "", 0},
        {"a single pawn", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", Running, "", 0},
        // Every rule is tested; the last that applies names the draw.
        {"fifty moves with insufficient material", "4k3/8/8/8/8/8/8/2B1K3 w - - 100 90", Draw,
         "Draw by insuffucient material to mate ", 0},
        {"stalemate with too little material to mate", "k7/2K5/1B6/8/8/8/8/8 b - - 0 1", Draw,
         "Draw by insuffucient material to mate ", 1},
    };
    // No case writes into this history, so these cases test the other rules, not repetition.
    std::vector<uint64_t> history(HistorySize, 0);
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        Position pos = positionFromFen(c.fen);
        // `classifyGameEnd` is checked for result, message and flag. `checkGameEnd` is then
        // checked to agree with it and to store the result in the global `gameResult`.
        GameEnd end = classifyGameEnd(pos, history);
        EXPECT_EQ(end.result, c.result);
        EXPECT_STREQ(end.message, c.message);
        EXPECT_EQ(end.stalemate, c.stalemate);

        // `gameResult` is global, so it is saved here and restored after each case; otherwise a
        // finished case would leak into the next case and into later tests.
        GameResult savedResult = gameResult;
        // 9 is neither expected flag value, so the check below proves `checkGameEnd` writes the
        // flag in every case, writing 0 for running games too.
        uint8_t stalemate = 9;
        // Answers true exactly when the result is no longer `Running`.
        EXPECT_EQ(checkGameEnd(pos, history, true, stalemate), c.result != Running);
        EXPECT_EQ(gameResult, c.result);
        EXPECT_EQ(stalemate, c.stalemate);
        gameResult = savedResult;
    }
}

// Plays coordinate squares (a8 = 0) and keeps the key of every position by ply,
// as the game record does.
struct PlayedGame {
    // The current position; its key is not in `history` until the next move is played.
    Position pos;
    // `history[p]` holds the key of the position that stood at ply p.
    std::vector<uint64_t> history = std::vector<uint64_t>(HistorySize, 0);

    explicit PlayedGame(const char* fen) : pos(positionFromFen(fen)) {}
    void play(int from, int to) {
        // The key is stored before the move, under the ply it belonged to, so repetition is found
        // by comparing the current key with earlier plies.
        history[pos.ply] = pos.hash;
        makeMove(pos, encodeMove(from, to));
    }
};

// With a8 = 0, a square is row * 8 + file, counting rows down from rank 8: g1 = 7 * 8 + 6 = 62, f3
// = 5 * 8 + 5 = 45, g8 = 0 * 8 + 6 = 6, f6 = 2 * 8 + 5 = 21.
constexpr int G1 = 62, F3 = 45, G8 = 6, F6 = 21;

TEST(GameEnd, ThirdOccurrenceIsADrawBySequence) {
    PlayedGame game(StartFen);
    // Each round of four plies brings back the start position with White to move.
    auto knightsOutAndBack = [&] {
        game.play(G1, F3);
        game.play(G8, F6);
        game.play(F3, G1);
        game.play(F6, G8);
    };
    knightsOutAndBack();
    // The start position has now stood at plies 0 and 4, which is only two occurrences.
    EXPECT_EQ(classifyGameEnd(game.pos, game.history).result, Running);  // second occurrence
    knightsOutAndBack();
    // The third occurrence is at ply 8.
    GameEnd end = classifyGameEnd(game.pos, game.history);
    EXPECT_EQ(end.result, Draw);
    EXPECT_STREQ(end.message, "Draw by Repetition");
    EXPECT_EQ(end.stalemate, 0);
}

// Worked cases: at ply 10 with clock 10, keys at 8 and 6 plus the current position make three
// occurrences, a draw. With clock 3 the window reaches back only to ply 7, so ply 6 is left out.
// With clock 4 the window reaches ply 6, so ply 6 counts again. Plies 9 and 7 are an odd distance
// back, with the other side to move, and are not compared.
TEST(GameEnd, RepetitionLooksOnlyBackToTheLastIrreversibleMove) {
    const struct {
        int ply;
        int halfMoveClock;
        std::vector<int> earlierPlies;  // plies holding the same key
        GameResult result;
    } cases[] = {
        {10, 10, {8, 6}, Draw},
        {10, 10, {8}, Running},
        {10, 3, {8, 6}, Running},  // ply 6 lies before the last irreversible move
        {10, 4, {8, 6}, Draw},
        {10, 10, {9, 7}, Running},  // the other side to move
        {3, 20, {1}, Running},     // the window ends at ply 0
        {5000, 10, {4998, 4996}, Running},  // beyond the history: not read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ply " << c.ply << " clock " << c.halfMoveClock);
        // Only the ply and the clock are overwritten and the key stays as it is, so the copies
        // stored in the history match it.
        Position pos = positionFromFen("4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1");
        pos.ply = uint16_t(c.ply);
        pos.halfMoveClock = uint8_t(c.halfMoveClock);
        std::vector<uint64_t> history(HistorySize, 0);
        for (int p : c.earlierPlies)
            if (size_t(p) < history.size()) history[size_t(p)] = pos.hash;
        EXPECT_EQ(classifyGameEnd(pos, history).result, c.result);
    }
}

// At ply 11 with clock 8 the window reaches ply 3, so the keys at 9 and 7 make three occurrences.
// The message names the repetition, yet the stalemate flag is still set to 1.
TEST(GameEnd, StalemateThatRepeatsIsNamedARepetitionButKeepsTheStalemateFlag) {
    Position pos = positionFromFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    pos.ply = 11;
    pos.halfMoveClock = 8;
    std::vector<uint64_t> history(HistorySize, 0);
    history[9] = history[7] = pos.hash;
    uint8_t stalemate = 0;
    GameResult savedResult = gameResult;
    EXPECT_TRUE(checkGameEnd(pos, history, false, stalemate));
    EXPECT_EQ(stalemate, 1);
    EXPECT_EQ(gameResult, Draw);
    EXPECT_STREQ(classifyGameEnd(pos, history).message, "Draw by Repetition");
    gameResult = savedResult;
}

// ---- resignation and draws ----

// Keeps the engine's game counters, the run mode and the settings as they were,
// and captures what the protocol modes write.
class ResignDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings and the counters below are global, so each test starts from known values and
        // `TearDown` puts the old ones back.
        initChessOnce();
        savedSettings = settingsSnapshot(activeSettings);
        savedMode = runMode;
        savedSide = engineSide;
        savedResult = gameResult;
        savedOffer = drawOfferCount;
        savedAccept = drawAcceptCount;
        // Resignation counts are kept per colour, indexed by colour.
        engine.resignCount[0] = engine.resignCount[1] = 0;
        engine.drawAcceptable = 0;
        drawOfferCount = drawAcceptCount = 0;
        setSetting(activeSettings, "Resign", "1");
        setSetting(activeSettings, "DrawOffers", "1");
        // In this mode decisions are written to stdout as "resign" or "offer draw", which `move`
        // captures.
        runMode = WinBoard;
    }
    void TearDown() override {
        {
            // The settings values are replaced under the same mutex that guards `activeSettings`.
            std::lock_guard<std::mutex> lock(activeSettings.mutex);
            activeSettings.values = savedSettings;
        }
        runMode = savedMode;
        engineSide = savedSide;
        gameResult = savedResult;
        drawOfferCount = savedOffer;
        drawAcceptCount = savedAccept;
        engine.resignCount[0] = engine.resignCount[1] = 0;
        engine.drawAcceptable = 0;
    }

    // One engine move: answers whether it resigned and what was written.
    bool move(const Position& root, int score, Color side, std::string& output) {
        // Capturing around the single call means `output` holds only what this one move wrote.
        testing::internal::CaptureStdout();
        bool resigned = checkResignOrDraw(root, score, uint8_t(side));
        output = testing::internal::GetCapturedStdout();
        return resigned;
    }

    // The ply is overwritten because the draw rules change at plies 40 and 84.
    static Position at(const char* fen, int ply) {
        Position pos = positionFromFen(fen);
        pos.ply = uint16_t(ply);
        return pos;
    }

    SettingsMap savedSettings;
    RunMode savedMode{};
    EngineSide savedSide{};
    GameResult savedResult{};
    int32_t savedOffer = 0, savedAccept = 0;
};

// The count of hopeless moves must reach four in a row, and the opponent must have enough to win.
// A queen is enough, and so are two pawns and a bishop. A lone pawn with minor pieces is not, nor
// a lone minor piece, nor a queen against a knight without a pawn.
TEST_F(ResignDrawTest, ResignsOnTheFourthHopelessMoveWhenTheOpponentCanWin) {
    const struct {
        const char* name;
        const char* fen;  // the engine plays Black
        bool setting;
        int resignsOnMove;  // 0: never within six moves
    } cases[] = {
        {"queen and more pieces", "4k3/8/8/8/8/8/8/3QK3 b - - 0 60", true, 4},
        {"only one pawn and minor pieces", "4k3/8/8/8/8/8/4P3/2BNK3 b - - 0 60", true, 0},
        {"two pawns and a bishop", "4k3/8/8/8/8/8/3PP3/2B1K3 b - - 0 60", true, 4},
        {"queen against knight: no more pieces, no pawn", "4k3/8/8/2n5/8/8/8/3QK3 b - - 0 60", true, 0},
        {"queen and pawn against knight", "4k3/8/8/2n5/8/8/4P3/3QK3 b - - 0 60", true, 4},
        {"lead of only a minor piece", "4k3/8/8/8/8/8/8/2B1K3 b - - 0 60", true, 0},
        {"resigning switched off", "4k3/8/8/8/8/8/8/3QK3 b - - 0 60", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSetting(activeSettings, "Resign", c.setting ? "1" : "0");
        engine.resignCount[Black] = 0;
        Position root = at(c.fen, 120);
        int resignedOn = 0;
        // The loop stops at the first resignation; six moves leave room for a late one to show up
        // as a wrong count.
        for (int m = 1; m <= 6 && !resignedOn; m++) {
            std::string out;
            if (move(root, -700, Black, out)) {
                resignedOn = m;
                EXPECT_EQ(out, "resign\n");
                // Resigning leaves the count at -2, not 0.
                EXPECT_EQ(engine.resignCount[Black], -2);
            } else {
                EXPECT_EQ(out.find("resign"), std::string::npos);
            }
        }
        EXPECT_EQ(resignedOn, c.resignsOnMove);
    }
}

// Three scores of -700, then -680, which lies above the limit and resets the count. Three more
// scores of -700 are not enough; the fourth resigns.
TEST_F(ResignDrawTest, AScoreAboveTheLimitStartsTheCountAgain) {
    Position root = at("4k3/8/8/8/8/8/8/3QK3 b - - 0 60", 120);
    std::string out;
    const int scores[] = {-700, -700, -700, -680, -700, -700, -700};
    for (int s : scores) EXPECT_FALSE(move(root, s, Black, out)) << s;
    EXPECT_TRUE(move(root, -700, Black, out));
    // The count is per colour.
    EXPECT_EQ(engine.resignCount[White], 0);
}

TEST_F(ResignDrawTest, GraphicalResignationEndsTheGameForTheOpponent) {
    // In the graphical mode nothing is written to stdout. The opponent is declared the winner and
    // the announcement goes to `statusText` under `statusMutex`.
    runMode = Gui;
    Position root = at("4k3/8/8/8/8/8/8/3QK3 b - - 0 60", 120);
    std::string out;
    for (int m = 0; m < 3; m++) move(root, -900, Black, out);
    EXPECT_TRUE(move(root, -900, Black, out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(gameResult, WhiteWins);
    std::lock_guard<std::mutex> lock(statusMutex);
    EXPECT_EQ(statusText, "Velkin Chess Resigns.");
}

// After the offer on the fifth level move the counter drops to -3, so eight more level moves (-3
// up to 4, then the fifth step) bring the next offer: 5 + 8 = 13.
TEST_F(ResignDrawTest, LevelScoresLeadToAnOfferOnTheFifthMoveAndEightMoreAfterIt) {
    // Full material, but a score of exactly 0 after ply 40 counts.
    Position root = at(StartFen, 41);
    std::vector<int> offers;
    for (int m = 1; m <= 20; m++) {
        std::string out;
        EXPECT_FALSE(move(root, 0, White, out));
        if (out == "offer draw\n") offers.push_back(m);
        else EXPECT_EQ(out, "");
    }
    EXPECT_EQ(offers, (std::vector<int>{5, 13}));
}

// A score of 0 counts as level only after ply 40 with full material. A small nonzero score such as
// 3 counts only after ply 84. In a small endgame -5 counts but 6 does not, and a hopeless score
// never counts.
TEST_F(ResignDrawTest, WhatCountsAsALevelMove) {
    const struct {
        const char* name;
        const char* fen;
        int ply;
        int score;
        bool offersOnFifth;
    } cases[] = {
        {"score 0 at ply 41 with full material", StartFen, 41, 0, true},
        {"score 0 at ply 40 with full material", StartFen, 40, 0, false},
        {"score 3 with full material before ply 85", StartFen, 60, 3, false},
        {"score 3 with full material after ply 84", StartFen, 85, 3, true},
        {"score -5 in an endgame", "4k3/8/8/3r4/8/8/8/2B1K2R w - - 0 1", 20, -5, true},
        {"score 6 in an endgame", "4k3/8/8/3r4/8/8/8/2B1K2R w - - 0 1", 20, 6, false},
        {"hopeless score", "4k3/8/8/3r4/8/8/8/2B1K2R w - - 0 1", 20, -700, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's `SetUp` runs once for the whole test, so each case clears the counters
        // itself.
        drawOfferCount = 0;
        engine.resignCount[White] = 0;
        Position root = at(c.fen, c.ply);
        std::string out;
        for (int m = 1; m <= 4; m++) move(root, c.score, White, out);
        move(root, c.score, White, out);
        EXPECT_EQ(out == "offer draw\n", c.offersOnFifth);
    }
}

// The counter keeps running while offers are switched off, so the first move after switching them
// back on already makes an offer.
TEST_F(ResignDrawTest, OffersFollowTheSettingAndTheRunMode) {
    Position root = at(StartFen, 50);
    std::string out;

    setSetting(activeSettings, "DrawOffers", "0");
    for (int m = 0; m < 8; m++) move(root, 0, White, out);
    EXPECT_EQ(out, "");
    EXPECT_EQ(engine.drawAcceptable, 0);

    setSetting(activeSettings, "DrawOffers", "1");
    runMode = Uci;
    // In UCI mode the offer is silent: nothing is written, but `drawAcceptable` becomes 1 and the
    // counter resets to -3.
    move(root, 0, White, out);
    EXPECT_EQ(out, "");  // the counter is past 4 already: an offer, silently
    EXPECT_EQ(engine.drawAcceptable, 1);
    EXPECT_EQ(drawOfferCount, -3);

    runMode = Gui;
    engineSide = EngineBoth;
    // 4 makes the next level move the fifth, which brings an offer.
    drawOfferCount = 4;
    move(root, 0, White, out);
    // With the engine playing both sides, its own offer ends the game as a draw.
    EXPECT_EQ(gameResult, Draw);
    {
        std::lock_guard<std::mutex> lock(statusMutex);
        EXPECT_EQ(statusText, "Draw Agreed");
    }
    // When the engine plays only White, the offer just shows in the status and the game goes on.
    engineSide = EngineWhite;
    gameResult = Running;
    drawOfferCount = 4;
    move(root, 0, White, out);
    EXPECT_EQ(gameResult, Running);
    std::lock_guard<std::mutex> lock(statusMutex);
    EXPECT_EQ(statusText, "Velkin Chess offers a Draw.");
}

// Six moves in a row scoring at most 0 make a draw acceptable. This needs few pieces (two a side
// passes, three for White fails even at ply 100) or any material after ply 84.
TEST_F(ResignDrawTest, AcceptanceNeedsSixMovesWithoutAdvantageInASmallEndgame) {
    const struct {
        const char* name;
        const char* fen;
        int ply;
        bool acceptableAfterSix;
    } cases[] = {
        {"two pieces a side", "4k3/8/8/3r4/8/8/8/2B1K2R w - - 0 1", 20, true},
        {"three pieces for White", "4k3/8/8/3r4/8/8/8/1NB1K2R w - - 0 1", 100, false},
        {"much material before ply 85", "3qk3/4p3/8/8/8/8/4P3/3QK3 w - - 0 1", 84, false},
        {"much material after ply 84", "3qk3/4p3/8/8/8/8/4P3/3QK3 w - - 0 1", 85, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drawAcceptCount = 0;
        Position root = at(c.fen, c.ply);
        std::string out;
        for (int m = 1; m <= 5; m++) {
            move(root, -20, White, out);
            EXPECT_EQ(engine.drawAcceptable, 0) << m;
        }
        move(root, -20, White, out);
        EXPECT_EQ(engine.drawAcceptable, c.acceptableAfterSix);
    }

    // A score above 0 starts the count again.
    Position root = at("4k3/8/8/3r4/8/8/8/2B1K2R w - - 0 1", 20);
    std::string out;
    move(root, 10, White, out);
    EXPECT_EQ(engine.drawAcceptable, 0);
    EXPECT_EQ(drawAcceptCount, 0);
    for (int m = 1; m <= 5; m++) move(root, -20, White, out);
    EXPECT_EQ(engine.drawAcceptable, 0);
}

// Acceptance needs both `drawAcceptable` and the DrawOffers setting.
TEST_F(ResignDrawTest, DrawOfferAnswerFollowsTheFlagTheSettingAndTheRunningScore) {
    engine.drawAcceptable = 1;
    EXPECT_TRUE(acceptsDrawOffer(engine));
    setSetting(activeSettings, "DrawOffers", "0");
    EXPECT_FALSE(acceptsDrawOffer(engine));
    setSetting(activeSettings, "DrawOffers", "1");
    engine.drawAcceptable = 0;
    EXPECT_FALSE(acceptsDrawOffer(engine));

    // While thinking on its own move, a good running score refuses.
    auto main = std::make_unique<SearchThread>();
    // Slot 0 of the engine, the pending flag and the mode are lent to the test and given back at
    // the end, because `acceptsDrawOffer` reads the main thread's running score through them.
    SearchThread* savedThread = engine.threads[0].searchThread;
    uint8_t savedBusy = engine.current.pending;
    SearchMode savedMode = engine.current.mode;
    engine.threads[0].searchThread = main.get();
    engine.current.pending = 1;
    engine.drawAcceptable = 1;
    const struct {
        SearchMode mode;
        int score;
        bool accepts;
    } cases[] = {
        {SearchMode::Think, 6, false},
        {SearchMode::Think, 5, true},
        {SearchMode::Ponder, 50, true},
        {SearchMode::Analyze, 50, true},
    };
    for (const auto& c : cases) {
        engine.current.mode = c.mode;
        main->pvLines[0].score = c.score;
        // The score is published so that `acceptsDrawOffer` sees it as the main thread's running
        // score.
        publishFirstLine(*main);
        EXPECT_EQ(acceptsDrawOffer(engine), c.accepts) << int(c.mode) << " " << c.score;
    }
    engine.threads[0].searchThread = savedThread;
    engine.current.pending = savedBusy;
    engine.current.mode = savedMode;
}

}  // namespace
