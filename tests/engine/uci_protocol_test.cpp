// The UCI protocol without engine threads: score, pv and info formats, the
// bestmove line, the position command and its move words, the options, and
// the dispatch of commands by their first word.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <vector>

#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/move_text.h"
#include "engine/engine_threads.h"
#include "engine/hash_size.h"
#include "engine/uci/uci.h"
#include "search/search_clock.h"
#include "search/search_thread.h"
#include "tests/engine/protocol_test_support.h"

namespace {

// Reads a move word such as "e2e4" into a Move without any position, so a test can also build
// moves that are not legal where they are later played.
Move coordinate(const char* text) { return parseCoordinateMove(text); }

// Builds a thread whose root is the start position and whose first PV line holds the given moves
// and score. The best move is the first move of the list, or NullMove when the list is empty. The
// caller sets the depth and any other counters that its check reads.
std::unique_ptr<SearchThread> threadWithLine(std::initializer_list<const char*> moves, int score) {
    auto thread = std::make_unique<SearchThread>();
    thread->rootPosition = positionFromFen(StartFen);
    PvLine& line = thread->pvLines[0];
    line.score = score;
    line.pv.length = 0;
    // The list must fit in the pv's move array; the length grows by one for each word.
    for (const char* m : moves) line.pv.moves[line.pv.length++] = coordinate(m);
    line.bestMove = line.pv.length ? line.pv.moves[0] : NullMove;
    return thread;
}

// Reads the global currentPosition, both for comparisons and to name the reached position in
// failure messages.
std::string fenOfCurrent() { return fenOf(currentPosition); }

}  // namespace

using UciProtocol = ProtocolTest;

// uciScoreText(score, ply) writes mate scores in whole moves, rounded up from plies. MateScore - 3
// is three plies and gives mate 2. MateScore - 1 is one ply and gives mate 1. A loss at MateScore
// - 2 is two plies and gives mate -1.
TEST(UciFormat, ScoreText) {
    struct Case {
        int score, ply;
        const char* text;
    };
    // The cases place the edge between centipawns and mate between 9500 and 9501. At ply 81,
    // scores 1 and -2 are written as 0 while 3 stays 3. At ply 80, a score of 1 stays 1.
    const Case cases[] = {
        {MateScore - 3, 0, "mate 2"}, {-(MateScore - 2), 0, "mate -1"}, {MateScore - 1, 0, "mate 1"},
        {9501, 0, "mate 250"},        {9500, 0, "cp 9500"},             {1, 81, "cp 0"},
        {-2, 81, "cp 0"},             {3, 81, "cp 3"},                  {1, 80, "cp 1"},
        {-45, 10, "cp -45"},
    };
    // The score and ply are streamed because the case text alone would not name the failing case.
    for (const Case& c : cases) EXPECT_EQ(uciScoreText(c.score, c.ply), c.text) << c.score << " at ply " << c.ply;
}

// uciPvText(position, moves, length, bound, flag) replays the moves on the position. It stops at
// the first move that is not legal there, at the given length, or where the bound cuts the line.
TEST(UciFormat, PvTextReplaysLegalMovesAndCutsBoundLines) {
    Position start = positionFromFen(StartFen);
    // The NullMove in fourth place ends the text after three moves, even with a length of five.
    Move line[] = {coordinate("e2e4"), coordinate("e7e5"), coordinate("g1f3"), NullMove, coordinate("b8c6")};
    EXPECT_EQ(uciPvText(start, line, 5, 0, false), "e2e4 e7e5 g1f3 ");
    EXPECT_EQ(uciPvText(start, line, 2, 0, false), "e2e4 e7e5 ") << "at most the line's length";
    EXPECT_EQ(uciPvText(start, line, 5, 1, false), "e2e4 ") << "a fail-high line ends after its first move";
    EXPECT_EQ(uciPvText(start, line, 5, 2, false), "e2e4 e7e5 ") << "a fail-low line after its second";
    // The second e2e4 is not a legal move for Black, so only the first e2e4 is written.
    Move illegal[] = {coordinate("e2e4"), coordinate("e2e4"), coordinate("e7e5")};
    EXPECT_EQ(uciPvText(start, illegal, 3, 0, false), "e2e4 ");
    // The marker adds a blank of its own after e2e4, and the e7e5 that follows it is not written.
    Move marked[] = {coordinate("e2e4"), TtMarker, coordinate("e7e5")};
    EXPECT_EQ(uciPvText(start, marked, 3, 0, false), "e2e4  ");
}

