// The networks that ship with the program (eval/nets/NeuralNets.nwt): its bytes
// are the pinned ones, it loads exactly the expected nets and is copied whole
// beside every built program, the evaluation with it stays colour-flip
// symmetric within what a trained net allows, the three kernel sets give the
// same outputs with its weights (the general net's and the endgame nets'),
// and positions outside every net keep the hand-crafted path. Without the file
// every check but the pinned checksum skips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "eval/eval_params.h"
#include "eval/evaluate.h"
#include "eval/nets/kernel_sets.h"
#include "eval/nets/kernels.h"
#include "eval/nets/sym_nets.h"
#include "eval/nets/weights_file.h"
#include "tests/chess/game_positions.h"
#include "tests/eval/net_test_support.h"
#include "tests/eval/colour_flip.h"

namespace {

namespace fs = std::filesystem;

// A new shipped file changes these on purpose: its checksum (the failing check
// prints it) and the nets it holds weights for. A checksum of 0 means that no
// file ships yet.
constexpr uint64_t ShippedNetsChecksum = 0x598af4c8fcfdea09ull;
const char* const ShippedNetNames[] = {"General", "GeneralPawn", "PawnKingEndgame", "RookEndgame",
                                       "OppositeBishopEndgame", "BishopEndgame", "QueenEndgame", "KnightEndgame",
                                       "BishopKnightEndgame", "RookBishopEndgame", "RookKnightEndgame",
                                       "QueenRookEndgame", "GeneralQueenEndgame", "GeneralEndgame"};

// The nets see absolute colours (the general net mirrors by White's king
// alone, and an endgame net scores its White and Black perspectives in a fixed
// order), so a trained net is symmetric only as far as its training taught it
// (every net's loss has a term for a position and its colour-flipped twin
// scoring alike). Bounds on d = eval(P) - eval(flip(P)) over the sample games'
// positions that the nets score, in centipawns, with margin over the shipped
// file (mean |d| 12.3, p99 60, max 148, correlation 0.998; with the twin
// term on the general net alone, mean |d| 17.8, p99 84, max 312; without it,
// mean |d| 38, p99 180, max 444, correlation 0.986). Both scores are from the side
// to move's view: a sign slip between the net's view and the side to move's
// turns that agreement into a correlation near -1.
constexpr double FlipMeanAbsTolerance = 17.0;
constexpr int FlipMaxAbsTolerance = 260;
constexpr double FlipMinCorrelation = 0.997;

const fs::path ShippedFile = fs::path(VELKIN_SOURCE_DIR) / "eval/nets" / WeightsFileName;

// The file the fixture loads: the shipped one, or a candidate named by
// VELKIN_TEST_NETS_FILE (its own name, so the benchmarks' VELKIN_NETS_FILE left
// in the shell never changes what the test suite checks), for bench/nets_symmetry.sh.
fs::path netsUnderTest() {
    const char* candidate = std::getenv("VELKIN_TEST_NETS_FILE");
    return candidate && *candidate ? fs::path(candidate) : ShippedFile;
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// FNV-1a 64 over the file's bytes.
uint64_t checksumOf(const std::string& bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
    return hash;
}

std::string hexText(uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(value));
    return text;
}

bool isShippedNet(const std::string& name) {
    return std::find(std::begin(ShippedNetNames), std::end(ShippedNetNames), name) != std::end(ShippedNetNames);
}

void initEvaluationOnce() {
    static bool done = [] {
        initChessOnce();
        initEvalParams();
        buildNeuralNets();
        return true;
    }();
    (void)done;
}

// The sample games' positions with the piece-square sums of the filled tables.
std::vector<Position> samplePositions() {
    std::vector<Position> positions = sampleGamePositions().positions;
    for (Position& pos : positions) recomputeState(pos);
    return positions;
}

// The registry as the program has it after start-up with the shipped file as
// its only weights: copied into a private program directory and loaded there.
// The registry's weights and flags are put back afterwards.
class ShippedNetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path file = netsUnderTest();
        if (!fs::exists(file)) GTEST_SKIP() << file << " does not exist: no nets ship yet";
        initEvaluationOnce();
        restore = std::make_unique<SavedNetState>();
        directory = fs::path(testing::TempDir()) / ("shipped_nets_" + std::to_string(::getpid()));
        fs::remove_all(directory);
        fs::create_directories(directory);
        fs::copy_file(file, directory / WeightsFileName);
        setAllLoaded(false);
        loaded = initNeuralNetsIn(directory.string(), &fromText);
    }
    void TearDown() override {
        if (!directory.empty()) fs::remove_all(directory);
        restore.reset();
    }

    static const ChessNet& general() { return static_cast<const ChessNet&>(*positionNets[GeneralNetIndex]); }

    std::unique_ptr<SavedNetState> restore;
    fs::path directory;
    int loaded = -1;
    int fromText = -1;
};

