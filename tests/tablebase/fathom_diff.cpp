// Differential check of the tablebase prober against an independent one (the
// Fathom library): for random legal positions of every test table, both sides
// to move and both colour orientations, en-passant positions included, the WDL
// and DTZ values agree and the root probe puts the same moves in the same
// result classes.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/zobrist.h"
#include "tablebase/tablebase_gates.h"
#include "tablebase/tablebase_probe.h"
#include "tablebase/tablebase_registry.h"
#include "tests/tablebase/tablebase_test_support.h"

extern "C" {
#include <tbprobe.h>
}

namespace {

using namespace tbtest;

// Number of random positions per table, colour orientation and side to move.
constexpr int PositionsPerCase = 400;

class FathomDifferential : public ::testing::Test {
protected:
    // Zobrist and board tables are set up before either prober loads the same directory.
    // TB_LARGEST must equal tablebaseMaxPieces so that both probers cover the same piece counts.
    static void SetUpTestSuite() {
        initZobristKeys();
        initBoardTables();
        initTablebases(testTablesDirectory());
        ASSERT_TRUE(tb_init(testTablesDirectory().c_str()));
        ASSERT_EQ(int(TB_LARGEST), tablebaseMaxPieces);
    }
    // Fathom's tables are freed once, after the last test of the suite.
    static void TearDownTestSuite() { tb_free(); }
};

// Every mismatch is counted, but only the first 20 are reported, so one systematic error does not
// flood the output. The tests still assert that the total is zero.
struct Mismatches {
    int count = 0;
    void note(const std::string& what, const std::string& fen) {
        if (count++ < 20) ADD_FAILURE() << what << " in " << fen;
    }
};

// The two zero arguments are the fifty-move clock and the castling rights, so this matches the WDL
// probe at clock 0.
unsigned fathomWdl(const ProbePosition& p) {
    return tb_probe_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns, 0, 0,
                        p.enPassant, p.whiteToMove);
}

// Fathom fills results with one entry per legal move and ends the list with TB_RESULT_FAILED,
// which the loop in compare relies on.
unsigned fathomRoot(const ProbePosition& p, int clock, unsigned* results) {
    return tb_probe_root(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns, unsigned(clock),
                         0, p.enPassant, p.whiteToMove, results);
}

// snprintf truncates anything past 95 characters instead of overflowing the buffer.
std::string versus(const char* what, int ours, int theirs) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %d vs %d", what, ours, theirs);
    return text;
}

bool sameProbePosition(const ProbePosition& a, const ProbePosition& b) {
    return a.white == b.white && a.black == b.black && a.kings == b.kings && a.queens == b.queens &&
           a.rooks == b.rooks && a.bishops == b.bishops && a.knights == b.knights && a.pawns == b.pawns &&
           a.halfMoveClock == b.halfMoveClock && a.enPassant == b.enPassant && a.whiteToMove == b.whiteToMove;
}

// The key under which both probers report a move: from, to and promotion piece.
int moveKey(int from, int to, int promotion) { return from | to << 6 | promotion << 12; }

