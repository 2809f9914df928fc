// Staged generation against the legal move list: at every node of perft trees
// of the standard positions the stages together produce each legal move once,
// whatever the table move, killers and counter move hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chess/movegen.h"
#include "search/history.h"
#include "search/move_ordering.h"
#include "search/partial_generators.h"
#include "search/staged_moves.h"
#include "search_fixture.h"
#include "search_test_helpers.h"

namespace {

using searchtest::mv;

const char* const StandardPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

// A small deterministic sequence for picking the stage inputs of each node.
struct Picker {
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    uint32_t next(uint32_t bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return bound ? uint32_t((state >> 33) % bound) : 0;
    }
};

struct TreeCheck {
    SearchThread* thread;
    Picker picker;
    long nodes = 0;
    long failures = 0;

    // Any move word, legal or not: a table move may come from another position.
    Move pickMove(const MoveList& legal, const MoveList& siblings) {
        switch (picker.next(4)) {
        case 0: return NullMove;
        case 1: return legal.count ? legal.moves[picker.next(uint32_t(legal.count))] : NullMove;
        case 2: return siblings.count ? siblings.moves[picker.next(uint32_t(siblings.count))] : NullMove;
        default: return Move(picker.next(0x4000));
        }
    }

    void checkNode(const Position& pos, const MoveList& siblings) {
        nodes++;
        MoveList legal;
        generateLegalMoves(pos, legal, AllPromotions);
        const int context1 = 1 + int(picker.next(767));
        PlyState& ply = thread->plyState(0);
        ply.killers[0] = pickMove(legal, siblings);
        ply.killers[1] = pickMove(legal, siblings);
        thread->counterMoves[context1] = pickMove(legal, siblings);
        Move ttMove = pickMove(legal, siblings);

        StagedMoves staged;
        startStagedMoves(staged, pos, *thread, 0, ttMove, context1, 0, 0);
        std::vector<Move> produced;
        int stage = 0;
        for (Move m = nextStagedMove(staged, pos, *thread, stage); m != NullMove;
             m = nextStagedMove(staged, pos, *thread, stage))
            produced.push_back(m);

        std::vector<Move> expected(legal.moves, legal.moves + legal.count);
        std::sort(produced.begin(), produced.end());
        std::sort(expected.begin(), expected.end());
        if (produced != expected && ++failures <= 5) {
            std::string difference;
            for (Move m : expected)
                if (std::count(produced.begin(), produced.end(), m) != 1) difference.append(" ").append(std::to_string(m));
            for (Move m : produced)
                if (std::count(expected.begin(), expected.end(), m) == 0) difference.append(" +").append(std::to_string(m));
            ADD_FAILURE() << "stages differ from the legal moves at " << fenOf(pos) << " (table move " << ttMove
                          << ", killers " << ply.killers[0] << " " << ply.killers[1] << ", counter "
                          << thread->counterMoves[context1] << "):" << difference;
        }
    }

