// Incremental accumulator updates against full refreshes over whole perft trees,
// for every net that accepts each node, with random weights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/movegen.h"
#include "net_test_support.h"

namespace {

constexpr int MaxTreeDepth = 6;

struct TreeStats {
    std::vector<long> compared = std::vector<long>(PositionNetCount, 0);
    long mismatches = 0;
    long staleSkipped = 0;
};

struct AlignedAccumulator {
    alignas(64) int16_t values[MaxAccumulatorLength];
};

// One accumulator per net and ply; valid where the net accepts the node.
struct TreeWalker {
    AlignedAccumulator acc[MaxTreeDepth + 1][PositionNetCount];
    bool accepted[MaxTreeDepth + 1][PositionNetCount] = {};
    TreeStats stats;
    std::string label;

    void start(const Position& root) {
        for (int i = 0; i < PositionNetCount; i++) {
            accepted[0][i] = positionNets[i]->isApplicable(root);
            if (accepted[0][i]) positionNets[i]->refreshAccumulator(root, acc[0][i].values);
        }
    }

    void expectEqualToRefresh(int i, const Position& pos, const int16_t* incremental, const char* what) {
        AlignedAccumulator fresh;
        positionNets[i]->refreshAccumulator(pos, fresh.values);
        stats.compared[i]++;
        if (!sameAccumulator(*positionNets[i], incremental, fresh.values)) {
            if (++stats.mismatches <= 5)
                ADD_FAILURE() << label << ": " << positionNets[i]->name << " " << what << " differs from a refresh at "
                              << fenOf(pos);
        }
    }

    // The general endgame net sets its opposite-bishops input only on a refresh, so
    // a promotion to a bishop that changes whether the bishops stand on opposite
    // colours leaves that input stale until the next refresh; the search accepts it.
    static bool leavesOppositeBishopsStale(int i, Move move, const Position& before, const Position& after) {
        return positionNets[i]->name == "GeneralEndgame" && pieceTypeOf(before.board[moveFrom(move)]) == Pawn &&
               !pawnSquareIsPossible(moveTo(move)) && promotedPieceType(move) == Bishop &&
               oppositeBishops(before) != oppositeBishops(after);
    }

    void checkNullMove(int ply, const Position& pos) {
        if (pos.checkers) return;
        Position passed = pos;
        makeNullMove(passed);
        for (int i = 0; i < PositionNetCount; i++) {
            if (!accepted[ply][i]) continue;
            AlignedAccumulator copy = acc[ply][i];
            positionNets[i]->toggleSideToMove(passed.us() == Black, copy.values);
            expectEqualToRefresh(i, passed, copy.values, "side-to-move toggle");
        }
    }

