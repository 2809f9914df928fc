// The shipped "EndgameBitbases.egb": it loads as nine records, the small
// records come out of the generator byte for byte again, the others agree with
// the Syzygy tables on random positions (turned to both colours and wings), and
// the solver's rules for the conversions hold against the tables.
#include <gtest/gtest.h>

#include <random>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/test_setup.h"
#include "eval/bitbases/bitbase.h"
#include "tablebase/tablebase_gates.h"
#include "tablebase/tablebase_probe.h"
#include "tablebase/tablebase_registry.h"
#include "tools/bitbase_check.h"

namespace {

std::string shippedDirectory() { return std::string(VELKIN_SOURCE_DIR) + "/eval/bitbases"; }
std::string syzygyDirectory() { return std::string(VELKIN_TESTDATA) + "/syzygy"; }

std::vector<ByteVector> shippedRecords() {
    std::vector<uint8_t> buffer(BitbaseDecodeBufferSize);
    int64_t length = loadBitbaseArchive(shippedDirectory() + "/" + BitbaseFileName, buffer.data(), buffer.size());
    if (length <= 0) return {};
    return splitBitbaseRecords(buffer.data(), size_t(length));
}

// The shipped bitbases and the test tables, for one test; other tests expect
// no bitbases loaded.
class ShippedBitbases : public ::testing::Test {
protected:
    void SetUp() override {
        initChessOnce();
        loaded_ = loadEndgameBitbases(shippedDirectory());
        initTablebases(syzygyDirectory());
    }
    void TearDown() override {
        for (Bitbase& bitbase : endgameBitbases) bitbase = Bitbase{};
        initTablebases("");
    }
    int loaded_ = 0;
};

TEST_F(ShippedBitbases, NineRecordsLoadAndTheFirstIsEmpty) {
    EXPECT_EQ(loaded_, BitbaseCount);
    std::vector<ByteVector> records = shippedRecords();
    ASSERT_EQ(records.size(), size_t(BitbaseCount));
    EXPECT_EQ(records[0], emptyBitbaseRecord());
    EXPECT_TRUE(endgameBitbases[UnusedBitbase].empty());
    for (const BitbaseEnding& ending : bitbaseEndings()) {
        EXPECT_EQ(uint64_t(endgameBitbases[ending.record].totalBytes) * 8, ending.bits) << ending.name;
        EXPECT_FALSE(endgameBitbases[ending.record].empty()) << ending.name;
    }
}

// Generation is deterministic: the endings small enough for every CI run are
// solved again and must give the shipped record's bytes.
TEST_F(ShippedBitbases, RegeneratedSmallRecordsEqualTheShippedOnes) {
    std::vector<ByteVector> records = shippedRecords();
    ASSERT_EQ(records.size(), size_t(BitbaseCount));
    EndgameSolver solver(2);
    for (const char* name : {"KPK", "KNPK"}) {
        const BitbaseEnding& ending = *findBitbaseEnding(name);
        solver.prepare(parseMaterial(ending.material));
        BuiltRecord record = buildBitbaseRecord(ending, solver, 2);
        EXPECT_EQ(record.bytes, records[size_t(ending.record)]) << name;
    }
}

// Every table-backed record on a sample; the full sweep is the developer tool's
// "bitbase-verify". A draw record names one side as the winner; positions the
// other side wins (the pawn side in KQKP, say) it cannot express, and those
// are counted apart.
TEST_F(ShippedBitbases, AnswersAgreeWithTheSyzygyTables) {
    for (const BitbaseEnding& ending : bitbaseEndings()) {
        if (ending.record == BitbaseKPPKP) continue;
        BitbaseAgreement a = checkBitbaseAgainstTables(ending, 40000, uint64_t(ending.record));
        EXPECT_GT(a.positions, 5000u) << ending.name;
        EXPECT_EQ(a.noAnswer, 0u) << ending.name;
        EXPECT_EQ(a.disagree, 0u) << ending.name << ": " << a.firstDisagreement;
        // Only where a record can name just one winner.
        if (ending.setMeansWin) {
            EXPECT_EQ(a.unrepresentable, 0u) << ending.name;
        }
    }
}

int syzygyWdl(const Position& pos) {
    ProbeSuccess success = 0;
    int wdl = probeWdl(toProbePosition(pos, 0), success);
    EXPECT_NE(success, 0) << fenOf(pos);
    return wdl;
}

// KPPKP has no table of its own; its captures lead into KPKP and KPPK, which
// do. A position with a capture that the tables call lost for the opponent is
// won, so the record must not call it a draw; a drawn position has no
// capture that wins. (Promotions lead to five men and are left out.)
TEST_F(ShippedBitbases, KPPKPAgreesWithTheTablesOfItsCaptures) {
    const BitbaseEnding& ending = *findBitbaseEnding("KPPKP");
    std::mt19937_64 random(4);
    int checked = 0;
    BitbasePosition bp;
    Position pos;
    for (int k = 0; k < 200000 && checked < 3000; k++) {
        uint64_t index = random() % ending.bits;
        if (!bitbasePositionAt(ending, index, bp)) continue;
        bitbasePositionToBoard(bp, pos);
        MoveList list;
        generateLegalMoves(pos, list, AllPromotions);
        bool winningCapture = false;
        for (int i = 0; i < list.count; i++) {
            Move move = list.moves[i];
            if (pos.board[moveTo(move)] == EmptySquare || rowOf(moveTo(move)) == 0) continue;
            Position child = pos;
            makeMove(child, move);
            if (syzygyWdl(child) < 0) winningCapture = true;
        }
        if (!winningCapture) continue;
        checked++;
        EXPECT_EQ(bitbaseBit(endgameBitbases[BitbaseKPPKP], index), 0) << fenOf(pos);
    }
    EXPECT_GT(checked, 500);
}

}  // namespace
