/*
 * Exercises the move generator and legality checks on positions read from FEN: the order and count
 * of generated moves, the promotion modes a MoveList is cleared with, en passant, Chess960
 * castling, evasions under single and double check, mate detection and predicted discovered
 * checks. The helpers sq and mv build expected moves from square names, and movesOf and contains
 * read only the filled prefix of count moves. Evasions are cross-checked against a brute-force
 * filter that plays each pseudo-legal move on a copy and asks whether the mover's king is then
 * attacked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chess/movegen.h"
#include "chess/test_setup.h"

namespace {

// Maps the file letter to 0-7 and the rank digit to '8' minus the digit, so rank 8 is row 0: "e1"
// gives makeSquare(4, 7).
int sq(const char* name) { return makeSquare(name[0] - 'a', '8' - name[1]); }
Move mv(const char* from, const char* to, int promotion = 0) { return encodeMove(sq(from), sq(to), promotion); }

// Only the first count entries of moves are filled, so both helpers stop there.
std::vector<Move> movesOf(const MoveList& list) { return std::vector<Move>(list.moves, list.moves + list.count); }
bool contains(const MoveList& list, Move m) { return std::count(list.moves, list.moves + list.count, m) > 0; }

TEST(MoveGeneration, StartPositionOrder) {
    Position pos = positionFromFen(StartFen);
    MoveList list;
    // The third argument covers every square and the fourth every square not holding a White
    // piece.
    generateMovesWhite(pos, list, ~Bitboard(0), ~pos.colors[White]);
    ASSERT_EQ(list.count, 20);
    // All single pushes a2 to h2 come first (0-7), then all double pushes (8-15), then the four
    // knight moves, b1's before g1's (16-19).
    EXPECT_EQ(list.moves[0], mv("a2", "a3"));
    EXPECT_EQ(list.moves[7], mv("h2", "h3"));
    EXPECT_EQ(list.moves[8], mv("a2", "a4"));
    EXPECT_EQ(list.moves[15], mv("h2", "h4"));
    EXPECT_EQ(list.moves[16], mv("b1", "a3"));
    EXPECT_EQ(list.moves[19], mv("g1", "h3"));
}

TEST(MoveGeneration, PromotionModes) {
    Position pos = positionFromFen("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    struct {
        int mode;
        std::vector<Move> expected;
    } cases[] = {
        {QueenKnight, {mv("b7", "b8", PromoteQueen), mv("b7", "b8", PromoteKnight)}},
        {QueenOnly, {mv("b7", "b8", PromoteQueen)}},
        {AllPromotions,
         {mv("b7", "b8", PromoteQueen), mv("b7", "b8", PromoteKnight), mv("b7", "b8", PromoteBishop),
          mv("b7", "b8", PromoteRook)}},
    };
    for (auto& c : cases) {
        MoveList list;
        // The mode given to clear decides which promotions are generated and in what order: queen
        // first, then knight, bishop and rook.
        list.clear(c.mode);
        // Passing the pawn bitboard as the third argument keeps the king's moves out, so only the
        // b8 promotions remain.
        generateMovesWhite(pos, list, pos.pieces[Pawn], ~pos.colors[White]);
        EXPECT_EQ(movesOf(list), c.expected) << "mode " << c.mode;
    }
}

TEST(MoveGeneration, EnPassantComesWithCaptureMask) {
    Position pos = positionFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    MoveList list;
    // Only Black's pieces are targets and d6 is empty, yet the en passant capture must still be
    // generated.
    generateMovesWhite(pos, list, ~Bitboard(0), pos.colors[Black]);
    EXPECT_TRUE(contains(list, mv("e5", "d6")));
}

TEST(MoveGeneration, Chess960CastlingPassesEverySquare) {
    // King b1, rook h1: c1 to f1 must be empty and unattacked, g1 is the king's own test.
    CastlingInfo castling = currentCastling;
    // Castling is encoded as the king moving onto its rook's square, b1 to h1.
    Position pos = positionFromFen("4k3/8/8/8/8/8/8/1K5R w H - 0 1", castling);
    MoveList list;
    generateCastlingWhite(pos, list);
    EXPECT_EQ(movesOf(list), std::vector<Move>{mv("b1", "h1")});
    // A black king on d2 attacks c1, d1 and e1 but neither b1 nor g1.
    Position blocked = positionFromFen("8/8/8/8/8/8/3k4/1K5R w H - 0 1", castling);
    list.clear();
    generateCastlingWhite(blocked, list);
    EXPECT_EQ(list.count, 0);
}

TEST(MoveGeneration, DoubleCheckGivesKingMovesOnly) {
    Position pos = positionFromFen("4k3/8/8/8/1b6/8/8/r3K3 w - - 0 1");
    // The bishop on b4 checks along the diagonal to e1 and the rook on a1 along the first rank, so
    // there are two checkers.
    ASSERT_TRUE(moreThanOne(pos.checkers));
    MoveList list;
    generateEvasionsWhite(pos, list);
    // No single capture or block answers two checkers, so every evasion must start from the king's
    // square e1.
    for (int i = 0; i < list.count; i++) EXPECT_EQ(moveFrom(list.moves[i]), sq("e1"));
    // The pawns on e2 and f2 take two of the king's squares; d1 and f1 lie on the rook's rank and
    // d2 on the bishop's diagonal.
    Position mated = positionFromFen("4k3/8/8/8/1b6/8/4PP2/r3K3 w - - 0 1");
    EXPECT_TRUE(isCheckmate(mated));
}

TEST(MoveGeneration, MateTests) {
    const struct {
        const char* fen;
        bool mate;
    } cases[] = {
        {"6rk/5Npp/8/8/8/8/8/4K3 b - - 0 1", true},             // smothered
        {"6rk/5Npp/8/8/8/8/8/4K1R1 b - - 0 1", true},
        {"7k/5Npp/8/8/8/8/8/4K3 b - - 0 1", false},             // the king walks to g8
        {"4R1k1/5ppp/8/8/8/8/8/4K3 b - - 0 1", true},           // back rank
        {"r3R1k1/5ppp/8/8/8/8/8/4K3 b - - 0 1", false},         // the rook takes
        {"4R1k1/5ppp/8/8/8/b7/8/4K3 b - - 0 1", false},         // the bishop interposes on f8
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true},
        {"4k3/8/8/8/8/8/3q4/3K4 w - - 0 1", false},             // the king takes
    };
    for (auto& c : cases) {
        Position pos = positionFromFen(c.fen);
        EXPECT_EQ(isCheckmate(pos), c.mate) << c.fen;
        MoveList legal;
        generateLegalMoves(pos, legal);
        // A position is mate exactly when it has checkers and no legal move, so this must agree
        // with isCheckmate.
        EXPECT_EQ(c.mate, pos.checkers && legal.count == 0) << c.fen;
    }
}

// Legal by brute force: play the move and look at the own king.
bool legalByBruteForce(const Position& pos, Move m) {
    // The move is played on a copy; us is read from pos, the side that made the move, and its king
    // is tested in the new position.
    Position next = pos;
    makeMove(next, m);
    Color us = pos.us();
    // The full mask counts every enemy attacker of the king's square after the move.
    return us == White ? !attackersByBlack(next, next.kingSquare[White], ~Bitboard(0))
                       : !attackersByWhite(next, next.kingSquare[Black], ~Bitboard(0));
}

TEST(MoveGeneration, EvasionsEqualLegalMovesWhenInCheck) {
    const char* fens[] = {
        "8/8/8/4k3/2pP4/8/8/3K4 b - d3 0 1",  // en passant takes the checker
        "8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3 0 1",  // en passant lands between king and queen
        "4k3/8/8/8/8/8/3p4/R3K3 w - - 0 1",
        "3k4/8/8/8/8/8/8/r3K2R w K - 0 1",
        "4k3/8/8/8/1b6/8/8/r3K3 w - - 0 1",
    };
    for (const char* fen : fens) {
        Position pos = positionFromFen(fen);
        ASSERT_TRUE(pos.checkers) << fen;
        MoveList evasions, all;
        // Both lists are cleared with AllPromotions, so underpromotions are compared on both
        // sides.
        evasions.clear(AllPromotions);
        all.clear(AllPromotions);
        bool white = pos.sideToMove == White;
        white ? generateEvasionsWhite(pos, evasions) : generateEvasionsBlack(pos, evasions);
        white ? generateMovesWhite(pos, all, ~Bitboard(0), ~pos.colors[White])
              : generateMovesBlack(pos, all, ~Bitboard(0), ~pos.colors[Black]);
        std::vector<Move> fromEvasions, bruteForce;
        // Evasions are filtered with leavesKingInCheck and all pseudo-legal moves with the
        // brute-force test; both are sorted before comparing because the generators order moves
        // differently.
        for (int i = 0; i < evasions.count; i++)
            if (!leavesKingInCheck(pos, evasions.moves[i])) fromEvasions.push_back(evasions.moves[i]);
        for (int i = 0; i < all.count; i++)
            if (legalByBruteForce(pos, all.moves[i])) bruteForce.push_back(all.moves[i]);
        std::sort(fromEvasions.begin(), fromEvasions.end());
        std::sort(bruteForce.begin(), bruteForce.end());
        EXPECT_EQ(fromEvasions, bruteForce) << fen;
        EXPECT_EQ(isCheckmate(pos), bruteForce.empty()) << fen;
    }
}

TEST(Legality, PinsAndEnPassant) {
    Position pinned = positionFromFen("4r1k1/8/8/8/8/8/4P3/4K3 w - - 0 1");
    // The push keeps the pawn on the e-file between the king and the rook on e8, so it is allowed;
    // the capture on d3 leaves the file.
    EXPECT_FALSE(leavesKingInCheckWhite(pinned, mv("e2", "e3")));
    Position pinnedCapture = positionFromFen("4r1k1/8/8/8/8/3p4/4P3/4K3 w - - 0 1");
    EXPECT_TRUE(leavesKingInCheckWhite(pinnedCapture, mv("e2", "d3")));
    Position rankPin = positionFromFen("8/8/8/KPp4r/8/8/8/7k w - c6 0 1");
    // En passant removes both b5 and c5 from the fifth rank, opening it from the rook on h5 to the
    // king on a5.
    EXPECT_TRUE(leavesKingInCheckWhite(rankPin, mv("b5", "c6")));
}

TEST(Legality, Chess960RookShieldingTheDestination) {
    // King d1, rook b1 with the queen-side right, black queen a1: O-O-O would leave c1 attacked.
    CastlingInfo castling = currentCastling;
    Position pos = positionFromFen("4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", castling);
    ASSERT_EQ(pos.castlingRights, WhiteQueenSide);
    // Castling puts the king on c1 and the rook on d1; the rook no longer stands on b1 between the
    // queen on a1 and c1, so the king would be attacked.
    EXPECT_TRUE(leavesKingInCheckWhite(pos, mv("d1", "b1")));
    EXPECT_FALSE(isMoveLegalWhite(pos, mv("d1", "b1"), true, KindAny));
}

TEST(Legality, MoveWordsFromOutside) {
    Position pos = positionFromFen("r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // Each of these raw move words must be refused.
    for (Move marker : {Move(0), Move(0x8001), Move(0x8002), Move(0x8003)})
        EXPECT_FALSE(isMoveLegalWhite(pos, marker, true, KindAny));
    // Castling is given as the king moving onto its own rook, e1 to h1.
    EXPECT_TRUE(isMoveLegalWhite(pos, mv("e1", "h1"), true, KindAny));
    // A promotion is not a quiet move, and b7-a8 and a1-a8 both land on the black rook, so
    // KindQuiet refuses all three.
    EXPECT_FALSE(isMoveLegalWhite(pos, mv("b7", "b8"), true, KindQuiet));
    // Every promotion code from 0 to 3 is accepted on b8.
    for (int code = 0; code < 4; code++) EXPECT_TRUE(isMoveLegalWhite(pos, mv("b7", "b8", code), true, KindAny));
    EXPECT_TRUE(isMoveLegalWhite(pos, mv("b7", "a8", PromoteRook), true, KindCapture));
    EXPECT_FALSE(isMoveLegalWhite(pos, mv("b7", "a8"), true, KindQuiet));
    EXPECT_FALSE(isMoveLegalWhite(pos, mv("a1", "a8"), true, KindQuiet));
    EXPECT_FALSE(isMoveLegalWhite(pos, mv("e8", "d8"), true, KindAny));  // not White's piece
    EXPECT_FALSE(isMoveLegalWhite(pos, mv("a1", "b3"), true, KindAny));  // not a rook move

    // Castling while in check: refused with the full check, accepted without it.
    Position checked = positionFromFen("4k3/8/8/8/8/8/8/R3K2r w Q - 0 1");
    // The black rook on h1 gives check along the first rank.
    EXPECT_FALSE(isMoveLegalWhite(checked, mv("e1", "a1"), true, KindAny));
    EXPECT_TRUE(isMoveLegalWhite(checked, mv("e1", "a1"), false, KindAny));
}

TEST(Legality, DiscoveredCheckIsPredicted) {
    // The rook leaves the line between its own bishop and the black king.
    Position pos = positionFromFen("7k/8/8/8/3R4/8/1B6/4K3 w - - 0 1");
    CheckSquares cs = computeCheckSquares(pos, White);
    // Moving along the d-file uncovers the b2 bishop's diagonal through d4 to h8, so the only
    // checker is the bishop's square.
    EXPECT_EQ(computeMoveCheckers(pos, mv("d4", "d1"), cs), squareBit(sq("b2")));
    // Castling that checks along the rook's new file in Chess960.
    CastlingInfo castling = currentCastling;
    // With the E right the king goes to g1 and the rook to f1, from where the rook looks along the
    // rank to the king on a1.
    Position castle = positionFromFen("8/8/8/8/8/8/8/k1K1R3 w E - 0 1", castling);
    cs = computeCheckSquares(castle, White);
    // The rook's old square no longer blocks the rank once it has left it.
    EXPECT_EQ(computeMoveCheckers(castle, mv("c1", "e1"), cs), squareBit(sq("f1")));
    Position castleCheck = positionFromFen("5k2/8/8/8/8/8/8/2K1R3 w E - 0 1", castling);
    cs = computeCheckSquares(castleCheck, White);
    // Here the rook on f1 checks up the f-file to the king on f8.
    EXPECT_EQ(computeMoveCheckers(castleCheck, mv("c1", "e1"), cs), squareBit(sq("f1")));
}

}  // namespace
