/*
 * Exercises the FEN reader and writer and the position setup around them. Each case parses text
 * with positionFromFen or parseFen, then checks the Position fields, the castling record that was
 * passed in, and the text that fenOf writes back. Round trips through fenOf, together with perft
 * counts, confirm that rights and rook squares survive. A refused text must leave both Position
 * and CastlingInfo byte for byte unchanged and give a reason; in Gui mode that reason goes to the
 * shared status text under statusMutex. Tests that turn on chess960 turn it off again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chess/perft.h"
#include "chess/test_setup.h"
#include "common/run_mode.h"

namespace {

int sq(const char* name) { return makeSquare(name[0] - 'a', '8' - name[1]); }

// A full-move number is never carried into ply: "37 80" still gives ply 0. Only a black-to-move
// text without clock fields gets ply 1, and the writer prints full-move 1 in every case here.
TEST(Fen, ClockFieldsAndPly) {
    const struct {
        const char* in;
        int ply;
        int halfMoves;
        const char* out;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0, 0, StartFen},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", 1, 0,
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 0, 0,
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 37 80", 0, 37, "4k3/8/8/8/8/8/8/4K3 w - - 37 1"},
        {"8/8/8/8/8/8/8/K6k w - - bm Kb2; id x;", 0, 0, "8/8/8/8/8/8/8/K6k w - - 0 1"},
        // Clocks past the byte stay at its top, which still means "100 or more".
        {"4k3/8/8/8/8/8/8/4K3 w - - 255 80", 0, 255, "4k3/8/8/8/8/8/8/4K3 w - - 255 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 300 80", 0, 255, "4k3/8/8/8/8/8/8/4K3 w - - 255 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 65636 1", 0, 255, "4k3/8/8/8/8/8/8/4K3 w - - 255 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999999 1", 0, 255, "4k3/8/8/8/8/8/8/4K3 w - - 255 1"},
        // A target in the clock's place is no clock; tabs part fields as spaces do.
        {"8/8/8/8/8/8/8/K6k b - - 0.25", 0, 0, "8/8/8/8/8/8/8/K6k b - - 0 1"},
        {"8/8/8/8/8/8/8/K6k b - - 0.5 ; c9 \"1-0\";", 0, 0, "8/8/8/8/8/8/8/K6k b - - 0 1"},
        {"\t8/8/8/8/8/8/8/K6k\tb\t-\t-\t3\t1\t0.5", 0, 3, "8/8/8/8/8/8/8/K6k b - - 3 1"},
        {"8/8/8/8/8/8/8/K6k\tb\t-\t-", 1, 0, "8/8/8/8/8/8/8/K6k b - - 0 1"},
        // Each separator with no square since the one before it is an empty rank.
        {"   rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR w KQkq -", 0, 0, StartFen},
    };
    for (auto& c : cases) {
        Position pos = positionFromFen(c.in);
        EXPECT_EQ(pos.ply, c.ply) << c.in;
        EXPECT_EQ(pos.halfMoveClock, c.halfMoves) << c.in;
        EXPECT_EQ(fenOf(pos), c.out) << c.in;
    }
}

TEST(Fen, CastlingFieldForms) {
    // Copying currentCastling gives each parse its own record to fill. On the standard start,
    // "HAha", which names the rooks by file, must give the same rook squares and rook mask as
    // "KQkq".
    CastlingInfo shredder = currentCastling, standard = currentCastling;
    positionFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", shredder);
    positionFromFen(StartFen, standard);
    EXPECT_EQ(0, std::memcmp(shredder.rookSquare, standard.rookSquare, 4));
    EXPECT_EQ(shredder.rookMask, standard.rookMask);

    // Rooks b1 and g1, king d1, rights "KQ": the outermost rooks.
    CastlingInfo c960 = currentCastling;
    // Slot 0 of rookSquare holds the white king-side rook and slot 1 the white queen-side rook.
    Position pos = positionFromFen("1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/1R1K2R1 w KQ - 0 1", c960);
    EXPECT_EQ(c960.rookSquare[0], sq("g1"));
    EXPECT_EQ(c960.rookSquare[1], sq("b1"));
    // With chess960 set, the writer names the rooks by file letter, GB here. The flag is cleared
    // straight after because other tests read this global.
    chess960 = 1;
    EXPECT_EQ(fenOf(pos), "1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/1R1K2R1 w GB - 0 1");
    chess960 = 0;
}

// A letter for a file without a rook gives no right; with Chess960 off the
// writer names a rook by its file wherever "K" or "Q" would name another one,
// so that the text reads back as the same rights and the same moves.
TEST(Fen, CastlingLettersNameTheirOwnRook) {
    // On R3K1RR, "H" means the outer h1 rook, which "K" also names, so it is written as K. "G"
    // names the inner rook and must stay G. "A" is written as Q, since Q already means the a1
    // rook.
    const struct {
        const char* in;
        int rights;
        const char* out;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w C - 0 1", 0, "4k3/8/8/8/8/8/8/R3K2R w - - 0 1"},
        {"4k3/8/8/8/8/8/8/R3K2R w E - 0 1", 0, "4k3/8/8/8/8/8/8/R3K2R w - - 0 1"},  // the king's file
        {"4k3/8/8/8/8/8/8/R3K2R w CAg - 0 1", WhiteQueenSide, "4k3/8/8/8/8/8/8/R3K2R w Q - 0 1"},
        {"4k3/8/8/8/8/8/8/R3K1RR w G - 0 1", WhiteKingSide, "4k3/8/8/8/8/8/8/R3K1RR w G - 0 1"},
        {"4k3/8/8/8/8/8/8/R3K1RR w GA - 0 1", WhiteKingSide | WhiteQueenSide,
         "4k3/8/8/8/8/8/8/R3K1RR w GQ - 0 1"},
        {"4k3/8/8/8/8/8/8/R3K1RR w H - 0 1", WhiteKingSide, "4k3/8/8/8/8/8/8/R3K1RR w K - 0 1"},
        {"4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", WhiteQueenSide, "4k3/8/8/8/8/8/8/RR2K3 w B - 0 1"},
        {"rr2k1rr/8/8/8/8/8/8/4K3 b gb - 0 1", BlackKingSide | BlackQueenSide, "rr2k1rr/8/8/8/8/8/8/4K3 b gb - 0 1"},
        {"rr2k1rr/8/8/8/8/8/8/4K3 b ha - 0 1", BlackKingSide | BlackQueenSide, "rr2k1rr/8/8/8/8/8/8/4K3 b kq - 0 1"},
        {StartFen, 15, StartFen},
    };
    // Reading the written text back must give the same rook squares and the same perft(3), which
    // would differ if a right had moved to another rook.
    for (auto& c : cases) {
        CastlingInfo castling{}, again{};
        Position pos = positionFromFen(c.in, castling);
        EXPECT_EQ(pos.castlingRights, c.rights) << c.in;
        EXPECT_EQ(fenOf(pos), c.out) << c.in;
        Position back = positionFromFen(fenOf(pos), again);
        EXPECT_EQ(0, std::memcmp(again.rookSquare, castling.rookSquare, 4)) << c.in;
        EXPECT_EQ(perft(back, 3), perft(pos, 3)) << c.in;
    }
}

// The positions of a loaded list share the castling record that the last line
// read left behind: the writer names the rooks of the position's own board.
TEST(Fen, WriterNamesTheRooksOfItsOwnBoard) {
    // The shared record holds the e-file rooks while pos stands on the start board. fenOf must go
    // by pos.board, giving KQkq, and in Chess960 form HAha for the rooks actually on the h- and
    // a-files.
    CastlingInfo shared{}, own{};
    positionFromFen("4rk2/8/8/8/8/8/8/4RK2 w - - 0 1", shared);  // rooks recorded on the e-file
    Position pos = positionFromFen(StartFen, own);
    pos.castling = &shared;
    EXPECT_EQ(fenOf(pos), StartFen);
    chess960 = 1;
    EXPECT_EQ(fenOf(pos), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
    chess960 = 0;
}

// A square is kept only when a pawn just pushed past it and a pawn of the side to move can take on
// it; any other square becomes NoSquare.
TEST(Fen, EnPassantSquareIsKeptOnlyWhenUsable) {
    const struct {
        const char* fen;
        int enPassant;
    } cases[] = {
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", sq("e3")},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", NoSquare},  // no capturer
        {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", NoSquare},                                // no pushed pawn
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e3 0 1", NoSquare},                             // wrong rank
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", sq("e6")},
    };
    for (auto& c : cases) {
        Position pos = positionFromFen(c.fen);
        EXPECT_EQ(pos.enPassant, c.enPassant) << c.fen;
        // The key must match one computed from the field as kept, so a dropped square leaves no
        // trace in the hash.
        EXPECT_EQ(pos.hash, computeHash(pos.board, pos.sideToMove, pos.enPassant, pos.castlingRights)) << c.fen;
    }
}

TEST(Fen, RefusedTextsChangeNothing) {
    initChessOnce();
    const char* bad[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN",                  // 63 squares
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",                 // no side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQQBNR w KQkq - 0 1",    // no white king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w KQkq - 0 1",    // two kings
        "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1",                             // king can be captured
        "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1",                       // nine pawns
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",                              // pawn on the last rank
        "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",                              // pawn on the first rank
        "4k3/8/NNNNNNNN/8/8/8/PPPPPPPP/4K3 w - - 0 1",                 // eight knights beside eight pawns
        "4k3/8/QQQQQQQQ/RRRRRRRR/8/8/8/4K3 b - - 0 1",                 // sixteen pieces
        "",
    };
    // The start has all four rights, so any write into the castling record by a refused text would
    // show in the memcmp.
    CastlingInfo castling = currentCastling;
    Position pos = positionFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", castling);
    for (const char* fen : bad) {
        Position before = pos;
        CastlingInfo castlingBefore = castling;
        bool ok = parseFen(pos, fen, castling);
        EXPECT_FALSE(ok) << fen;
        EXPECT_EQ(0, std::memcmp(&before, &pos, sizeof pos)) << fen;
        EXPECT_EQ(0, std::memcmp(&castlingBefore, &castling, sizeof castling)) << fen;
    }
}

// Each field takes only what it can hold, and the reason names what was wrong.
TEST(Fen, GarbageIsRefusedWithItsReason) {
    initChessOnce();
    const struct {
        const char* fen;
        const char* reason;
    } cases[] = {
        {"rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "Not a valid Position (Character 'x' is not allowed in the board.)"},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "Not a valid Position (Character '9' is not allowed in the board.)"},
        {"rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "Not a valid Position (Character '0' is not allowed in the board.)"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR xyzb KQkq - 0 1",
         "Not a valid Position (The side to move must be w or b.)"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR W KQkq - 0 1",
         "Not a valid Position (The side to move must be w or b.)"},
        {"8/8/8/3k/8/8/8/4K3 w - -", "Not a valid Position (Rank 5 does not add up to eight squares.)"},
        {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "Not a valid Position (Rank 7 does not add up to eight squares.)"},
        {"rnbqkbnr/pppppppp/44k/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",
         "Not a valid Position (Rank 6 does not add up to eight squares.)"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",
         "Not a valid Position (Rank 1 does not add up to eight squares.)"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1",
         "Not a valid Position (Character 'x' is not allowed in the castling field.)"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1",
         "Not a valid Position (The en-passant field must be - or a square.)"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 1x 1",
         "Not a valid Position (The half-move clock must be a number.)"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0.5x 1",
         "Not a valid Position (The half-move clock must be a number.)"},
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "Not a valid Position (King can be captured.)"},
        {"4k3/8/8/8 w - - 0 1", "Not a valid Position, not enough squares"},
    };
    // The same pos serves every case, so a partial write from one refused text would also fail the
    // next comparison.
    CastlingInfo castling = currentCastling;
    Position pos = positionFromFen(StartFen, castling);
    for (auto& c : cases) {
        Position before = pos;
        std::string reason;
        EXPECT_FALSE(parseFen(pos, c.fen, castling, &reason)) << c.fen;
        EXPECT_EQ(reason, c.reason) << c.fen;
        EXPECT_EQ(0, std::memcmp(&before, &pos, sizeof pos)) << c.fen;
    }
    // A successful parse sets a stale reason back to empty; operations after the fields, such as
    // "bm Kb2;", are not an error.
    std::string reason = "stale";
    EXPECT_TRUE(parseFen(pos, "8/8/8/8/8/8/8/K6k w - - bm Kb2; id x;", castling, &reason));
    EXPECT_EQ(reason, "");
}

TEST(Fen, ValidationMessagesInTheGraphicalMode) {
    initChessOnce();
    const struct {
        const char* fen;
        const char* message;
    } cases[] = {
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "Not a valid Position\n(King can be captured.)"},
        {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", "Not a valid Position\n(Too many pawns.)"},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", "Not a valid Position\n(Missing king or kings.)"},
        {"4k3/8/8/8/8/8/8/4KK2 w - - 0 1", "Not a valid Position\n(Too many kings.)"},
        {"4k3/8/8/8 w - - 0 1", "Not a valid Position, not enough squares"},
    };
    // In Gui mode a refused text puts its reason on its own line in statusText and flags
    // StatusNewMessage. Resetting the state to StatusShown makes each case raise the flag anew.
    runMode = Gui;
    for (auto& c : cases) {
        Position pos;
        EXPECT_FALSE(parseFen(pos, c.fen, currentCastling));
        std::lock_guard<std::mutex> lock(statusMutex);
        EXPECT_EQ(statusText, c.message);
        EXPECT_EQ(statusState, uint32_t(StatusNewMessage));
        statusState = StatusShown;
    }
    // In Uci mode a refused text leaves the status text untouched.
    runMode = Uci;
    statusText.clear();
    Position pos;
    EXPECT_FALSE(parseFen(pos, cases[0].fen, currentCastling));
    EXPECT_TRUE(statusText.empty());
    runMode = Gui;
}

TEST(Fen, LongAndUnterminatedInput) {
    initChessOnce();
    // 100000 spaces and 5000 stray letters after a full FEN do not make it fail.
    std::string longText = std::string(StartFen) + std::string(100000, ' ') + std::string(5000, 'x');
    Position pos;
    EXPECT_TRUE(parseFen(pos, longText, currentCastling));
    // Only `length` characters are read, with no terminating zero needed.
    char exact[] = {'8', '/', '8', '/', '8', '/', '8', '/', '8', '/', '8', '/', '8', '/', 'K', '6', 'k', ' ', 'w'};
    // The length overload reads exactly sizeof exact characters, 19 here, from an array with no
    // terminating zero.
    EXPECT_TRUE(parseFen(pos, exact, sizeof exact, currentCastling));
    // A clock of 5000 digits does not make the parse fail.
    std::string digits = std::string("8/8/8/8/8/8/8/K6k w - - ") + std::string(5000, '9');
    EXPECT_TRUE(parseFen(pos, digits, currentCastling));
}

TEST(PositionSetup, Chess960Numbers) {
    initChessOnce();
    const struct {
        int number;
        const char* whiteRow;
    } cases[] = {{518, "RNBQKBNR"}, {0, "BBQNNRKR"}, {959, "RKRNNQBB"}};
    // Chess960 starts are numbered 0 to 959, and 518 is the standard array.
    for (auto& c : cases) {
        CastlingInfo castling = currentCastling;
        Position pos{};
        pos.castling = &castling;
        setupChess960(pos, c.number);
        std::string row;
        // makeSquare(f, 7) walks rank 1 from a to h.
        for (int f = 0; f < 8; f++) row += PieceLetters[pos.board[makeSquare(f, 7)]];
        EXPECT_EQ(row, c.whiteRow) << c.number;
    }
}

TEST(PositionSetup, MovesUpdateRightsAndEnPassant) {
    CastlingInfo castling = currentCastling;
    Position pos = positionFromFen(StartFen, castling);
    // The double push from the start gets no en-passant square, because no black pawn can take on
    // e3; d7-d5 beside the white pawn on e5 does get d6.
    makeMove(pos, encodeMove(sq("e2"), sq("e4")));
    EXPECT_EQ(pos.enPassant, NoSquare);
    Position p2 = positionFromFen("rnbqkbnr/1ppppppp/p7/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", castling);
    makeMove(p2, encodeMove(sq("d7"), sq("d5")));
    EXPECT_EQ(p2.enPassant, sq("d6"));

    // Capturing the rook on h8 ends right k whatever captures it.
    Position bishop = positionFromFen("r3k2r/8/8/8/8/8/1B6/R3K3 w Qkq - 0 1", castling);
    makeMove(bishop, encodeMove(sq("b2"), sq("h8")));
    // Qkq without k leaves the two queen-side rights.
    EXPECT_EQ(bishop.castlingRights, WhiteQueenSide | BlackQueenSide);

    // Castling with the king already on g1 leaves it there.
    Position g1 = positionFromFen("4k3/8/8/8/8/8/8/6KR w H - 0 1", castling);
    // Castling is encoded as the king's move onto its own rook's square, g1 to h1, and the rook
    // ends on f1.
    makeMove(g1, encodeMove(sq("g1"), sq("h1")));
    EXPECT_EQ(g1.board[sq("g1")], makePieceCode(White, King));
    EXPECT_EQ(g1.board[sq("f1")], makePieceCode(White, Rook));
    EXPECT_EQ(g1.board[sq("h1")], EmptySquare);
}

TEST(PositionSetup, HalfMoveClockStopsAtTheTopOfItsByte) {
    const struct {
        const char* fen;
        int after;
    } cases[] = {{"4k3/8/8/8/8/8/8/4K3 w - - 99 80", 100}, {"4k3/8/8/8/8/8/8/4K3 w - - 254 80", 255},
                 {"4k3/8/8/8/8/8/8/4K3 w - - 255 80", 255}};
    // A quiet king move adds one to the clock: 99 becomes 100 and 254 becomes 255, but 255 stays
    // 255.
    for (auto& c : cases) {
        Position pos = positionFromFen(c.fen);
        makeMove(pos, encodeMove(sq("e1"), sq("e2")));
        EXPECT_EQ(pos.halfMoveClock, c.after) << c.fen;
    }
}

TEST(PositionSetup, TransformMirrorsColours) {
    CastlingInfo castling = currentCastling;
    Position pos = positionFromFen("r3k2r/pp3ppp/8/3N4/8/8/PPP2PPP/R3K2R w Kq - 5 20", castling);
    Position out{};
    // Mode 1 flips the board top to bottom and swaps the colours: the white knight on d5 becomes a
    // black knight on d4, White to move becomes Black to move, Kq becomes Qk, and the half-move
    // clock 5 is kept.
    transformPosition(pos, out, 1);
    EXPECT_EQ(fenOf(out), "r3k2r/ppp2ppp/8/8/3n4/8/PP3PPP/R3K2R b Qk - 5 1");
}

}  // namespace