// The expected lines show the arguments of formatUciInfo: thread, nodes, tbhits, bound, a flag for
// the currmove form, and the context with time, hashfull and line count.
TEST(UciFormat, InfoLines) {
    auto thread = threadWithLine({"e2e4", "e7e5"}, 31);
    thread->depth = 7;
    thread->selDepth = 9;
    thread->pvIndex = 0;
    UciInfoContext context;
    // Time is written in steps of ten milliseconds, so 1234 becomes 1230. nps is 123000 nodes over
    // 1.23 s, which is 100000.
    context.elapsedMs = 1234;
    context.hashFull = 17;
    EXPECT_EQ(formatUciInfo(*thread, 123000, 5, 0, false, context),
              "info multipv 1 depth 7 seldepth 9 score cp 31  time 1230 nodes 123000 nps 100000 tbhits 5 "
              "hashfull 17 pv e2e4 e7e5 \n");

    // Three lines while line 1 fails high: it carries the bound and one move;
    // line 2 still shows the previous depth.
    thread->pvIndex = 1;
    thread->pvLines[1] = thread->pvLines[0];
    thread->pvLines[1].pv.moves[0] = coordinate("d2d4");
    thread->pvLines[1].pv.moves[1] = coordinate("d7d5");
    thread->pvLines[1].score = 12;
    thread->pvLines[2] = thread->pvLines[0];
    thread->pvLines[2].score = MateScore - 5;
    context.lineCount = 3;
    // With 5 ms elapsed the time falls to 0, and nps is written as 0.
    context.elapsedMs = 5;
    std::string text = formatUciInfo(*thread, 100, 0, 1, false, context);
    EXPECT_EQ(text,
              "info multipv 1 depth 7 seldepth 9 score cp 31  time 0 nodes 100 nps 0 tbhits 0 hashfull 17 pv e2e4 "
              "e7e5 \n"
              "info multipv 2 depth 7 seldepth 9 score cp 12 lowerbound  time 0 nodes 100 nps 0 tbhits 0 hashfull 17 "
              "pv d2d4 \n"
              "info multipv 3 depth 6 seldepth 9 score mate 3  time 0 nodes 100 nps 0 tbhits 0 hashfull 17 pv e2e4 "
              "e7e5 \n");

    // Five lines asked for but three moves to show: the slots without a move
    // are not written.
    for (int l = 3; l < 5; l++) {
        // A default PvLine whose best move is NullMove stands for a slot with nothing to show.
        thread->pvLines[l] = PvLine{};
        thread->pvLines[l].bestMove = NullMove;
    }
    context.lineCount = 5;
    // The text is the same as with three lines: slots 4 and 5 add nothing.
    EXPECT_EQ(formatUciInfo(*thread, 100, 0, 1, false, context), text);

    thread->currMove = coordinate("g1f3");
    thread->currMoveNumber = 4;
    context.elapsedMs = 1234;
    // The currmove form, selected by the last argument true, drops multipv, seldepth, score,
    // tbhits and pv. It keeps depth, time, nodes, nps and hashfull.
    EXPECT_EQ(formatUciInfo(*thread, 123000, 0, 0, true, context),
              "info depth 7 currmove g1f3 currmovenumber 4 time 1230 nodes 123000 nps 100000 hashfull 17\n");
}

TEST(UciFormat, BestMoveLine) {
    initChessOnce();
    Position start = positionFromFen(StartFen);
    // uciBestMoveText(best, ponder, position, flag) checks the ponder move on the position reached
    // after the best move.
    EXPECT_EQ(uciBestMoveText(coordinate("e2e4"), coordinate("e7e5"), start, false), "bestmove e2e4 ponder e7e5\n");
    EXPECT_EQ(uciBestMoveText(coordinate("e2e4"), coordinate("e2e4"), start, false), "bestmove e2e4 \n")
        << "a ponder move that is not legal after the best move is left out";
    EXPECT_EQ(uciBestMoveText(coordinate("e2e4"), TtMarker, start, false), "bestmove e2e4 \n");
    // With no best move the line still answers, using the null word 0000.
    EXPECT_EQ(uciBestMoveText(NullMove, NullMove, start, false), "bestmove 0000 \n");
    Position castle = positionFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // The king-takes-rook move is written as the king's two-square step in standard chess. When
    // the last argument is true, it is written as the king taking its rook.
    Move kingTakesRook = encodeMove(60, 63);
    EXPECT_EQ(uciBestMoveText(kingTakesRook, NullMove, castle, false), "bestmove e1g1 \n");
    EXPECT_EQ(uciBestMoveText(kingTakesRook, NullMove, castle, true), "bestmove e1h1 \n");
}