    void walk(const Position& pos, int depth, const MoveList& siblings) {
        checkNode(pos, siblings);
        if (depth == 0) return;
        MoveList legal;
        generateLegalMoves(pos, legal, AllPromotions);
        for (int i = 0; i < legal.count; i++) {
            Position next = pos;
            makeMove(next, legal.moves[i]);
            walk(next, depth - 1, legal);
        }
    }
};

TEST(StagedMoves, StagesTogetherGiveEveryLegalMoveOnceOnPerftTrees) {
    Searcher searcher;
    for (const char* fen : StandardPositions) {
        Position root = searchPosition(fen);
        TreeCheck check{&searcher.thread(), Picker{}};
        MoveList none;
        check.walk(root, 3, none);
        EXPECT_EQ(check.failures, 0) << fen;
        EXPECT_GT(check.nodes, 1000) << fen;
    }
}

// Killers and counter moves are quiet moves of other positions: when the same
// word is a capture, a promotion or an en-passant capture here, it belongs to
// the capture stage and must not come out twice.
TEST(StagedMoves, QuietStageRejectsWordsThatAreCapturesHere) {
    struct Case {
        const char* fen;
        Move killer;
    } cases[] = {
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", mv("a7", "a8")},          // a push onto the last row promotes
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", mv("e5", "d6")},       // en passant lands on an empty square
        {"4k3/8/8/3p4/4N3/8/8/4K3 w - - 0 1", mv("e4", "d6")},       // an ordinary quiet move stays a killer
    };
    Searcher searcher;
    for (const Case& c : cases) {
        Position pos = searchPosition(c.fen);
        SearchThread& t = searcher.thread();
        t.plyState(0).killers[0] = c.killer;
        t.plyState(0).killers[1] = NullMove;
        StagedMoves staged;
        startStagedMoves(staged, pos, t, 0, NullMove, 0, 0, 0);
        int stage = 0, seen = 0, killerStage = -1;
        for (Move m = nextStagedMove(staged, pos, t, stage); m != NullMove; m = nextStagedMove(staged, pos, t, stage))
            if (m == c.killer) {
                seen++;
                killerStage = stage;
            }
        EXPECT_EQ(seen, 1) << c.fen;
        bool quietHere = pos.board[moveTo(c.killer)] == EmptySquare && moveTo(c.killer) != pos.enPassant &&
                         !(squareBit(moveTo(c.killer)) & 0xFFULL);
        EXPECT_EQ(killerStage == StageKillers, quietHere) << c.fen;
    }
}

TEST(StagedMoves, StageOrderPutsTableMoveFirstAndLosingCapturesLast) {
    // White can take a defended pawn with the queen (loses), take a free knight,
    // promote (queen and under-promotions), or move quietly.
    Position pos = searchPosition("1n2k3/P7/3p4/4p3/3Q4/8/8/4K3 w - - 0 1");
    Searcher searcher;
    SearchThread& t = searcher.thread();
    Move ttMove = mv("e1", "d2");
    Move killer = mv("e1", "f2");
    t.plyState(0).killers[0] = killer;
    t.plyState(0).killers[1] = NullMove;
    StagedMoves staged;
    startStagedMoves(staged, pos, t, 0, ttMove, 0, 0, 0);
    std::vector<std::pair<Move, int>> out;
    int stage = 0;
    for (Move m = nextStagedMove(staged, pos, t, stage); m != NullMove; m = nextStagedMove(staged, pos, t, stage))
        out.push_back({m, stage});
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0], std::make_pair(ttMove, int(StageTableMove)));
    auto stageOf = [&](Move m) {
        for (auto& [move, s] : out)
            if (move == m) return s;
        return -1;
    };
    EXPECT_EQ(stageOf(mv("a7", "b8")), StageCaptures);                  // takes the knight, promotes to a queen
    EXPECT_EQ(stageOf(mv("d4", "e5")), StageSetAside);                  // the queen takes a defended pawn
    EXPECT_EQ(stageOf(mv("a7", "a8", PromoteKnight)), StageSetAside);   // under-promotion
    EXPECT_EQ(stageOf(killer), StageKillers);
    EXPECT_EQ(stageOf(mv("d4", "d5")), StageQuiets);
    for (size_t i = 1; i < out.size(); i++) EXPECT_LE(out[i - 1].second, out[i].second) << "stages out of order";
}

TEST(StagedMoves, InCheckOneStageOfEvasionsWithKillerThenTableMoveFirst) {
    // The white king is checked by the rook on e8; several evasions exist.
    Position pos = searchPosition("4r1k1/8/8/8/8/2N5/3P4/R3K3 w - - 0 1");
    Searcher searcher;
    SearchThread& t = searcher.thread();
    Move killer = mv("c3", "e2");
    Move ttMove = mv("e1", "f2");
    t.plyState(0).killers[0] = killer;
    StagedMoves staged;
    startStagedMoves(staged, pos, t, 0, ttMove, 0, 0, 0);
    MoveList legal;
    generateLegalMoves(pos, legal, AllPromotions);
    EXPECT_EQ(t.plyState(0).evasionCount, legal.count);
    int stage = 0;
    EXPECT_EQ(nextStagedMove(staged, pos, t, stage), ttMove);
    EXPECT_EQ(stage, StageEvasions);
    EXPECT_EQ(nextStagedMove(staged, pos, t, stage), killer);
}

}  // namespace
