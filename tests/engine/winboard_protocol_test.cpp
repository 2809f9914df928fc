// The WinBoard protocol without engine threads: the level command, move
// recognition, thinking lines, the command dispatch, the opponent's moves with
// their announcements, and the ponder decision.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "chess/fen.h"
#include "chess/move_text.h"
#include "engine/engine_threads.h"
#include "engine/startup.h"
#include "engine/winboard/winboard.h"
#include "search/search_thread.h"
#include "tests/engine/protocol_test_support.h"

namespace {

// Reads a move word into a Move without any position, so it can build moves that are illegal where
// they are played.
Move coordinate(const char* text) { return parseCoordinateMove(text); }

}  // namespace

using WinBoardProtocol = ProtocolTest;

// parseLevel reads the moves per period, the minutes with optional ":seconds", and the increment
// in seconds.
TEST(WinBoardParsing, LevelCommand) {
    struct Case {
        const char* arguments;
        int32_t moves;
        float minutes, increment;
        int32_t baseSeconds;  // what the game log gives
    };
    // "2:30" is 2.5 minutes and 150 seconds. "0:05" is five seconds. A missing increment is 0, and
    // an empty line gives zeros throughout.
    const Case cases[] = {
        {"40 5 0", 40, 5.0f, 0.0f, 300},
        {"0 2:30 1", 0, 2.5f, 1.0f, 150},
        {"0 0:05 0.1", 0, 5 * 0.016666668f, 0.1f, 5},
        {"30 1", 30, 1.0f, 0.0f, 60},
        {"", 0, 0.0f, 0.0f, 0},
        // The minutes in single precision come to a hair below 5459 seconds.
        {"0 90:59 0", 0, 90.0f + 59 * 0.016666668f, 0.0f, 5459},
    };
    // For "90:59" the float minutes times 60 falls a hair under 5459, yet baseSeconds must be
    // exactly 5459.
    for (const Case& c : cases) {
        LevelSetting level = parseLevel(c.arguments);
        EXPECT_EQ(level.movesPerPeriod, c.moves) << c.arguments;
        // Minutes are compared as floats within a few ulps.
        EXPECT_FLOAT_EQ(level.minutes, c.minutes) << c.arguments;
        EXPECT_FLOAT_EQ(level.incrementSeconds, c.increment) << c.arguments;
        EXPECT_EQ(level.baseSeconds, c.baseSeconds) << c.arguments;
    }
}

TEST(WinBoardParsing, MoveLines) {
    // Coordinate moves, with or without a promotion letter, and castling letters count as moves.
    // Commands and a lone square do not.
    for (const char* line : {"e2e4", "e7e8q", "O-O", "O-O-O", "b1c3"}) EXPECT_TRUE(looksLikeMove(line)) << line;
    for (const char* line : {"time 3000", "go", "e2", "post", "?", "level 40 5 0"})
        EXPECT_FALSE(looksLikeMove(line)) << line;
}

TEST(WinBoardFormat, ThinkingLines) {
    initChessOnce();
    auto thread = std::make_unique<SearchThread>();
    thread->rootPosition = positionFromFen(StartFen);
    thread->depth = 5;
    PvLine& line = thread->pvLines[0];
    line.score = 20;
    line.pv.moves[0] = coordinate("e2e4");
    line.pv.moves[1] = coordinate("e7e5");
    line.pv.moves[2] = coordinate("e1e3");  // illegal here: the text stops
    line.pv.length = 3;
    Position none{};
    // The arguments are thread, nodes, bound, elapsed ms, ponder move, the position before it, and
    // a pondering flag. The line reads depth 5, score 20, time in centiseconds (1234 ms becomes
    // 123), nodes 4000, then SAN moves up to the illegal e1e3.
    EXPECT_EQ(formatThinking(*thread, 4000, 0, 1234, NullMove, none, false), "5 20 123 4000 e4  e5  \n");
    // Bound 1 keeps one move and adds [++]; bound 2 keeps two moves and adds [--].
    EXPECT_EQ(formatThinking(*thread, 4000, 1, 1234, NullMove, none, false), "5 20 123 4000 e4 [++] \n");
    EXPECT_EQ(formatThinking(*thread, 4000, 2, 1234, NullMove, none, false), "5 20 123 4000 e4  e5 [--] \n");

    // The root is the position after d2d4, with Black to move.
    thread->rootPosition = positionAfter(StartFen, {"d2d4"});
    line.pv.moves[0] = coordinate("d7d5");
    line.pv.length = 1;
    Position beforePonder = positionFromFen(StartFen);
    // While pondering, the score 20 is turned to -20 for White's side, and the pondered move d4
    // comes first in braces.
    EXPECT_EQ(formatThinking(*thread, 10, 0, 0, coordinate("d2d4"), beforePonder, true), "5 -20 0 10 { d4 } d5  \n")
        << "Black's score from White's point of view, the pondered move first";
}