// A UCI interface sees UCI lines only: no thinking line, and none at all when
// the book has no move; WinBoard keeps its thinking line with the candidates.
TEST_F(UciProtocol, BookChoiceIsAnnouncedInTheRunModesOwnLines) {
    auto thread = threadWithLine({"e2e4"}, 12);
    // Depth 0 and a start time of now feed the depth and time fields of the WinBoard line.
    thread->depth = 0;
    thread->searchStartMs = nowMs();
    // Thinking is posted, so WinBoard writes a line for the book move.
    postThinking = 1;
    runMode = Uci;
    // In UCI the book move goes out as a one-move pv plus an info string, and the count 3 does not
    // appear.
    EXPECT_EQ(output([&] { reportBookChoice(*thread, 3); }), "info pv e2e4\ninfo string book move\n");
    runMode = WinBoard;
    // The time field counts from the search's start, which a loaded machine may pass.
    EXPECT_TRUE(std::regex_match(output([&] { reportBookChoice(*thread, 3); }), std::regex("0 12 [0-9]+ 3 e4  \n")));
    // An emptied pv leaves no move to announce.
    thread->pvLines[0].pv.length = 0;
    runMode = Uci;
    // UCI then writes nothing at all, while WinBoard still writes depth, score, time and the count
    // 0.
    EXPECT_EQ(output([&] { reportBookChoice(*thread, 0); }), "");
    runMode = WinBoard;
    EXPECT_TRUE(std::regex_match(output([&] { reportBookChoice(*thread, 0); }), std::regex("0 12 [0-9]+ 0 \n")));
}

TEST_F(UciProtocol, PositionWithMovesBuildsTheGame) {
    // The double blank before g1f3 is skipped as an empty word, so all three moves are played and
    // recorded.
    uciPosition("position startpos moves e2e4 e7e5  g1f3");
    EXPECT_EQ(currentPosition.ply, 3);
    EXPECT_EQ(currentGame.plyCount, 3);
    EXPECT_STRNE(currentGame.moveText[2], "");
    // The comparison goes through FEN, so castling rights, en passant and clocks must match as
    // well as the board.
    EXPECT_EQ(fenOfCurrent(), fenOf(positionAfter(StartFen, {"e2e4", "e7e5", "g1f3"})));

    // A position command without moves resets the game record, not only the board.
    uciPosition("position startpos");
    EXPECT_EQ(currentPosition.ply, 0);
    EXPECT_EQ(currentGame.plyCount, 0);
}

TEST_F(UciProtocol, MoveWordsOfThePositionCommand) {
    struct Case {
        const char* command;
        const char* fenAfter;
    };
    // The first case shows that h7h8 without a letter promotes to a queen even after a7a8n. The
    // third shows that the letter form O-O-O is read as well as coordinates.
    const Case cases[] = {
        // A promotion without a letter is a queen, also after an under-promotion.
        {"position fen 4k3/P6P/8/8/8/8/8/4K3 w - - 0 1 moves a7a8n e8d7 h7h8",
         "N6Q/3k4/8/8/8/8/8/4K3 b - - 0 2"},
        {"position startpos moves e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 O-O-O",
         "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2"},
    };
    for (const Case& c : cases) {
        uciPosition(c.command);
        Position expected = positionFromFen(c.fenAfter);
        // Only the first 64 bytes of the board and the side to move are compared. On failure the
        // FEN that was reached is printed.
        EXPECT_EQ(std::memcmp(currentPosition.board, expected.board, 64), 0) << c.command << " gave "
                                                                             << fenOfCurrent();
        EXPECT_EQ(currentPosition.sideToMove, expected.sideToMove) << c.command;
    }
}