    void walk(const Position& pos, int ply, int depth) {
        checkNullMove(ply, pos);
        if (depth == 0 || ply >= MaxTreeDepth) return;
        MoveList list;
        generateLegalMoves(pos, list, AllPromotions);
        for (int k = 0; k < list.count; k++) {
            Move move = list.moves[k];
            Position next = pos;
            makeMove(next, move);
            for (int i = 0; i < PositionNetCount; i++) {
                bool accepts = positionNets[i]->isApplicable(next);
                accepted[ply + 1][i] = accepts;
                if (!accepts) continue;
                int16_t* child = acc[ply + 1][i].values;
                if (!accepted[ply][i] || leavesOppositeBishopsStale(i, move, pos, next)) {
                    stats.staleSkipped += accepted[ply][i];
                    positionNets[i]->refreshAccumulator(next, child);
                    continue;
                }
                acc[ply + 1][i] = acc[ply][i];
                positionNets[i]->updateAccumulator(move, pos, child, next);
                expectEqualToRefresh(i, next, child, "incremental update");
            }
            walk(next, ply + 1, depth - 1);
        }
    }
};

struct TreeCase {
    const char* fen;  // nullptr: the Chess960 start position `chess960Number`
    int chess960Number;
    int depth;
};

const TreeCase TreeCases[] = {
    {StartFen, 0, 3},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 0, 3},  // castling both ways
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 0, 3},       // promotions, captures
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 0, 3},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 0, 4},                              // rook ending
    {"1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9", 0, 3},     // Chess960
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 0, 3},      // Chess960
    {nullptr, 355, 3},
    {nullptr, 100, 3},
    {"r3k2r/p6p/8/8/8/8/P6P/R3K2R w KQkq - 0 1", 0, 3},            // castling in a rook ending
    {"8/1P4k1/8/4p3/3P4/8/5Kp1/8 w - - 0 1", 0, 4},                // pawn race with promotions
    {"8/4k3/3b4/2p5/2P5/3B4/4K3/8 w - - 0 1", 0, 5},               // opposite bishops
    {"8/4k3/3b4/2p5/2P5/4B3/4K3/8 w - - 0 1", 0, 4},               // bishops on one colour
    {"2b5/1P2k3/8/2p5/2P5/8/3RK3/8 w - - 0 1", 0, 4},              // promotions to bishops and rooks
    {"4k3/1P6/3b4/2p5/2P5/3n4/4K1B1/8 w - - 0 1", 0, 4},            // promotion to a bishop ends opposite bishops
    {"4k3/1P6/5n2/2pb4/2P5/8/4KN2/8 w - - 0 1", 0, 4},             // promotion to a bishop makes them
    {"8/5k2/3r4/2p5/2P5/3Q4/4K3/8 w - - 0 1", 0, 4},               // queen against rook
    {"8/5k2/2rb4/2p5/2P5/3Q4/4K3/8 w - - 0 1", 0, 3},              // queen against rook and bishop
    {"8/5k2/3n4/2p1p3/2P1B3/8/4K3/8 w - - 0 1", 0, 4},             // bishop against knight
    {"8/5k2/3n4/2p5/2P2n2/8/3RK3/8 w - - 0 1", 0, 4},              // rook against knights
    {"4q3/5k2/8/2p5/2P5/8/1Q2K3/8 w - - 0 1", 0, 4},               // queen ending
    {"8/5k2/3n4/1pp5/2P5/2N5/4K3/8 b - - 0 1", 0, 4},              // knight ending
    {"8/3k4/8/2pPp3/8/8/4K3/8 w - c6 0 2", 0, 5},                  // en passant in a pawn ending
    {"8/8/3k4/8/2pPp3/8/8/4K3 b - d3 0 1", 0, 5},
};

TEST(NetAccumulatorTest, IncrementalUpdatesMatchRefreshOverPerftTrees) {
    SavedNetState restore;
    randomizeRegisteredNets(7);
    TreeStats total;
    for (const TreeCase& c : TreeCases) {
        CastlingInfo castling{};
        Position root{};
        if (c.fen) {
            root = positionFromFen(c.fen, castling);
        } else {
            castling = currentCastling;
            root.castling = &castling;
            root.castlingRights = 15;
            setupChess960(root, c.chess960Number);
        }
        auto walker = std::make_unique<TreeWalker>();
        walker->label = c.fen ? c.fen : "Chess960 #" + std::to_string(c.chess960Number);
        walker->start(root);
        walker->walk(root, 0, c.depth);
        for (int i = 0; i < PositionNetCount; i++) total.compared[i] += walker->stats.compared[i];
        total.mismatches += walker->stats.mismatches;
        total.staleSkipped += walker->stats.staleSkipped;
    }
    EXPECT_EQ(total.mismatches, 0);
    // Every net must have been exercised, or the trees above prove nothing about it.
    for (int i = 0; i < PositionNetCount; i++) EXPECT_GT(total.compared[i], 20) << positionNets[i]->name;
    EXPECT_GT(total.staleSkipped, 0) << "no tree reached the promotion that leaves the general endgame net stale";
}

}  // namespace