TEST_F(WinBoardProtocol, FeaturesPingAndQuietCommands) {
    runMode = WinBoard;
    EXPECT_EQ(output([] { wbCommand("protover 2"); }),
              std::string("feature myname=\"") + engineName + "\" name=1 setboard=1 ping=1 smp=1\n" +
                  "feature variants=\"normal,fischerandom\"\nfeature done=1\n");
    EXPECT_EQ(output([] { wbCommand("ping 7"); }), "pong 7\n");
    // A ping without a number answers pong 0.
    EXPECT_EQ(output([] { wbCommand("ping"); }), "pong 0\n");
    EXPECT_EQ(output([] { wbCommand("accepted ping"); }), "");

    // None of these commands writes an answer.
    std::string quiet = output([] {
        // The trailing carriage return is stripped from the name, and the words "Go" and "Quit"
        // inside it stay part of the name.
        wbCommand("name Go Quit Player\r");
        // sd 1000 leaves maxDepth at MaxSearchDepth.
        wbCommand("sd 1000");
        // cores 999 leaves requestedThreads at MaxSearchThreads.
        wbCommand("cores 999");
        wbCommand("level 40 5 0");
        wbCommand("time 29000");
        wbCommand("otim 31000");
        wbCommand("variant fischerandom");
        wbCommand("post");
        wbCommand("hard");
        // Accepted and deliberately left without effect.
        for (const char* ignored : {"xboard", "rejected usermove", "random", "computer", "rating 2100 1900",
                                    "ics -", "white", "black", "hint", "bk", "."})
            wbCommand(ignored);
    });
    EXPECT_EQ(quiet, "");
    EXPECT_EQ(getPlayerName(activeSettings), "Go Quit Player");
    EXPECT_EQ(wbQuit, 0) << "a name holding quit is a name";
    EXPECT_FALSE(engine.pending.pending) << "and holding go it starts nothing";
    EXPECT_EQ(searchLimits.maxDepth, MaxSearchDepth);
    EXPECT_EQ(engine.requestedThreads, MaxSearchThreads);
    EXPECT_EQ(movesPerPeriod, 40);
    EXPECT_FLOAT_EQ(wbClock.gameMinutes, 5.0f);
    // time and otim are stored as the numbers that were given.
    EXPECT_FLOAT_EQ(wbTimeLeft, 29000.0f);
    EXPECT_FLOAT_EQ(wbOpponentTimeLeft, 31000.0f);
    EXPECT_EQ(chess960, 1);
    EXPECT_EQ(postThinking.load(), 1);
    // hard turns pondering on; easy later turns it off.
    EXPECT_EQ(engine.ponderEnabled, 1u);
    wbCommand("nopost");
    wbCommand("easy");
    EXPECT_EQ(postThinking.load(), 0);
    EXPECT_EQ(engine.ponderEnabled, 0u);
    wbCommand("quit");
    // quit only sets the flag.
    EXPECT_EQ(wbQuit, 1);
}