// The game record holds a pass like any move, so the moves after it stay in
// the game (and in a game written back).
TEST_F(UciProtocol, NullMoveIsRecordedLikeAnyMove) {
    // "Null" is read as a pass and takes a ply like any move.
    uciPosition("position startpos moves e2e4 Null d2d4");
    ASSERT_EQ(currentGame.plyCount, 3);
    EXPECT_STREQ(currentGame.moveText[1], "Null");
    // The move after the pass is recorded in the record's own text form, "d2-d4" followed by two
    // blanks.
    EXPECT_STREQ(currentGame.moveText[2], "d2-d4  ");
    Position replayed;
    // Replaying the record from its start must reach the same hash, so the pass is replayed too.
    replayRecordToPly(currentGame, replayed, currentGame.plyCount);
    EXPECT_EQ(replayed.hash, currentPosition.hash);
    // Three plies, including the pass, leave Black to move.
    EXPECT_EQ(currentPosition.sideToMove, Black);
}

TEST_F(UciProtocol, UnreadableFenLeavesThePosition) {
    uciPosition("position startpos moves d2d4");
    // The whole position is copied so that any byte the refused command changed will show.
    Position before = currentPosition;
    uciPosition("position fen not/a/fen w - - 0 1 moves e7e5");
    // The struct is compared byte for byte, so not even the moves after the FEN may be applied.
    EXPECT_EQ(std::memcmp(&currentPosition, &before, sizeof before), 0);
}

// Until the next accepted position, "go" answers "bestmove 0000" and searches
// nothing: the engine's position is not the interface's.
TEST_F(UciProtocol, RefusedPositionsAreNamedAndNeverSearched) {
    // In the UCI run mode, refusals are written as info strings.
    runMode = Uci;
    struct Case {
        const char* command;
        const char* info;
    };
    const Case cases[] = {
        {"position fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",
         "info string Refused position fen \"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1\": Not a valid Position (King can be "
         "captured.)\n"},
        {"position fen not/a/fen w - - 0 1 moves e7e5",
         "info string Refused position fen \"not/a/fen w - - 0 1\": Not a valid Position (Character 'o' is not allowed in the board.)\n"},
        {"position fen", "info string Refused position fen \"\": Not a valid Position, not enough squares\n"},
        {"position startpos moves e2e5 e2e4", "info string Refused position: illegal move e2e5 (move 1)\n"},
        {"position startpos moves e2e4 e7e5 quit", "info string Refused position: illegal move quit (move 3)\n"},
        // A pass in check would leave the king to be captured; only the whole word passes.
        {"position startpos moves f2f3 e7e5 g2g4 d8h4 Null h4e1",
         "info string Refused position: illegal move Null (move 5)\n"},
        {"position startpos moves e2e4 Nullx e7e5", "info string Refused position: illegal move Nullx (move 2)\n"},
        {"position", "info string Refused position: startpos or fen expected\n"},
        {"position setboard 8/8/8/8/8/8/8/K6k w - -", "info string Refused position: startpos or fen expected\n"},
    };
    // Each case starts from an accepted position, so it is this refusal, not an earlier one, that
    // blocks the later commands.
    for (const Case& c : cases) {
        uciPosition("position startpos moves d2d4");
        EXPECT_EQ(output([&] { uciCommand(c.command); }), c.info) << c.command;
        // Moves without startpos or fen need a position to apply to. After a refusal there is
        // none, and the answer says so.
        EXPECT_EQ(output([] { uciCommand("position moves d7d5"); }),
                  "info string Refused position: no position for the moves, the last one was refused\n")
            << "moves alone do not make a refused position good: " << c.command;
        // Every kind of go, pondering included, gets the same refusal and a null bestmove, so the
        // interface always receives an answer.
        for (const char* go : {"go depth 3", "go infinite", "go ponder wtime 100 btime 100"})
            EXPECT_EQ(output([&] { uciCommand(go); }),
                      "info string No search: the last position was refused\nbestmove 0000 \n")
                << c.command << " then " << go;
        // No search request was posted into the slot.
        EXPECT_FALSE(engine.pending.pending) << c.command;
    }

    // This is the first refused FEN with Black to move instead, so no king can be captured and it
    // is accepted.
    uciCommand("position fen 4k3/8/8/8/8/8/8/4R1K1 b - - 0 1");
    uciCommand("go depth 3");
    EXPECT_TRUE(engine.pending.pending) << "an accepted position is searched again";
    // The posted request carries the accepted position, compared by hash.
    EXPECT_EQ(engine.pending.position.hash, positionFromFen("4k3/8/8/8/8/8/8/4R1K1 b - - 0 1").hash);
    // The slot is cleared by hand because no engine thread takes it here.
    engine.pending.pending = 0;
}

