/*
 * Checks quietPosition over a small table of positions. The result must be returned as a reference
 * to the caller's buffer and parse back as a legal position. The thread must be left with its
 * transposition table in use. The position may change, or lose men, only where the case table says
 * so.
 */
#include "training/quiet_position.h"

#include <gtest/gtest.h>

#include <memory>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "training_test_support.h"

using namespace training_test;

namespace {

// Round-trips through FEN text, so a position passes only if its FEN parses and the parsed board
// passes validatePosition; the reason text is discarded.
bool isLegalPosition(const Position& pos) {
    CastlingInfo castling{};
    Position parsed{};
    std::string fen = fenOf(pos);
    std::string reason;
    return parseFen(parsed, fen, castling) && validatePosition(parsed, &reason);
}

// Men are counted as the set bits of the occupancy bitboard.
int menOf(const Position& pos) { return popCount(pos.occupied); }

TEST(QuietPosition, KeepsPositionsLegalAndResolvesHangingMaterial) {
    struct Case {
        const char* name;
        const char* fen;
        bool changes;   // whether the quiet position differs from the input
        bool captures;  // whether it has fewer men
    };
    // The mated side has no reply, so unlike the plain check its position stays as given.
    const Case cases[] = {
        {"start", StartFen, false, false},
        {"queen left en prise", "rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3", true, true},
        {"recapture pending", "rnbqkb1r/pppp1ppp/8/4p3/4n3/2N5/PPPP1PPP/R1BQKBNR w KQkq - 0 3", true, true},
        // A check is no quiet position: it is answered.
        {"in check", "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3", true, false},
        {"checkmated", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", false, false},
        {"Chess960 castling", "qnrbbkrn/pppppppp/8/8/8/8/PPPPPPPP/QNRBBKRN w GCgc - 0 1", false, false},
    };
    initSearchOnce();
    auto thread = std::make_unique<SearchThread>();
    for (const Case& c : cases) {
        // Chess960 mode is on only for cases whose name contains "960", so the GCgc castling field
        // parses; it is reset after the loop so later tests see standard chess.
        chess960 = std::string(c.name).find("960") != std::string::npos;
        Position pos = searchPosition(c.fen);
        Position quiet;
        Position& answered = quietPosition(quiet, pos, *thread);
        EXPECT_EQ(&answered, &quiet);
        EXPECT_TRUE(isLegalPosition(quiet)) << c.name << ": " << fenOf(quiet);
        EXPECT_EQ(thread->useTT, 1) << c.name;
        bool changed = fenOf(quiet) != fenOf(pos);
        EXPECT_EQ(changed, c.changes) << c.name << ": " << fenOf(quiet);
        EXPECT_EQ(menOf(quiet) < menOf(pos), c.captures) << c.name << ": " << fenOf(quiet);
        // Only a changed position must be out of check: an unchanged one may stand in check, as
        // the mated case does.
        if (changed) {
            EXPECT_EQ(quiet.checkers, 0u) << c.name << ": " << fenOf(quiet);
        }
    }
    chess960 = 0;
}

}  // namespace