// The generated position first goes through a FEN and back, so a conversion error is reported on
// its own before any probe result is compared.
void compare(const ProbePosition& generated, int clock, Mismatches& bad) {
    std::string fen = fenOf(generated, clock);
    Position pos{};
    if (!parseFen(pos, fen, currentCastling)) return bad.note("FEN not read", fen);
    ProbePosition probe = toProbePosition(pos, uint8_t(clock));
    ProbePosition expected = generated;
    expected.halfMoveClock = uint8_t(clock);
    if (!sameProbePosition(probe, expected)) return bad.note("conversion differs", fen);

    // WDL, with the clock at 0 as the search probes it.
    ProbeSuccess success;
    ProbePosition atZero = probe;
    atZero.halfMoveClock = 0;
    int wdl = probeWdl(atZero, success);
    unsigned theirs = fathomWdl(atZero);
    // A failed probe on either side ends the comparison, because the later checks depend on the
    // WDL value.
    if (success == 0 || theirs == TB_RESULT_FAILED) return bad.note("WDL probe failed", fen);
    // Fathom's WDL runs from 0 (loss) through TB_DRAW (2) to 4 (win). Subtracting 2 maps it onto
    // the prober's -2 to 2 range.
    if (wdl != int(theirs) - 2) bad.note(versus("WDL", wdl, int(theirs) - 2), fen);
    // The gate wrapper works on the full Position rather than the ProbePosition, and must still
    // agree with the raw prober.
    if (int(probeTablebaseWdl(pos, 100, 1)) != wdl) bad.note("gate WDL differs from the prober", fen);

    // The root: result, DTZ and the class of every move.
    unsigned results[TB_MAX_MOVES];
    unsigned root = fathomRoot(probe, clock, results);
    Move move;
    WdlResult rootWdl;
    // dtz starts at a nonzero value, so a stalemate report that never writes dtz fails the dtz !=
    // 0 check.
    uint32_t dtz = 12345;
    probeTablebaseRoot(move, pos, rootWdl, dtz);
    if (root == TB_RESULT_FAILED || rootWdl == WdlResult::NoResult) return bad.note("root probe failed", fen);
    // A mate or stalemate at the root has no moves to compare, so each is checked for its own
    // result and then returns.
    if (root == TB_RESULT_CHECKMATE) {
        if (rootWdl != WdlResult::Loss || move != NullMove) bad.note("checkmate not reported", fen);
        return;
    }
    if (root == TB_RESULT_STALEMATE) {
        if (rootWdl != WdlResult::Draw || move != NullMove || dtz != 0) bad.note("stalemate not reported", fen);
        return;
    }
    if (int(rootWdl) != int(TB_GET_WDL(root)) - 2) bad.note("root WDL differs", fen);
    if (dtz != TB_GET_DTZ(root)) bad.note(versus("root DTZ", int(dtz), int(TB_GET_DTZ(root))), fen);
    int d = probeDtz(atZero, success);
    // Fathom's root DTZ is unsigned, so it is negated for results below TB_DRAW before comparing
    // with the signed value from probeDtz. A loss with DTZ 7 becomes -7.
    int theirDtz = int(TB_GET_DTZ(root)) * (TB_GET_WDL(root) < TB_DRAW ? -1 : 1);
    if (success == 0 || d != theirDtz) bad.note(versus("DTZ", d, theirDtz), fen);

    // Fathom's moves are indexed by the same from/to/promotion key that keyOf builds for the
    // engine's moves.
    std::map<int, unsigned> theirMoves;
    for (int i = 0; results[i] != TB_RESULT_FAILED; i++)
        theirMoves[moveKey(TB_GET_FROM(results[i]), TB_GET_TO(results[i]), TB_GET_PROMOTES(results[i]))] = results[i];
    MoveList legal;
    generateLegalMoves(pos, legal, AllPromotions);
    // AllPromotions includes underpromotions, which Fathom also lists, so the two counts must
    // match exactly.
    if (size_t(legal.count) != theirMoves.size()) return bad.note("different move counts", fen);
    static constexpr int fathomPromotion[4] = {TB_PROMOTES_QUEEN, TB_PROMOTES_KNIGHT, TB_PROMOTES_ROOK,
                                               TB_PROMOTES_BISHOP};
    auto keyOf = [&](Move m) {
        // A move is a promotion when a pawn stands on its from-square and it lands on the first or
        // last rank.
        bool promotes = (pos.pieces[Pawn] & squareBit(moveFrom(m))) && (moveTo(m) < 8 || moveTo(m) >= 56);
        // XOR with 56 flips the rank and keeps the file, so e2 (12) becomes e7 (52). movePromotion
        // indexes fathomPromotion in the order queen, knight, rook, bishop.
        return moveKey(moveFrom(m) ^ 56, moveTo(m) ^ 56, promotes ? fathomPromotion[movePromotion(m)] : 0);
    };
    for (int i = 0; i < legal.count; i++) {
        Position child = pos;
        makeMove(child, legal.moves[i]);
        Move reply;
        WdlResult childWdl;
        uint32_t childDtz;
        probeTablebaseRoot(reply, child, childWdl, childDtz);
        auto it = theirMoves.find(keyOf(legal.moves[i]));
        if (it == theirMoves.end()) return bad.note("move missing from the other prober", fen);
        // The child's result is seen from the opponent's side, so it is negated before it is
        // compared with Fathom's class for the move.
        if (childWdl == WdlResult::NoResult || -int(childWdl) != int(TB_GET_WDL(it->second)) - 2)
            bad.note("move class differs", fen);
    }

    // The chosen move keeps the result and, when decisive, is the fastest win or the longest loss.
    auto chosen = theirMoves.find(keyOf(move));
    if (chosen == theirMoves.end()) return bad.note("chosen move not legal", fen);
    int chosenClass = int(TB_GET_WDL(chosen->second)) - 2;
    // The chosen move must keep the sign of the root DTZ: a winning move when d > 0, a losing one
    // when d < 0, and a draw otherwise.
    if ((chosenClass > 0) != (d > 0) || (chosenClass < 0) != (d < 0)) bad.note("chosen move changes the result", fen);
    // best starts at the maximum when taking the minimum DTZ over winning moves, and at 0 when
    // taking the maximum over losing moves.
    unsigned best = d > 0 ? ~0u : 0;
    for (const auto& [key, result] : theirMoves) {
        int cls = int(TB_GET_WDL(result)) - 2;
        if (d > 0 && cls > 0) best = std::min(best, unsigned(TB_GET_DTZ(result)));
        if (d < 0) best = std::max(best, unsigned(TB_GET_DTZ(result)));
    }
    // Drawn roots are skipped, since any drawing move is acceptable there.
    if (d != 0 && TB_GET_DTZ(chosen->second) != best) bad.note("chosen move is not the best by DTZ", fen);
}