TEST_F(UciProtocol, UnusableSpinValuesAreAnsweredAndChangeNothing) {
    runMode = Uci;
    // Known values are set first, so "nothing changed" can be checked against them.
    engine.multiPv = 2;
    engine.requestedThreads = 3;
    int32_t contempt = engine.contemptMid, contemptEnd = engine.contemptEnd;
    uint64_t size = engine.tt.sizeBytes;
    struct Case {
        const char* line;
        const char* info;
    };
    // Words that do not parse as a whole number are refused, whether they carry an exponent,
    // letters, nothing, a trailing letter or a decimal point. Numbers outside the range are
    // refused too, including values beyond 32 or 64 bits.
    const Case cases[] = {
        {"setoption name Hash value 1e12", "info string Option Hash: value \"1e12\" is not a whole number"},
        {"setoption name Hash value abc", "info string Option Hash: value \"abc\" is not a whole number"},
        {"setoption name Hash", "info string Option Hash: value \"\" is not a whole number"},
        {"setoption name Hash value 2", "info string Option Hash: value \"2\" is outside 4 to 262144"},
        {"setoption name Hash value 262145", "info string Option Hash: value \"262145\" is outside 4 to 262144"},
        {"setoption name Hash value -64", "info string Option Hash: value \"-64\" is outside 4 to 262144"},
        {"setoption name Hash value 99999999999999999999",
         "info string Option Hash: value \"99999999999999999999\" is outside 4 to 262144"},
        {"setoption name Threads value many", "info string Option Threads: value \"many\" is not a whole number"},
        {"setoption name MultiPV value 3x", "info string Option MultiPV: value \"3x\" is not a whole number"},
        {"setoption name ContemptMid value 1.5",
         "info string Option ContemptMid: value \"1.5\" is not a whole number"},
        // Contempt past its advertised range would carry scores into the mate range.
        {"setoption name ContemptMid value 51", "info string Option ContemptMid: value \"51\" is outside -50 to 50"},
        {"setoption name ContemptMid value 12000",
         "info string Option ContemptMid: value \"12000\" is outside -50 to 50"},
        {"setoption name ContemptMid value 2147483648",
         "info string Option ContemptMid: value \"2147483648\" is outside -50 to 50"},
        {"setoption name ContemptEnd value -51",
         "info string Option ContemptEnd: value \"-51\" is outside -50 to 50"},
        {"setoption name ContemptEnd value -16384",
         "info string Option ContemptEnd: value \"-16384\" is outside -50 to 50"},
    };
    // Every refusal ends in "; nothing changed" and a single newline.
    for (const Case& c : cases)
        EXPECT_EQ(output([&] { uciCommand(c.line); }), std::string(c.info) + "; nothing changed\n") << c.line;
    EXPECT_EQ(engine.tt.sizeBytes, size);
    EXPECT_EQ(engine.multiPv, 2);
    EXPECT_EQ(engine.requestedThreads, 3);
    EXPECT_EQ(engine.contemptMid, contempt);
    EXPECT_EQ(engine.contemptEnd, contemptEnd);

    // Each option's handshake line must give the same minimum and maximum that its refusals name.
    for (const std::string& advertised :
         {std::string("option name Hash type spin default 64 min 4 max 262144\n"),
          "option name ContemptMid type spin default " + std::to_string(contempt) + " min -50 max 50\n",
          "option name ContemptEnd type spin default " + std::to_string(contemptEnd) + " min -50 max 50\n"})
        EXPECT_NE(uciHandshakeText().find(advertised), std::string::npos)
            << "the advertised range is the accepted one: " << advertised;
    // MultiPV above its range is not refused: it is clamped silently to MaxMultiPv.
    EXPECT_EQ(output([] { uciCommand("setoption name MultiPV value 50"); }), "") << "limited, as ever";
    EXPECT_EQ(engine.multiPv, MaxMultiPv);
}