TEST(ShippedNets, FileIsThePinnedOne) {
    bool present = fs::exists(ShippedFile);
    if (!present && ShippedNetsChecksum == 0) GTEST_SKIP() << ShippedFile << " does not exist and none is pinned";
    ASSERT_TRUE(present) << "ShippedNetsChecksum is pinned but " << ShippedFile << " is missing";
    uint64_t checksum = checksumOf(readBytes(ShippedFile));
    EXPECT_EQ(checksum, ShippedNetsChecksum)
        << ShippedFile << " has the checksum " << hexText(checksum)
        << "; a deliberately new file sets ShippedNetsChecksum and ShippedNetNames to it";
}

TEST_F(ShippedNetsTest, LoadsExactlyTheExpectedNets) {
    for (const char* name : ShippedNetNames) ASSERT_NE(netNamed(name), nullptr) << "no net is named " << name;
    EXPECT_EQ(loaded, int(std::size(ShippedNetNames)));
    EXPECT_EQ(fromText, 0);
    for (NeuralNetBase* base : allRegisteredNets()) {
        const auto& net = *static_cast<const ChessBaseNet*>(base);
        EXPECT_EQ(net.loaded != 0, isShippedNet(net.name)) << net.name;
    }
}

// The build copies the file beside its programs when it is configured; a copy
// that differs or is missing needs the build directory configured again.
TEST(ShippedNets, CopiesBesideTheBuiltProgramsAreTheSameBytes) {
    if (!fs::exists(ShippedFile)) GTEST_SKIP() << ShippedFile << " does not exist: no nets ship yet";
    const std::string source = readBytes(ShippedFile);
    std::vector<fs::path> programDirectories = {fs::path(VELKIN_ENGINE_PATH).parent_path()};
    for (const char* windows : {"build/win-avx2", "build/win-sse"})
        if (fs::is_directory(fs::path(VELKIN_SOURCE_DIR) / windows))
            programDirectories.push_back(fs::path(VELKIN_SOURCE_DIR) / windows);
    for (const fs::path& dir : programDirectories) {
        const fs::path copy = dir / WeightsFileName;
        if (!fs::exists(copy)) {
            ADD_FAILURE() << copy << " is missing: configure " << dir << " again";
            continue;
        }
        EXPECT_TRUE(readBytes(copy) == source) << copy << " differs from " << ShippedFile << ": configure "
                                                << dir << " again";
    }
}

double percentile(const std::vector<int>& sorted, double p) {
    return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
}

