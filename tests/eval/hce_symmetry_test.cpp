// Whole-term properties over many positions: every hand-crafted term is
// colour-symmetric, and a warm pawn hash gives the same terms as a cold one.
// Positions come from random legal games started from the FEN tags of the
// test games (standard and Chess960).
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chess/movegen.h"
#include "chess/zobrist.h"
#include "eval/hce_test_setup.h"

namespace {

// Starts with the standard start position, then adds the value of every FEN tag found in the two
// game files. A line counts as a tag only when it begins with the tag text (rfind at 0), and the
// value runs up to the next quote. A file that cannot be opened adds nothing, because getline
// fails at once.
std::vector<std::string> gameStartFens() {
    std::vector<std::string> fens = {StartFen};
    for (const char* file : {"/games/sf-eth.pgn", "/games/sf-eth-frc.pgn"}) {
        std::ifstream in(std::string(VELKIN_TESTDATA) + file);
        std::string line;
        const std::string tag = "[FEN \"";
        while (std::getline(in, line))
            if (line.rfind(tag, 0) == 0) fens.push_back(line.substr(tag.size(), line.find('"', tag.size()) - tag.size()));
    }
    return fens;
}

// Positions along random legal games; each start position keeps its own castling record.
class SamplePositions {
public:
    // The seed is reduced modulo 97 before it reaches the generator. Each game yields at most
    // pliesPerGame positions. A position is stored before its move is made, so a game that hits
    // mate or stalemate still keeps its final position.
    SamplePositions(int pliesPerGame, uint64_t seed) {
        initEvalOnce();
        JsfRandom random(int(seed % 97));
        for (const std::string& fen : gameStartFens()) {
            // The record is appended before parsing, so parseFen fills the newest element. A deque
            // keeps earlier elements in place as more are appended, so references to them stay
            // valid.
            records.emplace_back();
            Position pos{};
            if (!parseFen(pos, fen, records.back())) continue;
            for (int ply = 0; ply < pliesPerGame; ply++) {
                positions.push_back(pos);
                MoveList list;
                generateLegalMoves(pos, list);
                if (list.count == 0) break;
                makeMove(pos, list.moves[random.next() % uint64_t(list.count)]);
            }
        }
    }
    std::vector<Position> positions;

private:
    // Backing store for the castling records of the start positions, one per start FEN.
    std::deque<CastlingInfo> records;
};

// The colour-flipped position with a castling record mirrored to match.
struct Twin {
    CastlingInfo castling;
    Position pos;
};

// Castling slots are indexed colour * 2 + wing, so the flip swaps the colour and keeps the wing.
// Rook squares of 64 or more are copied unchanged; real squares have their row mirrored by XOR
// with 56. The Twin lives on the heap, so the castling pointer set below stays valid while the
// caller holds it.
std::unique_ptr<Twin> twinOf(const Position& pos) {
    auto twin = std::make_unique<Twin>();
    const CastlingInfo& ci = *pos.castling;
    for (int c = 0; c < 2; c++)
        for (int wing = 0; wing < 2; wing++) {
            int from = c * 2 + wing, to = (1 - c) * 2 + wing;
            twin->castling.path[to] = flipRows(ci.path[from]);
            twin->castling.rookSquare[to] = ci.rookSquare[from] < 64 ? uint8_t(ci.rookSquare[from] ^ 56) : ci.rookSquare[from];
        }
    twin->castling.rookMask = flipRows(ci.rookMask);
    transformPosition(pos, twin->pos, 1);
    twin->pos.castling = &twin->castling;
    return twin;
}

// Bitboards that belong to neither colour are compared after a row flip. Per-colour fields are
// flipped and also swapped between colours. The open-file count must match exactly.
void expectMirroredEntries(const PawnEntry& a, const PawnEntry& b, const std::string& fen) {
    EXPECT_EQ(flipRows(a.blockedPawns), b.blockedPawns) << fen;
    EXPECT_EQ(flipRows(a.openFiles), b.openFiles) << fen;
    EXPECT_EQ(a.openFileCount, b.openFileCount) << fen;
    for (int c = 0; c < 2; c++) {
        EXPECT_EQ(flipRows(a.passedPawns[c]), b.passedPawns[1 - c]) << fen;
        EXPECT_EQ(flipRows(a.safeSquares[c]), b.safeSquares[1 - c]) << fen;
        EXPECT_EQ(a.structureScore[c], b.structureScore[1 - c]) << fen;
    }
}

// Unlike the mirrored comparison, this one also requires the same check field.
void expectSameEntries(const PawnEntry& a, const PawnEntry& b, const std::string& fen) {
    EXPECT_EQ(a.check, b.check) << fen;
    EXPECT_EQ(a.blockedPawns, b.blockedPawns) << fen;
    EXPECT_EQ(a.openFiles, b.openFiles) << fen;
    EXPECT_EQ(a.openFileCount, b.openFileCount) << fen;
    for (int c = 0; c < 2; c++) {
        EXPECT_EQ(a.passedPawns[c], b.passedPawns[c]) << fen;
        EXPECT_EQ(a.safeSquares[c], b.safeSquares[c]) << fen;
        EXPECT_EQ(a.structureScore[c], b.structureScore[c]) << fen;
    }
}

void expectSameTerms(const HandTerms& a, const HandTerms& b, const std::string& fen) {
    for (int c = 0; c < 2; c++) {
        EXPECT_EQ(a.structure[c], b.structure[c]) << fen;
        EXPECT_EQ(a.pieces[c], b.pieces[c]) << fen;
        EXPECT_EQ(a.king[c], b.king[c]) << fen;
        EXPECT_EQ(a.passed[c], b.passed[c]) << fen;
        EXPECT_EQ(a.threats[c], b.threats[c]) << fen;
    }
}

}  // namespace