TEST_F(UciProtocol, OptionsAndTheirLimits) {
    struct Case {
        const char* line;
        // A pointer to member lets one table check different int32_t fields of the engine.
        int32_t EngineState::*field;
        int32_t expected;
    };
    // MultiPV is clamped to 1..20 and Threads to 1..256. Contempt accepts exactly its bounds of
    // -50 and 50.
    const Case cases[] = {
        {"setoption name MultiPV value 50", &EngineState::multiPv, 20},
        {"setoption name MultiPV value 0", &EngineState::multiPv, 1},
        {"setoption name Threads value 300", &EngineState::requestedThreads, 256},
        {"setoption name Threads value 0", &EngineState::requestedThreads, 1},
        {"setoption name Threads value 3", &EngineState::requestedThreads, 3},
        {"setoption name SyzygyProbeDepth value 5", &EngineState::syzygyProbeDepth, 5},
        {"setoption name ContemptMid value -12", &EngineState::contemptMid, -12},
        {"setoption name ContemptEnd value 7", &EngineState::contemptEnd, 7},
        {"setoption name ContemptMid value 50", &EngineState::contemptMid, 50},
        {"setoption name ContemptEnd value -50", &EngineState::contemptEnd, -50},
    };
    for (const Case& c : cases) {
        uciSetOption(c.line);
        EXPECT_EQ(engine.*c.field, c.expected) << c.line;
    }

    engine.ponderEnabled = 0;
    uciSetOption("setoption name Ponder value maybe");
    // Any value other than true or false leaves a check option unchanged.
    EXPECT_EQ(engine.ponderEnabled, 0u) << "check options take only true and false";
    uciSetOption("setoption name Ponder value true");
    EXPECT_EQ(engine.ponderEnabled, 1u);
    uciSetOption("setoption name UCI_Chess960 value true");
    EXPECT_EQ(chess960, 1);
    uciSetOption("setoption name OwnBook value false");
    // OwnBook is kept in the settings under the key BookEnabled, not in the engine state.
    EXPECT_EQ(getSetting(activeSettings, "BookEnabled"), "0");
    uciSetOption("setoption name Debug Log value true");
    EXPECT_EQ(engine.debugLog, 1);
    // The flag is reset by hand after the check.
    engine.debugLog = 0;

    uint64_t size = engine.tt.sizeBytes;
    uciSetOption("setoption name Hash value 2");
    // A Hash value below the minimum leaves the table size untouched.
    EXPECT_EQ(engine.tt.sizeBytes, size) << "below 4 MB the option is ignored";
}

// Option names are not case sensitive; values keep their case.
TEST_F(UciProtocol, OptionNamesAreMatchedWithoutRegardToCase) {
    runMode = Uci;
    struct Case {
        const char* line;
        int32_t EngineState::*field;
        int32_t expected;
    };
    const Case cases[] = {
        {"setoption name multipv value 4", &EngineState::multiPv, 4},
        {"setoption name THREADS value 3", &EngineState::requestedThreads, 3},
        {"setoption name syzygyProbeDEPTH value 5", &EngineState::syzygyProbeDepth, 5},
        {"setoption name contemptmid value -9", &EngineState::contemptMid, -9},
        {"setoption name CONTEMPTEND value 6", &EngineState::contemptEnd, 6},
    };
    for (const Case& c : cases) {
        // An accepted option writes no answer.
        EXPECT_EQ(output([&] { uciSetOption(c.line); }), "") << c.line;
        EXPECT_EQ(engine.*c.field, c.expected) << c.line;
    }

    engine.ponderEnabled = 0;
    uciSetOption("setoption name ponder value true");
    EXPECT_EQ(engine.ponderEnabled, 1u);
    uciSetOption("setoption name uci_chess960 value true");
    EXPECT_EQ(chess960, 1);
    uciSetOption("setoption name OWNBOOK value false");
    EXPECT_EQ(getSetting(activeSettings, "BookEnabled"), "0");
    // Inner blanks of the name are matched too: "debug  LOG" here has two.
    uciSetOption("setoption name debug  LOG value true");
    EXPECT_EQ(engine.debugLog, 1);
    engine.debugLog = 0;

    uint64_t size = engine.tt.sizeBytes;
    uciSetOption("setoption name hash value 8");
    // Hash is given in megabytes: 8 becomes 8 << 20, which is 8388608 bytes.
    EXPECT_EQ(engine.tt.sizeBytes, uint64_t(8) << 20);
    // The earlier size goes back, with bytes shifted down to megabytes. This is skipped when the
    // table had no size.
    if (size) setHashSize(engine, int32_t(size >> 20));

    uciSetOption("setoption name syzygypath value /No Such/Dir");
    // Blanks and capitals in a value are kept as written.
    EXPECT_EQ(engine.syzygyPath, "/No Such/Dir") << "the value keeps its case";

    EXPECT_EQ(output([] { uciSetOption("setoption name THREADS value many"); }),
              "info string Option Threads: value \"many\" is not a whole number; nothing changed\n")
        << "a refusal names the option as it is advertised";
    // A name that matches no option gets no answer and changes nothing.
    EXPECT_EQ(output([] { uciSetOption("setoption name multipvs value 2"); }), "");
    EXPECT_EQ(engine.multiPv, 4) << "a name that is no option's changes nothing";
}

