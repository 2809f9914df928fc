// Pawn-structure net: the summary inputs of each side, their colour symmetry,
// and the pawn-net cache key and hit rule.
#include "eval/nets/pawn_structure_net.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "net_test_support.h"

namespace {

const PawnStructureNet& pawnNet() {
    ensureNetRegistry();
    return *registeredPawnNet();
}

std::set<uint32_t> summaryInputs(const FeatureList& list) {
    std::set<uint32_t> result;
    for (uint32_t i = 0; i < list.count; i++)
        if (list.index[i] >= PawnStructureNet::SummaryOwn) result.insert(list.index[i]);
    return result;
}

std::set<uint32_t> summarySet(std::initializer_list<uint32_t> own, std::initializer_list<uint32_t> other) {
    std::set<uint32_t> result;
    for (uint32_t o : own) result.insert(PawnStructureNet::SummaryOwn + o);
    for (uint32_t o : other) result.insert(PawnStructureNet::SummaryOther + o);
    return result;
}

// White: king-side right, two knights, one rook, bishops on c1 (dark) and f1 (light).
// Black: queen-side right, three knights (neither input), two rooks, two queens, no bishop.
constexpr const char* SummaryFen = "r3k3/pppppppp/1nnn4/3qq3/3r4/8/PPPPPPPP/1NB1KBNR w Kq - 0 1";

TEST(PawnStructureNetTest, SummaryInputsCountPiecesRightsAndBishopColours) {
    FeatureLists lists;
    pawnNet().collectFeatures(positionFromFen(SummaryFen), lists);
    EXPECT_EQ(summaryInputs(lists.white), summarySet({0, 2, 3, 4, 8, 9}, {1, 4, 5, 6, 7}));
    EXPECT_EQ(summaryInputs(lists.black), summarySet({1, 4, 5, 6, 7}, {0, 2, 3, 4, 8, 9}));
    // Pawns and kings: 16 pawns and 2 kings in each perspective, none with a summary index.
    EXPECT_EQ(lists.white.count - summaryInputs(lists.white).size(), 18u);
}

TEST(PawnStructureNetTest, ColourFlipSwapsSummariesAndBishopSquareColours) {
    Position pos = positionFromFen(SummaryFen), flipped{};
    transformPosition(pos, flipped, 1);
    FeatureLists lists;
    pawnNet().collectFeatures(flipped, lists);
    // White's old summary is Black's now, with the light and dark bishop inputs exchanged (8 and 9 both set).
    EXPECT_EQ(summaryInputs(lists.black), summarySet({0, 2, 3, 4, 8, 9}, {1, 4, 5, 6, 7}));
    Position oneBishop = positionFromFen("4k3/p7/8/8/8/8/P7/2B1K3 w - - 0 1"), oneFlipped{};  // c1: dark
    transformPosition(oneBishop, oneFlipped, 1);
    FeatureLists a, b;
    pawnNet().collectFeatures(oneBishop, a);
    pawnNet().collectFeatures(oneFlipped, b);
    EXPECT_EQ(summaryInputs(a.white), summarySet({9}, {}));
    EXPECT_EQ(summaryInputs(b.black), summarySet({8}, {}));  // c8 is a light square
}

struct KeyCase {
    const char* a;
    const char* b;
    bool sameKey;
};

TEST(PawnStructureNetTest, CacheKeyIgnoresSideToMoveEnPassantAndPieceSquares) {
    const KeyCase cases[] = {
        {"r3k2r/pppp1ppp/2n5/4p3/4P3/2N5/PPPP1PPP/R3K2R w KQkq - 0 1",
         "r3k2r/pppp1ppp/2n5/4p3/4P3/2N5/PPPP1PPP/R3K2R b KQkq - 0 1", true},   // side to move
        {"r3k2r/pppp1ppp/2n5/4p3/4P3/2N5/PPPP1PPP/R3K2R w KQkq - 0 1",
         "r3k2r/pppp1ppp/8/4p3/4P3/2N2n2/PPPP1PPP/R3K2R w KQkq - 0 1", true},   // a knight elsewhere
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", true},  // en passant
        {"4k3/p7/8/8/8/8/P7/2B1K3 w - - 0 1", "4k3/p7/8/8/8/4B3/P7/4K3 w - - 0 1", true},  // c1, e3: both dark
        {"4k3/p7/8/8/8/8/P7/2B1K3 w - - 0 1", "4k3/p7/8/8/8/8/P7/3BK3 w - - 0 1", false},  // d1 is light
        {"r3k2r/pppp1ppp/2n5/4p3/4P3/2N5/PPPP1PPP/R3K2R w KQkq - 0 1",
         "r3k2r/pppp1ppp/2n5/4p3/4P3/2N5/PPPP1PPP/R3K2R w KQk - 0 1", false},   // castling rights
        {"4k3/p7/8/8/8/8/P7/4K3 w - - 0 1", "4k3/p7/8/8/8/P7/8/4K3 w - - 0 1", false},   // a pawn moved
        {"4k3/p7/8/8/8/8/P7/4K3 w - - 0 1", "4k3/p7/8/8/8/8/P7/3K4 w - - 0 1", false},   // a king moved
    };
    for (const KeyCase& c : cases) {
        CastlingInfo ca{}, cb{};
        Position a = positionFromFen(c.a, ca), b = positionFromFen(c.b, cb);
        EXPECT_EQ(pawnNetCacheKey(a) == pawnNetCacheKey(b), c.sameKey) << c.a << " / " << c.b;
    }
}

// The cache's pages come fresh from the system and clearing swaps them for
// fresh ones: every entry reads zero at the start and after a clear, and the
// cache fills again afterwards.
TEST(PawnStructureNetTest, CacheStartsEmptyAndClearsToZero) {
    SavedNetState restore;
    randomizeRegisteredNets(23);
    PawnNetCache cache;
    auto allZero = [&cache] {
        const auto* bytes = reinterpret_cast<const unsigned char*>(cache.entries.get());
        return std::all_of(bytes, bytes + sizeof(PawnNetCacheEntry) * PawnNetCache::Size,
                           [](unsigned char b) { return b == 0; });
    };
    EXPECT_TRUE(allZero());
    Position pos = positionFromFen("r3k2r/pppp1ppp/2n5/4p3/4P3/2N5/PPPP1PPP/R3K2R w KQkq - 0 1");
    int16_t expected[2][PawnNetOutputs];
    pawnNet().computeOutputs(pos, expected);
    probePawnNetCache(cache, pawnNet(), pos);
    cache.entries[0].check = cache.entries[PawnNetCache::Mask].check = 77;
    cache.clear();
    EXPECT_TRUE(allZero());
    const PawnNetCacheEntry& refilled = probePawnNetCache(cache, pawnNet(), pos);
    EXPECT_EQ(std::memcmp(refilled.outputs, expected, sizeof expected), 0);
}

TEST(PawnStructureNetTest, CacheHitsOnTheHighHalfOfTheKeyAlone) {
    SavedNetState restore;
    randomizeRegisteredNets(19);
    PawnNetCache cache;
    Position a = positionFromFen("r3k2r/pppp1ppp/2n5/4p3/4P3/2N5/PPPP1PPP/R3K2R w KQkq - 0 1");
    Position b = positionFromFen("4k3/p7/8/8/8/8/P7/4K3 w - - 0 1");

    int16_t expected[2][PawnNetOutputs];
    pawnNet().computeOutputs(a, expected);
    const PawnNetCacheEntry& entry = probePawnNetCache(cache, pawnNet(), a);
    EXPECT_EQ(std::memcmp(entry.outputs, expected, sizeof expected), 0);
    EXPECT_EQ(entry.check, uint32_t(pawnNetCacheKey(a) >> 32));
    // Another position whose key has the same index and the same high half takes that entry as it is.
    uint64_t keyB = pawnNetCacheKey(b);
    PawnNetCacheEntry& planted = cache.entries[keyB & PawnNetCache::Mask];
    planted.check = uint32_t(keyB >> 32);
    for (auto& half : planted.outputs) std::fill(std::begin(half), std::end(half), int16_t(1234));
    EXPECT_EQ(probePawnNetCache(cache, pawnNet(), b).outputs[1][13], 1234);
    // A different high half at that index is a miss: the entry is recomputed.
    planted.check ^= 1;
    pawnNet().computeOutputs(b, expected);
    const PawnNetCacheEntry& refilled = probePawnNetCache(cache, pawnNet(), b);
    EXPECT_EQ(&refilled, &planted);
    EXPECT_EQ(std::memcmp(refilled.outputs, expected, sizeof expected), 0);
}

}  // namespace