TEST_F(WinBoardProtocol, UnknownCommandsAndIllegalMovesAreAnswered) {
    runMode = WinBoard;
    // force makes the engine play neither side, so legal moves start no search.
    wbCommand("force");
    struct Case {
        const char* line;
        const char* answer;
    };
    // usermove is not known as a command here, and st is unknown. e7e5 is not White's move, and
    // e1g1 and O-O are blocked at the start.
    const Case cases[] = {
        {"xyzzy", "Error (unknown command): xyzzy\n"},
        {"usermove e2e4", "Error (unknown command): usermove\n"},
        {"st 30", "Error (unknown command): st\n"},
        {"e2e5", "Illegal move: e2e5\n"},
        {"e7e5", "Illegal move: e7e5\n"},
        {"e1g1", "Illegal move: e1g1\n"},
        {"O-O", "Illegal move: O-O\n"},
        {"e2e4", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(output([&] { wbCommand(c.line); }), c.answer) << c.line;
    // Only the final e2e4 changed the position.
    EXPECT_EQ(currentPosition.hash, positionAfter(StartFen, {"e2e4"}).hash) << "only the legal move was played";
}

// From a refused "setboard" until "new" or an accepted one the engine has no
// position of the interface's: it neither searches nor takes moves.
TEST_F(WinBoardProtocol, RefusedSetboardIsToldAndNothingIsSearched) {
    runMode = WinBoard;
    // The three FENs are refused for a capturable king, a bad character and no board at all.
    const char* refused[][2] = {
        {"setboard 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",
         "tellusererror Illegal position: Not a valid Position (King can be captured.)\n"},
        {"setboard not/a/fen w - -", "tellusererror Illegal position: Not a valid Position (Character 'o' is not allowed in the board.)\n"},
        {"setboard", "tellusererror Illegal position: Not a valid Position, not enough squares\n"},
    };
    for (const char* const* c : refused) {
        // Each refusal is cleared once by "new" and once by a good setboard.
        for (const char* accept : {"new", "setboard 4k3/8/8/8/8/8/8/4R1K1 b - - 0 1"}) {
            wbCommand("new");
            wbCommand("force");
            // A move is played before the refusal, so the refusal must drop a real position.
            wbCommand("e2e4");
            EXPECT_EQ(output([&] { wbCommand(c[0]); }), c[1]);
            EXPECT_EQ(output([] { wbCommand("go"); }),
                      "Error (no position, the last setboard was refused): go\n");
            EXPECT_EQ(output([] { wbCommand("e7e5"); }),
                      "Illegal move (no position, the last setboard was refused): e7e5\n");
            EXPECT_EQ(output([] { wbCommand("analyze"); }),
                      "Error (no position, the last setboard was refused): analyze\n");
            EXPECT_FALSE(engine.pending.pending) << c[0];
            wbCommand("exit");

            // The accepting command writes nothing.
            EXPECT_EQ(output([&] { wbCommand(accept); }), "") << accept;
            wbCommand("go");
            EXPECT_TRUE(engine.pending.pending) << "searched again after " << accept;
            engine.pending.pending = 0;
        }
    }
}

TEST_F(WinBoardProtocol, SetboardUndoAndRemoveInForceMode) {
    runMode = WinBoard;
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    wbCommand("force");
    wbCommand(std::string("setboard ") + fen);
    EXPECT_EQ(currentPosition.hash, positionFromFen(fen).hash);
    std::string out = output([] {
        wbCommand("f1b5");
        wbCommand("a7a6");
        wbCommand("b5a4");
    });
    EXPECT_EQ(out, "") << "no answer in force mode";
    EXPECT_FALSE(engine.pending.pending);
    // undo takes back one ply, b5a4.
    wbCommand("undo");
    EXPECT_EQ(currentPosition.hash, positionAfter(fen, {"f1b5", "a7a6"}).hash);
    // remove takes back two more plies, a7a6 and f1b5.
    wbCommand("remove");
    EXPECT_EQ(currentPosition.hash, positionFromFen(fen).hash);
}

// Moves past the record's 996 plies are played but not recorded: the repetition
// test reads only recorded keys (no read past the key history at 2,000 plies and
// more), a take-back within the record rebuilds the right position, and one that
// would need unrecorded moves is refused instead of rebuilding an earlier one.
TEST_F(WinBoardProtocol, GamesLongerThanTheRecord) {
    runMode = WinBoard;
    // The knights go out and back, so every fourth ply restores the start position.
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    wbCommand("force");
    auto play = [&](int plies) {
        output([&] {
            // The move is picked by ply % 4, which keeps the shuffle in step after an undo.
            for (int i = 0; i < plies; i++) wbCommand(shuffle[currentPosition.ply % 4]);
        });
    };
    play(MaxRecordedPlies + 1);
    ASSERT_EQ(currentPosition.ply, MaxRecordedPlies + 1);
    // The ply past the record is played but not recorded.
    EXPECT_EQ(currentGame.plyCount, MaxRecordedPlies);
    // Taking back the unrecorded last ply is accepted silently.
    EXPECT_EQ(output([] { wbCommand("undo"); }), "");
    EXPECT_EQ(currentPosition.ply, MaxRecordedPlies);
    // The start hash shows the recorded plies end on a multiple of four.
    EXPECT_EQ(currentPosition.hash, positionFromFen(StartFen).hash);

    play(2 * GameRecordSlots + 101 - currentPosition.ply);
    ASSERT_EQ(currentPosition.ply, 2 * GameRecordSlots + 101);
    Position before = currentPosition;
    // A take-back here would need unrecorded moves, so it is refused rather than rebuilt from the
    // record.
    EXPECT_EQ(output([] { wbCommand("undo"); }), "Error (game too long to take back): undo\n");
    EXPECT_EQ(output([] { wbCommand("remove"); }), "Error (game too long to take back): remove\n");
    // The refused take-backs leave the position unchanged byte for byte.
    EXPECT_EQ(0, std::memcmp(&before, &currentPosition, sizeof before));
}

TEST_F(WinBoardProtocol, OpponentMovesAndTheirAnnouncements) {
    runMode = WinBoard;
    // The engine plays no side, so an opponent's move starts no search.
    engineSide = EngineNone;
    struct Case {
        const char* fen;
        const char* move;
        const char* announcement;
    };
    // The halfmove clock at 99 reaches 100 with a quiet rook move and draws. From 98 it reaches
    // only 99, so nothing is announced.
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "1-0 {White Mates}\n"},
        {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1", "0-1 {Black Mates}\n"},
        {"8/8/4k3/8/8/4K3/8/R7 w - - 99 80", "a1a2", "1/2-1/2 {Draw by 50 Move Rule}\n"},
        {"8/8/4k3/8/8/4K3/8/R7 w - - 98 80", "a1a2", ""},
        {"8/8/4k3/8/8/4K3/8/R7 w - - 0 80", "a1a9", "Illegal move: a1a9\n"},
    };
    for (const Case& c : cases) {
        currentPosition = positionFromFen(c.fen);
        // The game's start is set to the test position so that the record matches it.
        currentGame.startPosition = currentPosition;
        EXPECT_EQ(output([&] { wbOpponentMove(c.move, currentPosition); }), c.announcement) << c.fen;
    }
    // The illegal a1a9 left the last FEN in place.
    EXPECT_EQ(currentPosition.hash, positionFromFen(cases[4].fen).hash) << "an illegal move changes nothing";

    // The engine plays the side to move: the opponent's move asks for a search.
    wbNewGame();
    // After wbNewGame, the move e2e4 gives the engine the side to move, Black.
    wbCommand("e2e4");
    EXPECT_TRUE(engine.pending.pending);
    EXPECT_EQ(engine.pending.mode, SearchMode::Think);
    EXPECT_EQ(engine.pending.position.hash, positionAfter(StartFen, {"e2e4"}).hash);
    engine.pending.pending = 0;
}

TEST_F(WinBoardProtocol, PonderHitAndMissAreDecidedOnTheBoard) {
    runMode = WinBoard;
    // engine.current is written directly in this test, so it is saved here and restored at the
    // end.
    SearchRequest savedCurrent = engine.current;
    struct Case {
        const char* reply;
        EngineSide side;
        uint32_t state;
    };
    // A miss with the engine to move would start a search, which waits for the
    // pondering thread this test does not have: the miss is checked in force mode.
    const Case cases[] = {{"e7e5", EngineWhite, PonderHit}, {"c7c5", EngineNone, PonderMiss}};
    for (const Case& c : cases) {
        currentPosition = positionAfter(StartFen, {"e2e4"});
        engineSide = c.side;
        // This fakes a running ponder search on the predicted reply e7e5.
        engine.current.position = positionAfter(StartFen, {"e2e4", "e7e5"});
        engine.current.mode = SearchMode::Ponder;
        engine.current.pending = 1;
        engine.ponderState.store(Pondering);
        // The reply played on the board is compared with the pondered position to decide between
        // hit and miss.
        wbOpponentMove(c.reply, currentPosition);
        EXPECT_EQ(engine.ponderState.load(), c.state) << c.reply;
        // Neither case posts a new request.
        EXPECT_FALSE(engine.pending.pending) << "a hit goes on with the ponder search";
    }
    engine.current = savedCurrent;
}