TEST_F(UciProtocol, PathOptionKeepsItsBlanksAndStartsNothing) {
    runMode = Uci;
    std::string out = output([] {
        // The rest of the line after "value" is the path, so the "go" and "quit" inside it are not
        // run. The true result means the command loop goes on.
        EXPECT_TRUE(uciCommand("setoption name SyzygyPath value /no such dir/go depth 3;/tmp/quit"));
    });
    EXPECT_EQ(engine.syzygyPath, "/no such dir/go depth 3;/tmp/quit");
    EXPECT_FALSE(engine.pending.pending) << "no search was asked for";
    EXPECT_EQ(out.find("bestmove"), std::string::npos);
}

TEST_F(UciProtocol, CommandsAreRecognisedByTheirFirstWord) {
    runMode = Uci;
    // Only quit returns false.
    EXPECT_FALSE(uciCommand("quit"));
    // Leading blanks and a trailing carriage return are stripped before the first word is read.
    EXPECT_FALSE(uciCommand("  quit\r"));
    // Only a whole first word counts as a command.
    EXPECT_TRUE(uciCommand("quitting"));
    // "quit" as a move word belongs to the position command and does not end the loop.
    EXPECT_TRUE(uciCommand("position startpos moves e2e4 quit"));
    // "stopgo" is neither stop nor go, so no search is posted.
    EXPECT_TRUE(uciCommand("stopgo"));
    EXPECT_FALSE(engine.pending.pending);
    EXPECT_EQ(output([] { uciCommand("isready"); }), "readyok\n");
    // An unknown command gets no answer in UCI.
    EXPECT_EQ(output([] { uciCommand("xisready"); }), "");
}

TEST_F(UciProtocol, GoSetsTheLimitsAndPostsOneRequest) {
    runMode = Uci;
    // After e2e4 Black is to move, and that decides the engine's side and which clock counts.
    uciPosition("position startpos moves e2e4");

    uciCommand("go depth 6 nodes 5000");
    EXPECT_TRUE(engine.pending.pending);
    EXPECT_EQ(engine.pending.mode, SearchMode::Think);
    EXPECT_EQ(searchLimits.maxDepth, 6);
    EXPECT_EQ(searchLimits.maxNodes, 5000u);
    // Without a clock the time target is 10000, so only the given limits end the search.
    EXPECT_FLOAT_EQ(searchLimits.targetTime, 10000.0f) << "without a clock only the limits decide";
    EXPECT_EQ(engineSide, EngineBlack);
    engine.pending.pending = 0;

    uciCommand("go movetime 1000");
    // movetime 1000 gives a target of 0.98 with no extra time.
    EXPECT_FLOAT_EQ(searchLimits.targetTime, 0.98f);
    EXPECT_FLOAT_EQ(searchLimits.extraTime, 0.0f);
    // Limits from the earlier go are not kept: the depth is back to MaxSearchDepth.
    EXPECT_EQ(searchLimits.maxDepth, MaxSearchDepth);
    engine.pending.pending = 0;

    // Black to move with only White's time given: Black has 1 ms.
    uciCommand("go wtime 60000 winc 1000");
    // Black's clock is missing, so Black is counted as having 1 ms and the target falls below
    // 0.01.
    EXPECT_LT(searchLimits.targetTime, 0.01f);
    engine.pending.pending = 0;

    uciCommand("go infinite searchmoves e2e4 d7d5 e7e5");
    EXPECT_EQ(engine.pending.mode, SearchMode::Analyze);
    EXPECT_EQ(searchLimits.searchMoveCount, 2) << "e2e4 is no move of Black's and is left out";
    // Infinite analysis plays no side.
    EXPECT_EQ(engineSide, EngineNone);
    engine.pending.pending = 0;

    uciCommand("go ponder wtime 1000 btime 1000");
    EXPECT_EQ(engine.pending.mode, SearchMode::Ponder);
    engine.pending.pending = 0;
}

