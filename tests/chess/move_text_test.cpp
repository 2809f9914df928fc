// Move text: the three output forms, SAN and long-algebraic decoding, playing
// moves from text and from squares, and a read-back of every legal move of many
// positions in every form.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "chess/game_record.h"
#include "chess/move_text.h"
#include "chess/movegen.h"
#include "chess/test_setup.h"
#include "chess/zobrist.h"
#include "common/run_mode.h"

namespace {

// Sets the Chess960 flag for one test and puts the old value back.
struct Chess960Flag {
    // Value of the global chess960 flag when the guard was made; the destructor writes it back, so
    // one test case's setting does not leak into the next.
    uint8_t saved;
    // The flag is stored as 0 or 1, not as the bool itself.
    explicit Chess960Flag(bool on) : saved(chess960) { chess960 = on ? 1 : 0; }
    ~Chess960Flag() { chess960 = saved; }
};

// Works like Chess960Flag, but for the global runMode. Nested in the square-move test so that each
// of the three modes is restored before the next one is set.
struct RunModeGuard {
    RunMode saved;
    explicit RunModeGuard(RunMode mode) : saved(runMode) { runMode = mode; }
    ~RunModeGuard() { runMode = saved; }
};

// One GameRecord shared by every test that must pass a record to applyTextMove with recording
// turned off. It is made on the first call and kept for the rest of the run; its contents are
// never checked.
GameRecord& scratchRecord() {
    static std::unique_ptr<GameRecord> record = std::make_unique<GameRecord>();
    return *record;
}

// The legal move written as from and to square (castling as king takes rook)
// with an optional promotion letter; 0xFFFF when there is none.
Move legalMove(const Position& pos, const char* coordinate) {
    // The text is parsed without the position, then kept only if it equals a generated legal move,
    // so a mistyped case yields 0xFFFF and fails the caller's assertion instead of testing an
    // illegal move.
    Move wanted = parseCoordinateMove(coordinate);
    MoveList legal;
    generateLegalMoves(pos, legal, AllPromotions);
    for (int i = 0; i < legal.count; i++)
        if (legal.moves[i] == wanted) return wanted;
    // Sentinel for "not legal here"; callers compare against it directly.
    return 0xFFFF;
}

// Same placement, side, rights, en-passant square and key.
bool sameGameState(const Position& a, const Position& b) {
    // Compares the whole board array byte for byte and also the key, so a move path that updates
    // the squares but not the hash still fails. Ply and the move clocks are not compared, so those
    // fields in the expected FENs are not checked here.
    return std::memcmp(a.board, b.board, sizeof a.board) == 0 && a.sideToMove == b.sideToMove &&
           a.castlingRights == b.castlingRights && a.enPassant == b.enPassant && a.hash == b.hash;
}

// "e2" gives file and row, "g" only the file, "" neither.
int squareFile(const char* square) { return square[0] >= 'a' && square[0] <= 'h' ? square[0] - 'a' : -1; }
// Rows count from 0 at rank 8: for "e2", file 'e' - 'a' = 4 and row '8' - '2' = 6. Checking
// square[0] first stops the read at the terminator of "", and "g" gives -1 because square[1] is
// the terminator.
int squareRow(const char* square) { return square[0] && square[1] >= '1' && square[1] <= '8' ? '8' - square[1] : -1; }

// Both sides have every castling right and empty squares between king and rooks, so all four
// castlings are legal.
const char* const CastlingFen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
// White knights on b1 and f3 can both reach d2; they stand on different files and ranks.
const char* const KnightsFen = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";
// The bishop on d5 pins the f3 knight to the king on h1 along the long diagonal, so only the b1
// knight can reach d2.
const char* const PinnedKnightFen = "4k3/8/8/3b4/8/5N2/8/1N5K w - - 0 1";
// The e5 pawn can take en passant on d6.
const char* const EnPassantFen = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2";
// e7xd8 wins the rook. Promoting to a queen or rook there mates, because the king's own pawns
// block its escape; the push e8 gives check.
const char* const PromotionMateFen = "3r2k1/4Pppp/8/8/8/8/8/4K3 w - - 0 1";
// Chess960 position with the king on f1 and castling right H for the rook on h1.
const char* const Chess960KingF1Fen = "4k3/8/8/8/8/8/8/5K1R w H - 0 1";

// One expected rendering of a legal move. SAN ends with one space, long algebraic is padded with
// spaces to seven characters when shorter, and the coordinate form has no padding.
struct TextCase {
    const char* fen;
    const char* move;  // castling as king takes rook
    MoveTextMode mode;
    bool chess960;
    // Exact buffer contents expected after moveToText, trailing spaces included.
    const char* text;
};

// Castling in the coordinate form comes out as the king's destination (e1g1) when chess960 is off.
// With the flag on it is written as king takes rook (e1h1).
const TextCase TextCases[] = {
    {StartFen, "e2e4", LongAlgebraic, false, "e2-e4  "},
    {StartFen, "g1f3", LongAlgebraic, false, "Ng1-f3 "},
    {StartFen, "g1f3", San, false, "Nf3 "},
    {StartFen, "g1f3", Coordinate, false, "g1f3"},
    // Disambiguation: file when the rival stands on another file, rank when on the same.
    {KnightsFen, "b1d2", San, false, "Nbd2 "},
    {KnightsFen, "f3d2", San, false, "Nfd2 "},
    {KnightsFen, "b1d2", LongAlgebraic, false, "Nb1-d2 "},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", San, false, "R1a3 "},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a5a3", San, false, "R5a3 "},
    {"4k3/Q7/8/8/3n4/8/8/Q3K1Q1 w - - 0 1", "a1d4", San, false, "Qa1xd4 "},
    {"4k3/Q7/8/8/3n4/8/8/Q3K1Q1 w - - 0 1", "a7d4", San, false, "Qa7xd4 "},
    {"4k3/Q7/8/8/3n4/8/8/Q3K1Q1 w - - 0 1", "g1d4", San, false, "Qgxd4 "},
    {"4k3/Q7/8/8/3n4/8/8/Q3K1Q1 w - - 0 1", "a1d4", LongAlgebraic, false, "Qa1xd4 "},
    // A pinned rival cannot reach the square, so it needs no disambiguation.
    {PinnedKnightFen, "b1d2", San, false, "Nd2 "},
    {EnPassantFen, "e5d6", San, false, "exd6 "},
    {EnPassantFen, "e5d6", LongAlgebraic, false, "e5xd6  "},
    {PromotionMateFen, "e7d8q", San, false, "exd8=Q# "},
    {PromotionMateFen, "e7d8q", LongAlgebraic, false, "e7xd8=Q#"},
    {PromotionMateFen, "e7d8q", Coordinate, false, "e7d8q"},
    {PromotionMateFen, "e7d8n", San, false, "exd8=N "},
    {PromotionMateFen, "e7e8q", San, false, "e8=Q+ "},
    {PromotionMateFen, "e7e8r", Coordinate, false, "e7e8r"},
    {PromotionMateFen, "e7e8b", LongAlgebraic, false, "e7-e8=B"},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1q", LongAlgebraic, false, "a2-a1=Q+"},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1n", San, false, "a1=N "},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1n", Coordinate, false, "a2a1n"},
    {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", "f1b5", LongAlgebraic, false, "Bf1-b5+"},
    {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", "f1b5", San, false, "Bb5+ "},
    {CastlingFen, "e1h1", San, false, "O-O "},
    {CastlingFen, "e1h1", LongAlgebraic, false, "O-O    "},
    {CastlingFen, "e1h1", Coordinate, false, "e1g1"},
    {CastlingFen, "e1a1", San, false, "O-O-O "},
    {CastlingFen, "e1a1", Coordinate, false, "e1c1"},
    {CastlingFen, "e1h1", Coordinate, true, "e1h1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", Coordinate, false, "e8g8"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", LongAlgebraic, false, "O-O-O  "},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", San, false, "O-O+ "},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", LongAlgebraic, false, "O-O+   "},
    {Chess960KingF1Fen, "f1h1", Coordinate, true, "f1h1"},
    {Chess960KingF1Fen, "f1h1", San, true, "O-O "},
    // Without the flag, castling is the standard king move from file e.
    {Chess960KingF1Fen, "f1h1", Coordinate, false, "e1g1"},
};

// A case whose move is not legal in its position fails through ASSERT_NE, which stops the rest of
// the table.
TEST(MoveText, LegalMovesInEveryForm) {
    for (const TextCase& c : TextCases) {
        // Each case sets the flag itself, and the guard restores it at the end of each loop pass.
        Chess960Flag flag(c.chess960);
        Position pos = positionFromFen(c.fen);
        Move move = legalMove(pos, c.move);
        ASSERT_NE(move, 0xFFFF) << c.fen << " " << c.move;
        char buffer[MoveTextSize];
        // Fill the buffer with '@' so that no leftover zero byte can pass for the terminator the
        // function must write.
        std::memset(buffer, '@', sizeof buffer);
        EXPECT_TRUE(moveToText(buffer, move, pos, c.mode)) << c.fen << " " << c.move;
        EXPECT_STREQ(buffer, c.text) << c.fen << " " << c.move << " mode " << c.mode;
    }
}

// A raw move value with the text and return value expected for one output mode.
struct WordCase {
    Move move;
    MoveTextMode mode;
    const char* text;
    bool result;
};

// Special move values have fixed words in SAN and long algebraic, and an empty string in the
// coordinate form; all of these still return true. Values the writer does not accept give "xx" and
// false.
TEST(MoveText, NullMoveMarkersAndIllegalWords) {
    const WordCase cases[] = {
        {NullMove, San, "Null", true},
        {NullMove, LongAlgebraic, "Null", true},
        {NullMove, Coordinate, "", true},
        {TtMarker, LongAlgebraic, "<tt>", true},
        {DrawMarker, San, "<draw>", true},
        {DrawMarker, LongAlgebraic, "<draw>", true},
        {TablebaseMarker, San, "<table>", true},
        {DrawMarker, Coordinate, "", true},
        {0x8005, San, "xx", false},
        {0x8005, LongAlgebraic, "xx", false},
        {0x8000, San, "xx", false},
    };
    // Every case is rendered against the start position; special moves do not depend on it.
    Position start = positionFromFen(StartFen);
    for (const WordCase& c : cases) {
        char buffer[MoveTextSize];
        // Both the return value and the written text are checked, because a refused move still
        // writes "xx".
        EXPECT_EQ(moveToText(buffer, c.move, start, c.mode), c.result) << std::hex << c.move;
        EXPECT_STREQ(buffer, c.text) << std::hex << c.move << " mode " << c.mode;
    }

    // Illegal ordinary moves: "xx" in the text forms; the coordinate form is
    // written all the same and reported illegal.
    const char* illegal[] = {"e2e5", "e1e2", "a1a3", "e7e5", "b1d2"};
    // In the start position these fail because the pawn cannot move three squares, the king's
    // square is occupied, the rook is blocked, the pawn belongs to the side not to move, or the
    // knight's target holds its own pawn.
    for (const char* text : illegal) {
        // parseCoordinateMove does not look at a position, so it yields an encoded move even for
        // an illegal text.
        Move move = parseCoordinateMove(text);
        char buffer[MoveTextSize];
        // Each text form is checked for both the false result and the "xx" text.
        EXPECT_FALSE(moveToText(buffer, move, start, San)) << text;
        EXPECT_STREQ(buffer, "xx") << text;
        EXPECT_FALSE(moveToText(buffer, move, start, LongAlgebraic)) << text;
        EXPECT_STREQ(buffer, "xx") << text;
        // The coordinate form echoes the input unchanged even though it returns false.
        EXPECT_FALSE(moveToText(buffer, move, start, Coordinate)) << text;
        EXPECT_STREQ(buffer, text);
    }
    // A knight pinned to its king may not move.
    Position pinned = positionFromFen(PinnedKnightFen);
    // moveText returns a std::string, so the refusal text can be compared directly.
    EXPECT_EQ(moveText(parseCoordinateMove("f3d2"), pinned, San), "xx");
}

// moveToSan writes only the move body and returns its length.
TEST(MoveText, SanBodyHasNoSuffixOrTerminator) {
    Position pos = positionFromFen(PromotionMateFen);
    char buffer[MoveTextSize];
    std::memset(buffer, '@', sizeof buffer);
    // The body of the mating promotion is four characters.
    int length = moveToSan(buffer, pos, legalMove(pos, "e7d8q"));
    // Length 4 for "exd8" shows that the promotion suffix is not part of the body either.
    ASSERT_EQ(length, 4);
    // The fifth byte is still '@', so no '=', check mark, space or terminator was written after
    // the body.
    EXPECT_EQ(std::string(buffer, 5), "exd8@");

    // Queenside castling must come out as the five-character body, with nothing appended.
    Position castling = positionFromFen(CastlingFen);
    std::memset(buffer, '@', sizeof buffer);
    length = moveToSan(buffer, castling, legalMove(castling, "e1a1"));
    // Only the first length bytes are compared, since the rest of the buffer is not terminated.
    EXPECT_EQ(std::string(buffer, size_t(length)), "O-O-O");
}

// Expected outputs of parseSanMove; -1 marks a coordinate the text does not give.
struct SanParseCase {
    const char* text;
    int fromFile, fromRow, toFile, toRow;
    PieceType piece, promotion;
};

// Pieces default to Pawn and promotions to Queen when the text names none. Text it cannot read
// leaves all four coordinates at -1.
TEST(MoveText, ParseSanAndLongAlgebraicTokens) {
    // Rows count from rank 8 (row 0) down to rank 1 (row 7).
    const SanParseCase cases[] = {
        {"e4", -1, -1, 4, 4, Pawn, Queen},
        {"Pe4", -1, -1, 4, 4, Pawn, Queen},
        {"exd5", 4, -1, 3, 3, Pawn, Queen},
        {"Nbd7", 1, -1, 3, 1, Knight, Queen},
        {"R1a3", -1, 7, 0, 5, Rook, Queen},
        {"Qa1xd4", 0, 7, 3, 4, Queen, Queen},
        {"Ng1-f3", 6, 7, 5, 5, Knight, Queen},
        {"Ng1-f3 ", 6, 7, 5, 5, Knight, Queen},
        {"e7-e8", 4, 1, 4, 0, Pawn, Queen},
        {"e8=N", -1, -1, 4, 0, Pawn, Knight},
        {"e8=Q+", -1, -1, 4, 0, Pawn, Queen},
        {"exd8=R#", 4, -1, 3, 0, Pawn, Rook},
        {"e7xd8=B", 4, 1, 3, 0, Pawn, Bishop},
        {"e7e8n", 4, 1, 4, 0, Pawn, Knight},
        {"e2e1=K", 4, 6, 4, 7, Pawn, King},
        {"e8+", -1, -1, 4, 0, Pawn, Queen},
        {"Kxe2", -1, -1, 4, 6, King, Queen},
        {"", -1, -1, -1, -1, Pawn, Queen},
        {"zz", -1, -1, -1, -1, Pawn, Queen},
    };
    // The position is passed in, but these tokens decode the same in the start position whatever
    // their legality.
    Position start = positionFromFen(StartFen);
    for (const SanParseCase& c : cases) {
        // Start every output at 9, a value no case expects, so each field is shown to be written
        // by the parser.
        int ff = 9, fr = 9, tf = 9, tr = 9;
        // Empty is not an expected result, so Pawn and Queen must be set by the parser itself. For
        // example "R1a3" gives fromRow 7 (rank 1), toFile 0 and toRow 5.
        PieceType piece = Empty, promotion = Empty;
        parseSanMove(c.text, start, ff, fr, tf, tr, piece, promotion);
        EXPECT_EQ(ff, c.fromFile) << c.text;
        EXPECT_EQ(fr, c.fromRow) << c.text;
        EXPECT_EQ(tf, c.toFile) << c.text;
        EXPECT_EQ(tr, c.toRow) << c.text;
        EXPECT_EQ(piece, c.piece) << c.text;
        EXPECT_EQ(promotion, c.promotion) << c.text;
    }
}

// A castling token sets the from square to the king's file, the to file to the rook's file (7
// kingside, 0 queenside), and both rows to the side to move's back row. It leaves piece and
// promotion untouched.
TEST(MoveText, ParseCastlingTokensKeepPresetPieces) {
    struct CastlingParseCase {
        const char* fen;
        const char* text;
        int fromFile, row, toFile;
    };
    // Letter O, digit 0 and lower-case o are all accepted, even mixed in one token, and a check
    // mark after the token is ignored.
    const CastlingParseCase cases[] = {
        {CastlingFen, "O-O", 4, 7, 7},
        {CastlingFen, "0-0-0", 4, 7, 0},
        {CastlingFen, "O-O+", 4, 7, 7},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "o-o", 4, 0, 7},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-0-o", 4, 0, 0},
        {Chess960KingF1Fen, "O-O", 5, 7, 7},
    };
    // Black to move gives row 0. The Chess960 case shows the king's actual file (5) is used, not a
    // fixed e-file.
    for (const CastlingParseCase& c : cases) {
        Position pos = positionFromFen(c.fen);
        int ff, fr, tf, tr;
        // Preset to values a castling parse would never produce, so any write to them shows.
        PieceType piece = Bishop, promotion = Rook;
        parseSanMove(c.text, pos, ff, fr, tf, tr, piece, promotion);
        EXPECT_EQ(ff, c.fromFile) << c.text;
        EXPECT_EQ(fr, c.row) << c.text;
        EXPECT_EQ(tf, c.toFile) << c.text;
        EXPECT_EQ(tr, c.row) << c.text;
        EXPECT_EQ(piece, Bishop) << c.text;
        EXPECT_EQ(promotion, Rook) << c.text;
    }
}

