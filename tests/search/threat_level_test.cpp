/*
 * Checks moveThreatLevel, which rates a move as NoThreat, Threat, StrongThreat or
 * ThreatLosesMaterial from what the moved piece attacks and from the check and pawn-push facts
 * passed in a MoveInfo. Each case builds a position from a FEN, fills goodCheck, givesCheck and
 * pawnPushRank, and compares the level; a second test repeats some cases with Black to move.
 */
#include <gtest/gtest.h>

#include "search/threat_level.h"
#include "search_test_helpers.h"

using namespace searchtest;

namespace {

// The cases cover every piece type. Castling is written as the king moving onto its own rook's
// square. The loose-versus-guarded pairs differ only by one defending pawn.
TEST(ThreatLevel, QuietMovesByPiece) {
    struct {
        const char* name;
        const char* fen;
        Move move;
        int goodCheck;
        int pawnPushRank;
        int level;
    } cases[] = {
        {"knight check forking a rook", "r3k3/8/8/1N6/8/8/8/4K3 w - - 0 1", mv("b5", "c7"), 1, 0, StrongThreat},
        {"knight attacking a guarded bishop", "4k3/8/8/1p6/2b5/8/8/1N2K3 w - - 0 1", mv("b1", "d2"), 0, 0, NoThreat},
        {"knight attacking a loose bishop", "4k3/8/8/8/2b5/8/8/1N2K3 w - - 0 1", mv("b1", "d2"), 0, 0, Threat},
        {"knight onto a square a pawn guards", "4k3/8/8/2p5/8/3N4/8/4K3 w - - 0 1", mv("d3", "b4"), 0, 0,
         ThreatLosesMaterial},
        {"pawn push forking two pieces", "4k3/8/3n1b2/8/3PP3/8/8/4K3 w - - 0 1", mv("e4", "e5"), 0, 0, StrongThreat},
        {"pawn push attacking one piece", "4k3/8/3n4/8/3PP3/8/8/4K3 w - - 0 1", mv("e4", "e5"), 0, 0, Threat},
        {"pawn push to the seventh rank", "4k3/8/1P6/8/8/8/8/4K3 w - - 0 1", mv("b6", "b7"), 0, 7, StrongThreat},
        {"pawn push against pawns only", "4k3/8/3p4/8/4P3/8/8/4K3 w - - 0 1", mv("e4", "e5"), 0, 0, NoThreat},
        {"castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", mv("e1", "h1"), 0, 0, Threat},
        {"rook skewers queen and king", "3k4/8/8/3q4/8/8/8/R3K3 w - - 0 1", mv("a1", "d1"), 0, 0, StrongThreat},
        {"rook attacks the queen alone", "4k3/8/8/3q4/8/8/8/R3K3 w - - 0 1", mv("a1", "d1"), 0, 0, Threat},
        {"bishop sees rook and queen", "r5qk/8/8/8/4P3/1B6/8/4K3 w - - 0 1", mv("b3", "d5"), 0, 0, StrongThreat},
        {"queen pins a knight to the king", "4k3/5p2/4n3/8/8/8/8/Q3K3 w - - 0 1", mv("a1", "e5"), 0, 0, Threat},
        {"queen lines up against a pawn only", "4k3/5p2/4p3/8/8/8/8/Q3K3 w - - 0 1", mv("a1", "e5"), 0, 0,
         NoThreat},
        {"king attacks a loose pawn in a pawn ending", "4k3/8/8/8/3p4/1K6/8/8 w - - 0 1", mv("b3", "c4"), 0, 0,
         Threat},
        {"king attacks a guarded pawn", "4k3/8/8/4p3/3p4/1K6/8/8 w - - 0 1", mv("b3", "c4"), 0, 0, NoThreat},
    };
    for (auto& c : cases) {
        Position pos = positionFromFen(c.fen);
        MoveInfo info{};
        // A good check is always a check too, so both flags come from the same column;
        // pawnPushRank is 7 only for the push to the seventh rank and 0 otherwise.
        info.goodCheck = uint8_t(c.goodCheck);
        info.givesCheck = uint8_t(c.goodCheck);
        info.pawnPushRank = c.pawnPushRank;
        EXPECT_EQ(moveThreatLevel(pos, c.move, info), c.level) << c.name;
    }
}

// With Black to move, a knight check that also hits the rook rates as strong, and queenside
// castling written as e8 to a8 rates as an ordinary threat, the same as White's kingside castling.
TEST(ThreatLevel, BlackMovesMirrorWhite) {
    Position pos = positionFromFen("4k3/8/8/8/8/1n6/8/R3K3 b - - 0 1");
    MoveInfo info{};
    info.goodCheck = 1;
    info.givesCheck = 1;
    EXPECT_EQ(moveThreatLevel(pos, mv("b3", "c2"), info), StrongThreat);  // check and attack on the rook
    Position castle = positionFromFen("r3k3/8/8/8/8/8/8/4K3 b q - 0 1");
    MoveInfo quiet{};
    EXPECT_EQ(moveThreatLevel(castle, mv("e8", "a8"), quiet), Threat);
}

}  // namespace
