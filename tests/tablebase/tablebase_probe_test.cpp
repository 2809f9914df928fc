// Probing the test tables: known WDL and DTZ values through the engine's root
// probe, the gates and conversions, captures and en passant, the root move,
// and probes from several threads at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "chess/movegen.h"
#include "tablebase/table_format.h"
#include "tablebase/tablebase_gates.h"
#include "tablebase/tablebase_probe.h"
#include "tablebase/tablebase_registry.h"
#include "tests/chess/test_setup.h"
#include "tests/tablebase/tablebase_test_support.h"

namespace {

using namespace tbtest;
namespace fs = std::filesystem;

void useTestTables() {
    initChessOnce();
    initTablebases(testTablesDirectory());
}

ProbePosition probeOf(const std::string& fen) { return toProbePosition(positionFromFen(fen), 0); }

struct RootAnswer {
    Move move;
    WdlResult wdl;
    int signedDtz;
};

RootAnswer rootProbe(const std::string& fen) {
    Position pos = positionFromFen(fen);
    RootAnswer a{};
    uint32_t dtz = 0;
    probeTablebaseRoot(a.move, pos, a.wdl, dtz);
    a.signedDtz = int(a.wdl) < 0 ? -int(dtz) : int(dtz);
    return a;
}

TEST(TablebaseProbe, KnownValuesOfTheTestTables) {
    useTestTables();
    struct Case {
        const char* fen;
        WdlResult wdl;
        int dtz;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2Q w - - 0 1", WdlResult::Win, 13},
        {"4k3/8/8/8/8/8/8/4K2Q b - - 0 1", WdlResult::Loss, -16},
        {"k7/8/1K6/8/8/8/8/6Q1 w - - 0 1", WdlResult::Win, 1},
        {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", WdlResult::Loss, 0},  // checkmated
        {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", WdlResult::Draw, 0},  // stalemated
        {"8/8/8/8/4k3/8/8/KRR5 w - - 0 1", WdlResult::Win, 7},
        {"8/8/8/8/8/2k5/8/K1RR4 b - - 0 1", WdlResult::Loss, -6},
        {"7k/5K2/5N2/4N3/8/8/8/8 w - - 0 1", WdlResult::Win, 1},
        {"8/8/8/4k3/8/8/8/KNN5 b - - 0 1", WdlResult::Draw, 0},
        {"7k/8/8/8/8/8/8/KBN5 w - - 0 1", WdlResult::Win, 56},
        {"7k/8/8/8/8/8/8/KBN5 b - - 0 1", WdlResult::Loss, -59},
        {"7k/8/8/8/8/8/8/KBN5 w - - 50 1", WdlResult::CursedWin, 56},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", WdlResult::Win, 9},
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", WdlResult::Draw, 0},
        {"8/4Pk2/8/8/8/2P5/8/K7 w - - 0 1", WdlResult::Win, 5},
        {"8/3k4/1K6/8/8/5p2/5P2/8 b - - 0 1", WdlResult::Win, 11},
        {"8/8/8/2k5/4Pp2/8/8/7K b - e3 0 1", WdlResult::Win, 1},
        {"8/8/8/2k5/4Pp2/8/8/7K b - - 0 1", WdlResult::Draw, 0},
        {"8/3k4/8/5Pp1/8/8/K7/8 w - g6 0 1", WdlResult::Draw, 0},
        {"8/3k4/8/5Pp1/8/8/K7/8 w - - 0 1", WdlResult::Loss, -1},
        {"8/8/7k/1K6/P7/8/r7/8 b - - 0 1", WdlResult::Win, 17},
        {"k7/8/1r3K2/8/5P2/8/8/8 w - - 0 1", WdlResult::Loss, -16},
        {"2Q5/5k2/8/6r1/8/8/8/2K5 w - - 0 1", WdlResult::Win, 45},
        {"8/1K6/6r1/8/7Q/8/5k2/8 b - - 0 1", WdlResult::Loss, -48},
        {"6Q1/2q5/8/8/4k2K/8/8/8 b - - 0 1", WdlResult::Win, 5},
    };
    for (const Case& c : cases) {
        RootAnswer a = rootProbe(c.fen);
        EXPECT_EQ(a.wdl, c.wdl) << c.fen;
        EXPECT_EQ(a.signedDtz, c.dtz) << c.fen;
        MoveList legal;
        generateLegalMoves(positionFromFen(c.fen), legal);
        EXPECT_EQ(isRealMove(a.move), legal.count > 0) << c.fen;
        ProbeSuccess success;
        int dtz = probeDtz(probeOf(c.fen), success);
        EXPECT_NE(success, 0) << c.fen;
        if (std::string(c.fen).find(" 50 ") == std::string::npos && c.dtz != 0) {
            EXPECT_EQ(dtz, c.dtz) << c.fen;
        }
    }
    // The prober's own values for a checkmated side to move: loss, DTZ -1.
    ProbeSuccess success;
    EXPECT_EQ(probeDtz(probeOf("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1"), success), -1);
    EXPECT_EQ(probeWdl(probeOf("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1"), success), -2);
}

TEST(TablebaseProbe, BareKingsNeedNoTable) {
    initChessOnce();
    initTablebases("");
    ProbeSuccess success = 0;
    EXPECT_EQ(probeWdl(probeOf("8/8/4k3/8/8/2K5/8/8 w - - 0 1"), success), 0);
    EXPECT_EQ(success, 1);
}

TEST(TablebaseProbe, RootAnswersForMateStalemateAndTheDrawChoice) {
    useTestTables();
    int32_t dtz = 7;
    EXPECT_EQ(probeRootMove(probeOf("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1"), dtz), ProbeCheckmated);
    EXPECT_EQ(dtz, -1);
    EXPECT_EQ(probeRootMove(probeOf("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1"), dtz), ProbeStalemated);
    EXPECT_EQ(dtz, 0);
    // Among several drawing moves the choice is the one the material key picks.
    for (const char* fen : {"8/8/8/4k3/8/8/8/KNN5 b - - 0 1", "knn5/8/8/8/4K3/8/8/8 w - - 0 1"}) {
        ProbePosition p = probeOf(fen);
        ProbeMoveList legal, drawing;
        generateProbeLegalMoves(p, legal);
        for (int i = 0; i < legal.count; i++) {
            ProbePosition child;
            doProbeMove(child, p, legal.moves[i]);
            ProbeSuccess success;
            if (probeWdl(child, success) == 0) drawing.moves[drawing.count++] = legal.moves[i];
        }
        ASSERT_GT(drawing.count, 2) << fen;
        ProbeMove expected = drawing.moves[tablebaseKeyOf(p, !p.whiteToMove) % uint64_t(drawing.count)];
        EXPECT_EQ(probeRootMove(p, dtz), expected) << fen;
        EXPECT_EQ(probeRootMove(p, dtz), expected) << fen;
        EXPECT_EQ(dtz, 0);
    }
}

TEST(TablebaseProbe, WinningPawnMoveNeedsNoDtzTable) {
    initChessOnce();
    ScratchDirectory dir("pawn");
    for (const char* table : {"KPvK", "KQvK", "KRvK", "KBvK", "KNvK"})
        fs::create_symlink(fs::path(testTablesDirectory()) / (std::string(table) + ".rtbw"),
                           dir.path / (std::string(table) + ".rtbw"));
    initTablebases(dir.str());
    ProbeSuccess success;
    EXPECT_EQ(probeDtz(probeOf("8/P7/8/8/8/8/k7/4K3 w - - 0 1"), success), 1);
    EXPECT_NE(success, 0);
    // A position whose DTZ needs the missing file fails.
    probeDtz(probeOf("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"), success);
    EXPECT_EQ(success, 0);
}

TEST(TablebaseProbe, CaptureIntoAMissingTableFailsTheProbe) {
    initChessOnce();
    ScratchDirectory dir("capture");
    fs::create_symlink(fs::path(testTablesDirectory()) / "KQvKR.rtbw", dir.path / "KQvKR.rtbw");
    initTablebases(dir.str());
    ProbeSuccess success;
    probeWdl(probeOf("8/5k2/8/6r1/8/8/8/2K3Q1 w - - 0 1"), success);  // Qxg5 leads to KQvK
    EXPECT_EQ(success, 0);
    EXPECT_EQ(probeTablebaseWdl(positionFromFen("8/5k2/8/6r1/8/8/8/2K3Q1 w - - 0 1"), 10, 2), WdlResult::NoResult);
    probeWdl(probeOf("2Q5/5k2/8/6r1/8/8/8/2K5 w - - 0 1"), success);  // no capture on the board
    EXPECT_EQ(success, 1);
}

// A table file whose header (men and their order) is copied from the real
// table of the material and whose sub-tables each hold one value for every
// position: tables that disagree with each other, as damaged ones may.
void writeSingleValueTable(const fs::path& dir, const std::string& material, TableKind kind,
                           std::initializer_list<uint8_t> subTables) {
    std::string name = material + TableSuffix[kind];
    FILE* in = std::fopen((fs::path(testTablesDirectory()) / name).string().c_str(), "rb");
    ASSERT_NE(in, nullptr) << name;
    int men = int(material.size()) - 1;
    std::vector<uint8_t> bytes(5 + men + 1);  // magic, flags, order byte, one byte per man
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), in), bytes.size());
    std::fclose(in);
    if (bytes.size() & 1) bytes.push_back(0);
    for (uint8_t sub : subTables) {
        // WDL: single-value flag and the stored value 0-4; DTZ: the flag with
        // the side-to-move bit (the value of a DTZ single-value table is 0).
        bytes.push_back(kind == Wdl ? 0x80 : uint8_t(0x80 | sub));
        bytes.push_back(kind == Wdl ? sub : 0);
    }
    bytes.resize(64 + 16);  // a complete table's size: 64-byte padding and the checksum
    FILE* out = std::fopen((dir / name).string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

// Where the WDL and DTZ values cannot both hold, the root probe gives no result
// instead of a made-up distance or a mate with legal moves on the board.
TEST(TablebaseProbe, TablesThatDisagreeGiveNoResult) {
    initChessOnce();
    struct Case {
        const char* fen;
        uint8_t whiteToMove, blackToMove;  // KRvKN's stored WDL values, 0-4
        uint8_t dtzSide;                   // the side KRvKN's DTZ file holds: 1 Black
        uint8_t afterCapture;              // KRvK's stored WDL value with Black to move (after Rxa5)
    } cases[] = {
        // A win for White whose every quiet move draws; Rxa5 only leads to a
        // blessed loss. The distance once was the largest int, added to the clock.
        {"4k3/8/8/n7/8/8/8/R5K1 w - - 5 40", 4, 2, 1, 1},
        {"4k3/8/8/n7/8/8/8/R5K1 w - - 0 40", 4, 2, 1, 1},
        // A loss for Black whose every move draws: once "checkmated".
        {"4k3/8/8/n7/8/8/8/R5K1 b - - 0 40", 2, 0, 1, 2},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir("disagree");
        writeSingleValueTable(dir.path, "KRvKN", Wdl, {c.whiteToMove, c.blackToMove});
        writeSingleValueTable(dir.path, "KRvKN", Dtz, {c.dtzSide});
        writeSingleValueTable(dir.path, "KRvK", Wdl, {4, c.afterCapture});
        initTablebases(dir.str());
        ASSERT_EQ(tablebaseMaxPieces, 4);
        RootAnswer a = rootProbe(c.fen);
        EXPECT_EQ(a.wdl, WdlResult::NoResult) << c.fen;
        EXPECT_EQ(a.move, NullMove) << c.fen;
        // The table values themselves are read.
        ProbeSuccess success;
        ProbePosition p = probeOf(c.fen);
        EXPECT_EQ(probeWdl(p, success), (p.whiteToMove ? c.whiteToMove : c.blackToMove) - 2) << c.fen;
        EXPECT_NE(success, 0) << c.fen;
    }
}

TEST(TablebaseGates, WithoutTablesNothingIsProbed) {
    initChessOnce();
    initTablebases("<empty>");
    for (const char* fen : {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "4k3/8/8/8/8/8/8/4K2Q w - - 0 1"}) {
        EXPECT_EQ(probeTablebaseWdl(positionFromFen(fen), 50, 2), WdlResult::NoResult);
        RootAnswer a = rootProbe(fen);
        EXPECT_EQ(a.wdl, WdlResult::NoResult) << fen;
        EXPECT_EQ(a.move, NullMove) << fen;
    }
}

TEST(TablebaseGates, DepthGateAtTheLargestTables) {
    useTestTables();
    ASSERT_EQ(tablebaseMaxPieces, 5);
    Position five = positionFromFen("8/8/8/4k3/3n4/8/8/KBB5 w - - 0 1");  // KBBvKN
    EXPECT_EQ(probeTablebaseWdl(five, 1, 2), WdlResult::NoResult);
    EXPECT_NE(probeTablebaseWdl(five, 2, 2), WdlResult::NoResult);
    Position four = positionFromFen("4k3/8/8/8/8/8/8/3RK1r1 w - - 0 1");
    EXPECT_NE(probeTablebaseWdl(four, 0, 16), WdlResult::NoResult);
    Position six = positionFromFen("4k3/8/8/8/8/8/P7/3RKBr1 w - - 0 1");
    EXPECT_EQ(probeTablebaseWdl(six, 100, 1), WdlResult::NoResult);
}

TEST(TablebaseGates, CastlingRightsAreNeverProbedButMateStillCounts) {
    useTestTables();
    Position castling = positionFromFen("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    ASSERT_NE(castling.castlingRights, 0);
    EXPECT_EQ(probeTablebaseWdl(castling, 10, 2), WdlResult::NoResult);
    EXPECT_EQ(rootProbe("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1").wdl, WdlResult::NoResult);
    RootAnswer mated = rootProbe("r3k3/4Q3/5K2/8/8/8/8/8 b q - 0 1");
    EXPECT_EQ(mated.wdl, WdlResult::Loss);
    EXPECT_EQ(mated.move, NullMove);
}

TEST(TablebaseGates, TheFiftyMoveRuleAtTheRootOnly) {
    useTestTables();
    struct Case {
        int clock;
        WdlResult white, black;  // KBNvK: White to move has DTZ 56, Black to move -59
    } cases[] = {{0, WdlResult::Win, WdlResult::Loss},       {41, WdlResult::Win, WdlResult::Loss},
                 {42, WdlResult::Win, WdlResult::BlessedLoss}, {44, WdlResult::Win, WdlResult::BlessedLoss},
                 {45, WdlResult::CursedWin, WdlResult::BlessedLoss}, {99, WdlResult::CursedWin, WdlResult::BlessedLoss}};
    for (const Case& c : cases) {
        char white[64], black[64];
        std::snprintf(white, sizeof white, "7k/8/8/8/8/8/8/KBN5 w - - %d 80", c.clock);
        std::snprintf(black, sizeof black, "7k/8/8/8/8/8/8/KBN5 b - - %d 80", c.clock);
        EXPECT_EQ(rootProbe(white).wdl, c.white) << c.clock;
        EXPECT_EQ(rootProbe(black).wdl, c.black) << c.clock;
        // The search's probe is made as if right after a zeroing move.
        EXPECT_EQ(probeTablebaseWdl(positionFromFen(white), 10, 2), WdlResult::Win);
    }
}

TEST(TablebaseGates, ConversionsBetweenTheTwoBoards) {
    useTestTables();
    ProbePosition p = toProbePosition(positionFromFen("8/8/8/2k5/4Pp2/8/8/7K b - e3 0 1"), 0);
    EXPECT_EQ(p.enPassant, 20);                        // e3 counted from a1
    EXPECT_EQ(p.pawns, 1ull << 28 | 1ull << 29);       // e4, f4
    EXPECT_EQ(p.kings, 1ull << 7 | 1ull << 34);        // h1, c5
    EXPECT_FALSE(p.whiteToMove);
    struct {
        int promotion, engineCode;
    } promotions[] = {{PromoteNone, PromoteQueen},   {PromoteToQueen, PromoteQueen}, {PromoteToRook, PromoteRook},
                      {PromoteToBishop, PromoteBishop}, {PromoteToKnight, PromoteKnight}};
    for (const auto& c : promotions) {
        Move m = toEngineMove(makeProbeMove(52, 60, c.promotion));  // e7-e8
        EXPECT_EQ(moveFrom(m), 12);
        EXPECT_EQ(moveTo(m), 4);
        EXPECT_EQ(movePromotion(m), c.engineCode);
    }
    // Only the knight promotion wins here: the queen and the rook stalemate.
    RootAnswer knight = rootProbe("7K/4P3/5k2/3Q4/8/8/8/8 w - - 0 1");
    EXPECT_EQ(knight.wdl, WdlResult::Win);
    EXPECT_EQ(knight.move, encodeMove(12, 4, PromoteKnight));
    RootAnswer queen = rootProbe("8/P7/8/8/8/8/k7/4K3 w - - 0 1");
    EXPECT_EQ(queen.move, encodeMove(8, 0, PromoteQueen));
}

TEST(TablebaseGates, CursedAndBlessedResultsAreNeverShownAsMates) {
    EXPECT_EQ(tablebaseRootScore(WdlResult::Win, 13, 10000), 9987);
    EXPECT_EQ(tablebaseRootScore(WdlResult::Loss, 13, 10000), -9987);
    EXPECT_EQ(tablebaseRootScore(WdlResult::Win, 20, 1200), 1180);
    EXPECT_EQ(tablebaseRootScore(WdlResult::Draw, 0, 10000), 0);
    for (int base : {10000, 1200})
        for (uint32_t dtz : {1u, 56u, 150u}) {
            EXPECT_LT(std::abs(tablebaseRootScore(WdlResult::CursedWin, dtz, base)), MateRangeScore);
            EXPECT_GT(tablebaseRootScore(WdlResult::CursedWin, dtz, base), 0);
            EXPECT_LT(std::abs(tablebaseRootScore(WdlResult::BlessedLoss, dtz, base)), MateRangeScore);
            EXPECT_LT(tablebaseRootScore(WdlResult::BlessedLoss, dtz, base), 0);
        }
}

// All threads start on freshly registered tables, so they race for the first
// mapping of each table; every answer must equal the single-threaded one.
TEST(TablebaseProbe, ThreadsProbingAtOnceAgreeWithOneThread) {
    useTestTables();
    std::mt19937_64 random(3);
    std::vector<ProbePosition> positions;
    for (const std::string& name : tableNamesIn(testTablesDirectory()))
        for (int i = 0; i < 40; i++) positions.push_back(randomPosition(name, i % 2, i % 4 < 2, random));
    std::vector<int> expected;
    for (const ProbePosition& p : positions) {
        ProbeSuccess success;
        int dtz = probeDtz(p, success);
        expected.push_back(success == 0 ? 1000 : dtz);
    }
    initTablebases(testTablesDirectory());
    std::vector<int> failures(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < positions.size(); i++) {
                size_t k = (i * 7 + size_t(t) * 131) % positions.size();
                ProbeSuccess success;
                int dtz = probeDtz(positions[k], success);
                failures[t] += (success == 0 ? 1000 : dtz) != expected[k];
            }
        });
    for (std::thread& t : threads) t.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