// Each colour's term in the original must equal the other colour's term in the twin, and the
// totals from White's view must be negatives of each other. HasFailure stays true after the first
// failure, so the loop stops four positions after it.
TEST(HandTermsSymmetryTest, ColourFlippedTwinGivesTheNegatedWhiteView) {
    SamplePositions samples(90, 11);
    ASSERT_GT(samples.positions.size(), 5000u);
    auto hash = std::make_unique<PawnHash>();
    auto twinHash = std::make_unique<PawnHash>();
    int failures = 0;
    for (const Position& pos : samples.positions) {
        std::unique_ptr<Twin> twin = twinOf(pos);
        std::string fen = fenOf(pos);
        HandTerms t = runTerms(pos, *hash);
        HandTerms m = runTerms(twin->pos, *twinHash);
        expectMirroredEntries(probePawnHash(*hash, pos), probePawnHash(*twinHash, twin->pos), fen);
        for (int c = 0; c < 2; c++) {
            EXPECT_EQ(t.structure[c], m.structure[1 - c]) << "structure " << fen;
            EXPECT_EQ(t.pieces[c], m.pieces[1 - c]) << "pieces " << fen;
            EXPECT_EQ(t.king[c], m.king[1 - c]) << "king " << fen;
            EXPECT_EQ(t.passed[c], m.passed[1 - c]) << "passed " << fen;
            EXPECT_EQ(t.threats[c], m.threats[1 - c]) << "threats " << fen;
        }
        EXPECT_EQ(t.whiteView(), -m.whiteView()) << fen;
        if (::testing::Test::HasFailure() && ++failures > 3) break;
    }
}

// Only kings that the opponent is attacking are checked. After the king's piece-square value is
// removed, what is left must be the same in both phases and lie between -1000 and 8. Black's table
// entry is negated to put it in Black's own view.
TEST(HandTermsSymmetryTest, AttackedKingValueStaysWithinItsLimits) {
    SamplePositions samples(90, 5);
    auto hash = std::make_unique<PawnHash>();
    int attackedKings = 0;
    for (const Position& pos : samples.positions) {
        AttackInfo info[2];
        HandTerms t = runTerms(pos, probePawnHash(*hash, pos), info);
        for (Color c : {White, Black}) {
            if (!info[~c].attacking) continue;
            attackedKings++;
            int k = pos.kingSquare[c];
            PackedScore square = c == White ? pieceSquareTable[makePieceCode(White, King)][k]
                                            : -pieceSquareTable[makePieceCode(Black, King)][k];
            PackedScore value = t.king[c] - square;
            EXPECT_EQ(mgOf(value), egOf(value)) << fenOf(pos);
            EXPECT_LE(mgOf(value), 8) << fenOf(pos);
            EXPECT_GE(mgOf(value), -1000) << fenOf(pos);
        }
    }
    EXPECT_GT(attackedKings, 1000);
}

// The cold hash slot is forced to miss before every run, so each of its entries is built from
// scratch. The warm hash keeps entries across positions, and its results must match the cold ones.
TEST(PawnHashWarmthTest, WarmHashGivesTheSameTermsAsACold) {
    SamplePositions samples(90, 23);
    auto warm = std::make_unique<PawnHash>();
    auto cold = std::make_unique<PawnHash>();
    int warmHits = 0;
    for (const Position& pos : samples.positions) {
        std::string fen = fenOf(pos);
        // The cold slot is made to miss, so its entry is built for this position alone.
        cold->slotFor(pos.pawnKingHash).check = ~uint32_t(pos.pawnKingHash >> 32);
        // Hits are counted before runTerms, so only entries left by earlier positions count as
        // warm.
        if (PawnHash::matches(warm->slotFor(pos.pawnKingHash), pos.pawnKingHash)) warmHits++;
        HandTerms w = runTerms(pos, *warm);
        HandTerms c = runTerms(pos, *cold);
        expectSameTerms(w, c, fen);
        expectSameEntries(probePawnHash(*warm, pos), probePawnHash(*cold, pos), fen);
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(warmHits, 2000);
}