double correlation(const std::vector<int>& a, const std::vector<int>& b) {
    double n = double(a.size()), meanA = 0, meanB = 0;
    for (size_t i = 0; i < a.size(); i++) meanA += a[i] / n, meanB += b[i] / n;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); i++) {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// Both scores are from the side to move's view, so a position and its twin
// must score alike: exactly on every path without a net, within the bounds
// above where a net scores.
TEST_F(ShippedNetsTest, EvaluationIsColourFlipSymmetric) {
    auto ctx = std::make_unique<EvalContext>();
    auto flippedCtx = std::make_unique<EvalContext>();
    std::vector<int> scores, twinScores, differences;
    std::vector<bool> whiteToMove;
    int exact = 0;
    for (Position pos : samplePositions()) {
        CastlingInfo mirrored{};
        Position twin = flipped(pos, mirrored);
        int a = evaluate(pos, *ctx), b = evaluate(twin, *flippedCtx);
        ASSERT_EQ(ctx->lastPath, flippedCtx->lastPath) << fenOf(pos);
        if (ctx->lastPath != EvalPath::Network) {
            ASSERT_EQ(a, b) << evalPathName(ctx->lastPath) << ": " << fenOf(pos) << " vs " << fenOf(twin);
            exact++;
            continue;
        }
        scores.push_back(a);
        twinScores.push_back(b);
        differences.push_back(a - b);
        whiteToMove.push_back(pos.us() == White);
    }
    ASSERT_GT(scores.size(), 1000u) << "too few sample positions take the network path";
    EXPECT_GT(exact, 0);

    // The White bias: half of d taken from White's view, where a net that
    // prefers one colour shows whichever side is to move.
    double n = double(differences.size()), mean = 0, meanAbs = 0, whiteBias = 0;
    std::vector<int> sortedAbs;
    for (size_t i = 0; i < differences.size(); i++) {
        int d = differences[i];
        mean += d / n;
        meanAbs += std::abs(d) / n;
        whiteBias += (whiteToMove[i] ? d : -d) / (2 * n);
        sortedAbs.push_back(std::abs(d));
    }
    std::sort(sortedAbs.begin(), sortedAbs.end());
    double r = correlation(scores, twinScores);
    std::printf("colour flip over %zu network positions (%d exact elsewhere): mean d %.2f, White bias %.2f, "
                "mean |d| %.2f, |d| p50 %.0f p90 %.0f p99 %.0f max %d, correlation %.4f\n",
                differences.size(), exact, mean, whiteBias, meanAbs, percentile(sortedAbs, 0.5),
                percentile(sortedAbs, 0.9), percentile(sortedAbs, 0.99), sortedAbs.back(), r);
    RecordProperty("FlipMeanDifference", std::to_string(mean));
    RecordProperty("FlipWhiteBias", std::to_string(whiteBias));
    RecordProperty("FlipMeanAbsDifference", std::to_string(meanAbs));
    RecordProperty("FlipMaxAbsDifference", sortedAbs.back());
    RecordProperty("FlipCorrelation", std::to_string(r));
    EXPECT_LE(meanAbs, FlipMeanAbsTolerance);
    EXPECT_LE(sortedAbs.back(), FlipMaxAbsTolerance);
    EXPECT_GE(r, FlipMinCorrelation);
}

// --- The three kernel sets on the shipped weights ---

struct RawOutputs {
    int16_t pawn[2][PawnNetOutputs];
    int32_t general;
};

// The general net's full pass with the pawn-structure outputs, in the order the
// program runs it, on one kernel set.
RawOutputs forwardPass(const KernelSet& set, const ChessNet& net, const PawnStructureNet& pawnNet, const Position& pos) {
    RawOutputs out{};
    FeatureLists pawnLists;
    pawnNet.collectFeatures(pos, pawnLists);
    const FeatureList* perspective[2] = {&pawnLists.white, &pawnLists.black};
    for (int p = White; p <= Black; p++) {
        alignas(64) int16_t accumulator[256];
        alignas(64) int16_t result[16];
        set.sumFeatureRows(perspective[p]->index, perspective[p]->count, pawnNet.layers.layers[0], accumulator,
                           LaneRange::Lanes0To255);
        set.accumulatorLayerForward(pawnNet.layers.layers[1], accumulator, result);
        std::copy(result, result + PawnNetOutputs, out.pawn[p]);
    }

    ChessNetFeatureList list;
    net.collectChessNetFeatures(pos, list);
    const NetLayer* layers = net.layers.layers;
    alignas(64) int16_t accumulator[ChessNet::AccumulatorSize];
    for (LaneRange range : {LaneRange::Lanes0To255, LaneRange::Lanes256To511, LaneRange::Lanes512To639})
        set.sumFeatureRows(list.index, list.count, layers[0], accumulator, range);
    alignas(64) int16_t hidden[32], second[16], output[16];
    set.accumulatorLayerForward(layers[1], accumulator, hidden);
    set.accumulatorLayerForward(layers[2], accumulator + ChessNet::HalfSize, hidden + 16);
    for (int j = 0; j < PawnNetOutputs; j++) {
        hidden[j] = int16_t(uint16_t(uint16_t(hidden[j]) + uint16_t(out.pawn[White][j])));
        hidden[16 + j] = int16_t(uint16_t(uint16_t(hidden[16 + j]) + uint16_t(out.pawn[Black][j])));
    }
    for (int16_t& v : hidden) v = std::max<int16_t>(v, 0);
    set.denseLayerForward(layers[3], hidden, second);
    set.denseLayerForward(layers[4], second, output);
    out.general = output[0];
    return out;
}

TEST_F(ShippedNetsTest, KernelSetsGiveTheProgramsOutputs) {
    if (!isShippedNet("General")) GTEST_SKIP() << "the shipped file holds no General net";
    ASSERT_TRUE(general().loaded);
    const PawnStructureNet& pawnNet = *registeredPawnNet();
    ASSERT_TRUE(pawnNet.loaded);
    std::vector<KernelSet> sets = allKernelSets();
    auto cache = std::make_unique<PawnNetCache>();
    int compared = 0;
    for (const Position& pos : samplePositions()) {
        if (!general().isApplicable(pos)) continue;
        int32_t program = evaluatePositionWithNet(general(), pos, *cache);
        int16_t programPawn[2][PawnNetOutputs];
        pawnNet.computeOutputs(pos, programPawn);
        for (const KernelSet& set : sets) {
            RawOutputs raw = forwardPass(set, general(), pawnNet, pos);
            ASSERT_EQ(std::memcmp(raw.pawn, programPawn, sizeof programPawn), 0) << set.name << ": " << fenOf(pos);
            ASSERT_EQ(raw.general, program) << set.name << ": " << fenOf(pos);
        }
        compared++;
    }
    std::printf("kernel sets compared on %d positions:", compared);
    for (const KernelSet& set : sets) std::printf(" %s", set.name.c_str());
    std::printf(" (the program runs %s)\n", kernels::ActiveKernelName);
    EXPECT_GT(compared, 1000);
}

// An endgame net's pass on one kernel set: both halves from the feature lists,
// clipped at zero, the shared layer on each half, then the two small layers.
int32_t symForwardPass(const KernelSet& set, const SymNet& net, const Position& pos) {
    FeatureLists lists;
    net.collectFeatures(pos, lists);
    const NetLayer* layers = net.layers.layers;
    const uint32_t h = net.hiddenPerSide;
    alignas(64) int16_t accumulator[MaxAccumulatorLength];
    const FeatureList* halves[2] = {&lists.white, &lists.black};
    for (int side = 0; side < 2; side++) {
        int16_t* half = accumulator + side * h;
        set.sumFeatureRows(halves[side]->index, halves[side]->count, layers[0], half, LaneRange::Lanes0To255);
        if (h > 256)
            set.sumFeatureRows(halves[side]->index, halves[side]->count, layers[0], half, LaneRange::Lanes256To319);
    }
    rectifyInPlace(accumulator, 2 * h);
    alignas(64) int16_t hidden[32], third[16], output[16];
    set.denseLayerForward(layers[1], accumulator, hidden);
    set.denseLayerForward(layers[1], accumulator + h, hidden + 16);
    set.denseLayerForward(layers[2], hidden, third);
    set.denseLayerForward(layers[3], third, output);
    return output[0];
}

TEST_F(ShippedNetsTest, KernelSetsGiveTheEndgameNetsOutputs) {
    std::vector<KernelSet> sets = allKernelSets();
    int shipped = 0, compared = 0;
    for (const ChessBaseNet* base : positionNets) shipped += dynamic_cast<const SymNet*>(base) && base->loaded;
    if (shipped == 0) GTEST_SKIP() << "the shipped file holds no endgame net";
    for (const Position& pos : samplePositions())
        for (const ChessBaseNet* base : positionNets) {
            const auto* net = dynamic_cast<const SymNet*>(base);
            if (!net || !net->loaded || !net->isApplicable(pos)) continue;
            int32_t program = net->evaluatePosition(pos);
            for (const KernelSet& set : sets)
                ASSERT_EQ(symForwardPass(set, *net, pos), program) << set.name << " " << net->name << ": " << fenOf(pos);
            compared++;
        }
    std::printf("endgame nets: kernel sets compared on %d positions\n", compared);
    EXPECT_GT(compared, 100);
}

// --- Positions outside every net ---

struct OutsideCase {
    const char* fen;
    EvalPath path;
    const char* why;
};

// Outside all thirteen position nets, whichever of them ship.
const OutsideCase OutsideCases[] = {
    {"4k3/8/3n4/8/8/2B5/1R6/4K3 w - - 0 1", EvalPath::Pawnless, "no pawns"},
    {"4k3/8/3n4/8/8/2B5/1R6/4K3 b - - 0 1", EvalPath::Pawnless, "no pawns, Black to move"},
    {"rnb1kbn1/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQq - 0 1", EvalPath::HandCrafted,
     "a queen and a rook beyond the general net's imbalance"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NB1KBN1 b kq - 0 1", EvalPath::HandCrafted,
     "Black a queen and two rooks up"},
    {"4k3/pppp4/8/8/8/8/PPPP4/2RBK3 w - - 0 1", EvalPath::HandCrafted, "a rook and a bishop against pawns alone"},
    {"4k3/pppp4/8/8/8/8/PPPP4/2QQK3 b - - 0 1", EvalPath::HandCrafted, "two queens against pawns alone"},
};

// What evaluate answers with the registry's nets as they stand, in a fresh context.
std::pair<int, EvalPath> evaluateFresh(Position pos) {
    auto ctx = std::make_unique<EvalContext>();
    int score = evaluate(pos, *ctx);
    return {score, ctx->lastPath};
}

TEST_F(ShippedNetsTest, PositionsOutsideEveryNetKeepTheirPathAndScore) {
    std::vector<Position> positions = samplePositions();
    std::vector<std::pair<int, EvalPath>> withNets;
    auto ctx = std::make_unique<EvalContext>();
    for (Position& pos : positions) {
        int score = evaluate(pos, *ctx);
        withNets.push_back({score, ctx->lastPath});
    }
    std::vector<std::pair<int, EvalPath>> cases;
    for (const OutsideCase& c : OutsideCases) cases.push_back(evaluateFresh(positionFromFen(c.fen)));

    // Every net marked loaded: the cases stay outside, whatever a future file ships.
    setAllLoaded(true);
    for (const OutsideCase& c : OutsideCases) EXPECT_EQ(evaluateFresh(positionFromFen(c.fen)).second, c.path) << c.why;

    setAllLoaded(false);
    for (size_t i = 0; i < std::size(OutsideCases); i++) {
        const OutsideCase& c = OutsideCases[i];
        EXPECT_EQ(cases[i].second, c.path) << c.why;
        EXPECT_EQ(cases[i].first, evaluateFresh(positionFromFen(c.fen)).first) << c.why;
    }
    auto withoutNets = std::make_unique<EvalContext>();
    int outside = 0;
    for (size_t i = 0; i < positions.size(); i++) {
        if (withNets[i].second == EvalPath::Network) continue;
        int score = evaluate(positions[i], *withoutNets);
        ASSERT_EQ(withNets[i].second, withoutNets->lastPath) << fenOf(positions[i]);
        ASSERT_EQ(withNets[i].first, score) << evalPathName(withNets[i].second) << ": " << fenOf(positions[i]);
        outside++;
    }
    EXPECT_GT(outside, 0);
}

}  // namespace