// Every table is tested with both colour orientations and both sides to move. Every fourth
// position uses clock 0 and the rest use a random clock from 0 to 99.
TEST_F(FathomDifferential, RandomPositionsOfEveryTable) {
    std::mt19937_64 random(20240611);
    Mismatches bad;
    int compared = 0;
    for (const std::string& name : tableNamesIn(testTablesDirectory())) {
        for (bool swap : {false, true})
            for (bool whiteToMove : {true, false})
                for (int i = 0; i < PositionsPerCase; i++) {
                    int clock = i % 4 == 0 ? 0 : int(random() % 100);
                    compare(randomPosition(name, swap, whiteToMove, random), clock, bad);
                    compared++;
                }
    }
    EXPECT_EQ(bad.count, 0) << "of " << compared << " positions";
    std::printf("%d random positions compared\n", compared);
}

TEST_F(FathomDifferential, EnPassantPositions) {
    std::mt19937_64 random(77);
    Mismatches bad;
    int compared = 0;
    for (const std::string& name : tableNamesIn(testTablesDirectory())) {
        for (bool swap : {false, true})
            for (bool whiteToMove : {true, false}) {
                ProbePosition p;
                for (int i = 0; i < PositionsPerCase; i++) {
                    // The generator can fail to find an en-passant position for a table; the loop
                    // then moves on to the next combination.
                    if (!randomEnPassantPosition(name, swap, whiteToMove, random, p)) break;
                    compare(p, int(random() % 100), bad);
                    compared++;
                }
            }
    }
    // The lower bound ensures the test cannot pass after comparing almost nothing.
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(bad.count, 0) << "of " << compared << " positions";
    std::printf("%d en-passant positions compared\n", compared);
}

}  // namespace