TEST_F(UciProtocol, GoBeforeTheEngineTookTheLastGoAnswersIt) {
    runMode = Uci;
    uciPosition("position startpos");
    // Two gos arrive with no thread to take the first one.
    std::string out = output([] {
        uciCommand("go depth 5");
        uciCommand("go depth 5");
    });
    // The output starts with the bestmove that answers the withdrawn first go.
    EXPECT_EQ(out.rfind("bestmove ", 0), 0u) << out;
    EXPECT_EQ(out.find("bestmove ", 1), std::string::npos) << "one answer for the withdrawn go: " << out;
    // The second request replaces the first in the single pending slot.
    EXPECT_TRUE(engine.pending.pending) << "the second go waits in the slot";
    engine.pending.pending = 0;
}

// "searchmoves" names root moves for every kind of "go", in the generator's
// form (a castling is the king taking its rook); "mate" ends the search at a
// mate that short and, without a depth, keeps the depth to what finding it takes.
TEST_F(UciProtocol, SearchMovesAndMateWithEveryGo) {
    runMode = Uci;
    // Both sides may castle either way, and White is to move.
    uciPosition("position fen r3k2r/pppq1ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPPQ1PPP/R3K2R w KQkq - 0 1");
    struct Case {
        const char* go;
        std::vector<const char*> moves;  // the generator's move words, in order
        int mateMoves, maxDepth;
    };
    // Castling words are stored as the king taking its rook, so e1g1 becomes e1h1 and e1c1 becomes
    // e1a1. Unreadable words and Black's a7a6 are dropped. A following keyword ends the move list.
    // mate 0 sets no mate limit.
    const Case cases[] = {
        {"go depth 6 searchmoves a2a3", {"a2a3"}, 0, 6},
        {"go movetime 500 searchmoves e1g1 h2h3", {"e1h1", "h2h3"}, 0, MaxSearchDepth},
        {"go wtime 1000 btime 1000 searchmoves e1c1 x1y2 a7a6", {"e1a1"}, 0, MaxSearchDepth},
        {"go nodes 1000 searchmoves c3d5 movetime 100", {"c3d5"}, 0, MaxSearchDepth},
        {"go mate 3", {}, 3, mateSearchDepth(3)},
        {"go mate 2 depth 12 searchmoves f3g5", {"f3g5"}, 2, 12},
        {"go mate 0", {}, 0, MaxSearchDepth},
        {"go ponder mate 1 wtime 1000 btime 1000", {}, 1, mateSearchDepth(1)},
    };
    for (const Case& c : cases) {
        uciCommand(c.go);
        ASSERT_EQ(searchLimits.searchMoveCount, int(c.moves.size())) << c.go;
        for (size_t i = 0; i < c.moves.size(); i++)
            EXPECT_EQ(searchLimits.searchMoves[i], coordinate(c.moves[i])) << c.go;
        EXPECT_EQ(searchLimits.mateMoves, c.mateMoves) << c.go;
        EXPECT_EQ(searchLimits.maxDepth, c.maxDepth) << c.go;
        // The slot is cleared so each go starts from an empty slot.
        engine.pending.pending = 0;
    }
    // Infinite analysis accepts a mate limit as well.
    uciCommand("go infinite mate 2");
    EXPECT_EQ(searchLimits.mateMoves, 2);
    engine.pending.pending = 0;
}