// Squares are row * 8 + file with row 0 at rank 8. e2 is 6 * 8 + 4 = 52 and e4 is 4 * 8 + 4 = 36.
TEST(MoveText, ParseCoordinateWords) {
    EXPECT_EQ(parseCoordinateMove("e2e4"), encodeMove(52, 36));
    // A promoting move with no letter encodes a queen promotion.
    EXPECT_EQ(parseCoordinateMove("e7e8"), encodeMove(12, 4, PromoteQueen));
    EXPECT_EQ(parseCoordinateMove("e7e8n"), encodeMove(12, 4, PromoteKnight));
    // An '=' before the letter, and an upper-case letter, are both accepted.
    EXPECT_EQ(parseCoordinateMove("e7e8=R"), encodeMove(12, 4, PromoteRook));
    // a2 is 48 and b1 is 7 * 8 + 1 = 57. The final 'b' is read as the promotion letter, not a
    // file.
    EXPECT_EQ(parseCoordinateMove("a2b1b"), encodeMove(48, 57, PromoteBishop));
}

// Text to play in a position and the position expected afterwards.
struct ApplyTextCase {
    const char* fen;
    const char* text;
    const char* after;  // nullptr: refused, position unchanged
};

// Text in either SAN or padded long-algebraic form is matched against the legal moves. Anything
// that is not a legal match is refused and leaves the position as it was.
TEST(MoveText, ApplyTextMovePlaysOnlyLegalMatches) {
    const ApplyTextCase cases[] = {
        {StartFen, "Nf3", "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1"},
        {StartFen, "Ng1-f3 ", "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1"},
        {StartFen, "e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {StartFen, "e2-e4  ", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {StartFen, "Nf4", nullptr},
        {StartFen, "O-O", nullptr},
        {StartFen, "e5", nullptr},
        {StartFen, "Ke2", nullptr},
        {StartFen, "Bc4", nullptr},
        {StartFen, "", nullptr},
        {StartFen, "zz", nullptr},
        {StartFen, "Q", nullptr},
        {StartFen, "O-", nullptr},
        {StartFen, "e2-e2", nullptr},
        {CastlingFen, "O-O", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
        {CastlingFen, "0-0-0", "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1"},
        {CastlingFen, "Kf1", "r3k2r/8/8/8/8/8/8/R4K1R b kq - 1 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "o-o", "r4rk1/8/8/8/8/8/8/R3K2R w KQ - 1 2"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "O-O", nullptr},
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "O-O", nullptr},  // in check
        {KnightsFen, "Nbd2", "4k3/8/8/8/8/5N2/3N4/4K3 b - - 1 1"},
        {KnightsFen, "Nfd2", "4k3/8/8/8/8/8/3N4/1N2K3 b - - 1 1"},
        {KnightsFen, "N1d2", "4k3/8/8/8/8/5N2/3N4/4K3 b - - 1 1"},
        // Ambiguous text takes the last match in generation order (lowest square first).
        {KnightsFen, "Nd2", "4k3/8/8/8/8/5N2/3N4/4K3 b - - 1 1"},
        {PinnedKnightFen, "Nd2", "4k3/8/8/3b4/8/5N2/3N4/7K b - - 1 1"},
        {PinnedKnightFen, "Nfd2", nullptr},
        {EnPassantFen, "exd6", "4k3/8/3P4/8/8/8/8/4K3 b - - 0 2"},
        {EnPassantFen, "e5xd6  ", "4k3/8/3P4/8/8/8/8/4K3 b - - 0 2"},
        {PromotionMateFen, "exd8=Q#", "3Q2k1/5ppp/8/8/8/8/8/4K3 b - - 0 1"},
        {PromotionMateFen, "exd8", "3Q2k1/5ppp/8/8/8/8/8/4K3 b - - 0 1"},
        {PromotionMateFen, "exd8=N", "3N2k1/5ppp/8/8/8/8/8/4K3 b - - 0 1"},
        {PromotionMateFen, "e7xd8=R", "3R2k1/5ppp/8/8/8/8/8/4K3 b - - 0 1"},
        {PromotionMateFen, "e8=B", "3rB1k1/5ppp/8/8/8/8/8/4K3 b - - 0 1"},
        {PromotionMateFen, "e7e8n", "3rN1k1/5ppp/8/8/8/8/8/4K3 b - - 0 1"},
    };
    // Recording is off, so the shared scratch record is passed only to satisfy the parameter.
    for (const ApplyTextCase& c : cases) {
        Position pos = positionFromFen(c.fen);
        // Copy kept so that refused cases can show the position was not touched.
        Position original = pos;
        bool ok = applyTextMove(c.text, pos, false, scratchRecord());
        EXPECT_EQ(ok, c.after != nullptr) << c.fen << " '" << c.text << "'";
        // Halfmove clocks and move numbers in the expected FEN are not compared, because
        // sameGameState ignores them.
        Position expected = c.after ? positionFromFen(c.after) : original;
        EXPECT_TRUE(sameGameState(pos, expected)) << c.fen << " '" << c.text << "' gave " << fenOf(pos);
    }
}

// Very long input must be refused or accepted without reading past its terminator.
TEST(MoveText, LongTokensAreReadWithoutOverrun) {
    Position pos = positionFromFen(StartFen);
    Position original = pos;
    std::string longToken(100000, 'N');
    // A run of piece letters with no square is refused.
    EXPECT_FALSE(applyTextMove(longToken.c_str(), pos, false, scratchRecord()));
    std::string longMove = "Nf3" + std::string(50000, '+');
    // Check marks after a legal move are skipped however many there are, so this plays Nf3 and pos
    // is no longer the start position.
    EXPECT_TRUE(applyTextMove(longMove.c_str(), pos, false, scratchRecord()));
    std::string longCastle = "O-O-O-O-O-O" + std::string(50000, '-');
    // The last two calls use the untouched copy, which still has White to move.
    EXPECT_FALSE(applyTextMove(longCastle.c_str(), original, false, scratchRecord()));
    EXPECT_FALSE(applyTextMove(nullptr, original, false, scratchRecord()));
}

// "Null" passes the turn: the side to move flips, the en-passant square is cleared and ply goes up
// by one, while the board stays the same.
TEST(MoveText, NullTextPassesTheTurnAndIsRecorded) {
    Position pos = positionFromFen(EnPassantFen);
    auto record = std::make_unique<GameRecord>();
    record->startPosition = pos;
    // The record replays from startPosition, so it is set to the position the text moves are
    // played from.
    record->plyCount = 0;
    int ply = pos.ply;
    // The true flag records the move in the record's moveText slots.
    ASSERT_TRUE(applyTextMove("Null", pos, true, *record));
    Position expected = positionFromFen("4k3/8/8/3pP3/8/8/8/4K3 b - - 0 2");
    EXPECT_TRUE(sameGameState(pos, expected)) << fenOf(pos);
    EXPECT_EQ(pos.enPassant, NoSquare);
    EXPECT_EQ(pos.ply, ply + 1);
    // The pass holds its slot like any move, so the moves after it replay.
    ASSERT_TRUE(applyTextMove("Kd7", pos, true, *record));
    // The pass and Kd7 each take one record slot.
    EXPECT_EQ(record->plyCount, ply + 2);
    // The pass is stored as its own word, so a replay can recognise it.
    EXPECT_STREQ(record->moveText[ply], "Null");
    Position replayed;
    // Replaying from startPosition through both recorded plies must reach the live position, which
    // shows the pass was replayed as a pass.
    replayRecordToPly(*record, replayed, record->plyCount);
    EXPECT_TRUE(sameGameState(replayed, pos)) << fenOf(replayed);

    // The start position has no en-passant square, so the only key change a pass can make here is
    // the side-to-move key.
    Position plain = positionFromFen(StartFen);
    uint64_t hash = plain.hash;
    ASSERT_TRUE(applyTextMove("Null", plain, false, *record));
    // The hash changes by exactly the side-to-move key and nothing else.
    EXPECT_EQ(plain.hash, hash ^ zobrist.sideKey);
    EXPECT_EQ(plain.sideToMove, Black);
}

// Only the whole word passes, and never while in check: passing there would
// leave a king that can be captured. Refused texts change nothing.
TEST(MoveText, NullTextOnlyAsTheWholeWordAndNotInCheck) {
    // White is in check from the queen on h4.
    const char* const InCheckFen = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
    struct Case {
        const char* fen;
        const char* text;
    };
    // Only the exact word "Null" is accepted: trailing text, a check mark and lower case are all
    // refused.
    const Case refused[] = {
        {StartFen, "Nullx"}, {StartFen, "Nullfoo"}, {StartFen, "Null move"}, {StartFen, "Null+"},
        {StartFen, "null"},  {InCheckFen, "Null"},
    };
    for (const Case& c : refused) {
        Position pos = positionFromFen(c.fen);
        Position before = pos;
        auto record = std::make_unique<GameRecord>();
        record->startPosition = pos;
        // The record starts at the position's ply, so a refused text must leave plyCount equal to
        // it.
        record->plyCount = pos.ply;
        EXPECT_FALSE(applyTextMove(c.text, pos, true, *record)) << c.text << " in " << c.fen;
        EXPECT_TRUE(sameGameState(pos, before)) << c.text << " in " << c.fen;
        // Nothing may be recorded for a refused text.
        EXPECT_EQ(record->plyCount, before.ply) << c.text;
    }
}

// Moves played with the flag off change the position but not the record. The record's slot index
// follows the position's ply, so d5 lands in slot 1 and plyCount becomes 2.
TEST(MoveText, ApplyTextMoveRecordsOnlyWhenAsked) {
    auto record = std::make_unique<GameRecord>();
    Position pos = positionFromFen(StartFen);
    ASSERT_TRUE(applyTextMove("Nf3", pos, false, *record));
    EXPECT_EQ(record->plyCount, 0);
    ASSERT_TRUE(applyTextMove("d5", pos, true, *record));
    EXPECT_EQ(record->plyCount, 2);
    // The record keeps the long-algebraic, padded form, not the SAN that was typed.
    EXPECT_STREQ(record->moveText[1], "d7-d5  ");
    // After Nf3 and d5 neither white knight can reach f3, so the text is refused and nothing is
    // recorded.
    EXPECT_FALSE(applyTextMove("Nf3", pos, true, *record));
    EXPECT_EQ(record->plyCount, 2);
}

// One applyMoveFromSquares call. The piece and promotion fields act as filters, and a from of ""
// or just a file leaves the rest for the function to find.
struct SquaresCase {
    const char* fen;
    bool chess960;
    const char* from;  // "" for none
    const char* to;
    PieceType piece;
    PieceType promotion;
    const char* after;  // nullptr: refused
};

// In standard chess, a king step of two squares or onto its own rook castles, while one step is a
// plain move. Castling needs the right, and other targets are refused.
TEST(MoveText, ApplyMoveFromSquaresTellsCastlingFromKingSteps) {
    const SquaresCase cases[] = {
        {CastlingFen, false, "e1", "g1", AnyPieceType, NoPromotionGiven, "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
        {CastlingFen, false, "e1", "h1", AnyPieceType, NoPromotionGiven, "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
        {CastlingFen, false, "e1", "c1", AnyPieceType, NoPromotionGiven, "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1"},
        {CastlingFen, false, "e1", "a1", AnyPieceType, NoPromotionGiven, "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1"},
        {CastlingFen, false, "e1", "f1", AnyPieceType, NoPromotionGiven, "r3k2r/8/8/8/8/8/8/R4K1R b kq - 1 1"},
        {CastlingFen, false, "e1", "d1", AnyPieceType, NoPromotionGiven, "r3k2r/8/8/8/8/8/8/R2K3R b kq - 1 1"},
        {CastlingFen, false, "e1", "e1", AnyPieceType, NoPromotionGiven, nullptr},
        {CastlingFen, false, "e1", "b1", AnyPieceType, NoPromotionGiven, nullptr},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", false, "e1", "g1", AnyPieceType, NoPromotionGiven, nullptr},
        {"4k3/8/8/8/8/8/8/5K1R w - - 0 1", false, "f1", "g1", AnyPieceType, NoPromotionGiven,
         "4k3/8/8/8/8/8/8/6KR b - - 1 1"},
        {Chess960KingF1Fen, true, "f1", "g1", AnyPieceType, NoPromotionGiven, "4k3/8/8/8/8/8/8/6KR b - - 1 1"},
        {Chess960KingF1Fen, true, "f1", "h1", AnyPieceType, NoPromotionGiven, "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        // Piece filter and partial from squares.
        {StartFen, false, "", "f3", Knight, NoPromotionGiven,
         "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1"},
        {StartFen, false, "", "f3", Bishop, NoPromotionGiven, nullptr},
        {StartFen, false, "g", "f3", AnyPieceType, NoPromotionGiven,
         "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1"},
        {StartFen, false, "e2", "e4", Knight, NoPromotionGiven,  // both from coordinates: no piece test
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {PinnedKnightFen, false, "f3", "d2", AnyPieceType, NoPromotionGiven, nullptr},
        // Promotion: none named takes the queen; a named piece is used even when
        // the generator only offers queen and knight.
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", false, "a7", "a8", AnyPieceType, NoPromotionGiven,
         "Q3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", false, "a7", "a8", AnyPieceType, Knight, "N3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", false, "a7", "a8", AnyPieceType, Rook, "R3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", false, "a7", "a8", AnyPieceType, Bishop, "B3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"4k3/8/8/8/8/8/7p/K7 b - - 0 1", false, "h2", "h1", AnyPieceType, NoPromotionGiven,
         "4k3/8/8/8/8/8/8/K6q w - - 0 2"},
    };
    for (const SquaresCase& c : cases) {
        Chess960Flag flag(c.chess960);
        // Each case runs under all three run modes, and all must give the same result.
        for (RunMode mode : {Gui, WinBoard, Uci}) {
            RunModeGuard modeGuard(mode);
            Position pos = positionFromFen(c.fen);
            Position original = pos;
            bool ok = applyMoveFromSquares(pos, squareFile(c.from), squareRow(c.from), squareFile(c.to),
                                           squareRow(c.to), c.piece, nullptr, c.promotion);
            // The piece filter only applies when the from square is not fully given, as the e2-e4
            // case with Knight shows.
            EXPECT_EQ(ok, c.after != nullptr) << c.fen << " " << c.from << "-" << c.to;
            Position expected = c.after ? positionFromFen(c.after) : original;
            EXPECT_TRUE(sameGameState(pos, expected)) << c.fen << " " << c.from << "-" << c.to << " gave " << fenOf(pos);
        }
    }
}

// Files and rows outside 0..7, including -1 for both coordinates at once, must be refused with the
// position and record unchanged.
TEST(MoveText, ApplyMoveFromSquaresRefusesOutOfRangeSquares) {
    const int bad[][4] = {{8, 6, 4, 4}, {4, 6, 4, 8}, {-2, 6, 4, 4}, {4, 6, -1, 4}, {4, 6, 4, -1},
                          {-1, -1, -1, -1}, {4, 6, 100, 4}, {1000, -1000, 4, 4}};
    // A real record is passed, so the test can show that nothing is written to it on refusal.
    auto record = std::make_unique<GameRecord>();
    for (const auto& b : bad) {
        Position pos = positionFromFen(StartFen);
        Position original = pos;
        EXPECT_FALSE(applyMoveFromSquares(pos, b[0], b[1], b[2], b[3], AnyPieceType, record.get(), NoPromotionGiven));
        EXPECT_TRUE(sameGameState(pos, original));
    }
    // No refusal may add a ply to the record.
    EXPECT_EQ(record->plyCount, 0);
}

// ---- read-back of every legal move ----

// The first move of the position whose text in some form does not read back to
// it, described; empty when all do.
std::string firstMoveNotReadBack(const Position& pos) {
    // AllPromotions makes the list include every promotion piece, so under-promotions are read
    // back too.
    MoveList legal;
    generateLegalMoves(pos, legal, AllPromotions);
    for (int i = 0; i < legal.count; i++) {
        Move move = legal.moves[i];
        Position expected = pos;
        makeMove(expected, move);
        // Failure text starts with the position and the raw move, so a failing case can be
        // rebuilt.
        std::string where = fenOf(pos) + " move " + std::to_string(move) + " ";

        // Both text forms must be written, accepted by applyTextMove, and reach the same state as
        // makeMove.
        for (MoveTextMode mode : {San, LongAlgebraic}) {
            char text[MoveTextSize];
            if (!moveToText(text, move, pos, mode)) return where + "not written: " + text;
            Position played = pos;
            if (!applyTextMove(text, played, false, scratchRecord())) return where + "refused '" + text + "'";
            if (!sameGameState(played, expected)) return where + "'" + text + "' played another move";
        }

        // The coordinate form is checked by parsing it and playing the parsed squares through
        // applyMoveFromSquares.
        char coordinate[MoveTextSize];
        if (!moveToText(coordinate, move, pos, Coordinate)) return where + "coordinate not written";
        Move parsed = parseCoordinateMove(coordinate);
        // In standard chess a castling move is stored as king takes rook, but its coordinate text
        // names the king's destination (e1g1). The parsed move then differs, so it is checked only
        // by the position it reaches.
        bool standardCastling = pos.board[moveTo(move)] == makePieceCode(pos.us(), Rook) && !chess960;
        if (!standardCastling && parsed != move) return where + "coordinate '" + coordinate + "' parsed differently";
        Position played = pos;
        // The parsed move's promotion is turned into the PieceType applyMoveFromSquares expects.
        PieceType promotion = promotionPieceType[movePromotion(parsed)];
        if (!applyMoveFromSquares(played, fileOf(moveFrom(parsed)), rowOf(moveFrom(parsed)), fileOf(moveTo(parsed)),
                                  rowOf(moveTo(parsed)), AnyPieceType, nullptr, promotion) ||
            !sameGameState(played, expected))
            return where + "coordinate '" + coordinate + "' did not play the move";

        // The check mark agrees with the legal replies.
        std::string san = moveText(move, pos, San);
        MoveList replies;
        // Legal replies are counted without AllPromotions, because only whether there are any
        // matters.
        generateLegalMoves(expected, replies);
        // In check with no replies means mate ('#'); in check with replies means '+'; otherwise no
        // mark.
        char wantedMark = expected.checkers ? (replies.count == 0 ? '#' : '+') : 0;
        // SAN ends with one space, so a mark is second to last: "exd8=Q# " gives '#'.
        char mark = san.size() >= 2 ? san[san.size() - 2] : 0;
        // Any other character there is a square or piece letter, not a mark.
        if (mark != '+' && mark != '#') mark = 0;
        if (mark != wantedMark) return where + "check mark of '" + san + "'";
    }
    return "";
}

// Plays random legal games from the position, checking every position passed.
void checkRandomGames(const Position& start, int games, int plies, uint32_t seed) {
    // A fixed seed makes each run play the same games, so a failure repeats.
    std::mt19937 random(seed);
    for (int g = 0; g < games; g++) {
        Position pos = start;
        for (int p = 0; p < plies; p++) {
            std::string failure = firstMoveNotReadBack(pos);
            // ASSERT stops this game at the first failure and reports which game and ply it was.
            ASSERT_EQ(failure, "") << "game " << g << " ply " << p;
            MoveList legal;
            generateLegalMoves(pos, legal, AllPromotions);
            // No legal moves means mate or stalemate, so the game ends early.
            if (legal.count == 0) break;
            // The modulo picks one legal move from the list; the list is never empty here, because
            // of the check just above.
            makeMove(pos, legal.moves[random() % uint32_t(legal.count)]);
        }
    }
}

// 24 games of up to 160 plies each, from the standard start.
TEST(MoveTextRoundTrip, RandomGamesFromTheStartPosition) {
    Chess960Flag flag(false);
    checkRandomGames(positionFromFen(StartFen), 24, 160, 20240611);
}

TEST(MoveTextRoundTrip, RandomChess960Games) {
    Chess960Flag flag(true);
    // Called before setupChess960 builds the positions.
    initChessOnce();
    for (int number : {0, 1, 2, 100, 355, 518, 700, 959}) {
        // The position only points at its castling data, so the CastlingInfo must live for the
        // whole of this loop pass, which it does.
        CastlingInfo castling{};
        Position pos{};
        pos.castling = &castling;
        pos.castlingRights = 15;
        // Builds the start position with the given number, and each number also seeds its own
        // games.
        setupChess960(pos, number);
        checkRandomGames(pos, 3, 100, uint32_t(number) + 7);
    }
}

// Positions full of promotions, under-promotions, castling and en passant, where text forms differ
// most.
TEST(MoveTextRoundTrip, PromotionAndCastlingRichPositions) {
    const char* fens[] = {
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
        "1n1r1b2/PPPPPPPP/8/2k1K3/8/8/pppppppp/1N1R1B2 w - - 0 1",
        "1n1r1b2/PPPPPPPP/8/2k1K3/8/8/pppppppp/1N1R1B2 b - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 2",
        "4k3/Q7/8/8/3n4/8/8/Q3K1Q1 w - - 0 1",
        "3r2k1/4Pppp/8/8/8/8/8/4K3 w - - 0 1",
    };
    Chess960Flag flag(false);
    for (const char* fen : fens) {
        // Each failure reports which starting FEN it came from.
        SCOPED_TRACE(fen);
        checkRandomGames(positionFromFen(fen), 4, 40, 99);
    }
}

}  // namespace
