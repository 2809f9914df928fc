// The prober's building blocks: the format's index tables, the material names
// and keys of the registry, the prober's attack tables, move order and moves.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "tablebase/table_format.h"
#include "tablebase/tablebase_registry.h"

namespace {

// Maps a square name to its index, file plus eight times rank: "a1" is 0 and "d4" is 3 + 24 = 27.
int sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// Reads a name such as "KQvKR". Each letter's position in " PNBRQK" is the piece index, with 0
// unused, and 'v' switches the counts from White to Black.
MaterialCounts countsOf(const std::string& name) {
    MaterialCounts m;
    int colour = 0;
    const std::string letters = " PNBRQK";
    for (char c : name) {
        if (c == 'v') colour = 1;
        else m.count[colour][letters.find(c)]++;
    }
    return m;
}

// The function-local static runs initTablebases with an empty directory exactly once, however many
// tests call this.
void initProberOnce() {
    static bool done = [] {
        initTablebases("");
        return true;
    }();
    (void)done;
}

TEST(TablebaseFormat, IndexTablesMatchTheirCheckValues) {
    const FormatIndexTables& t = formatIndexTables();
    // binomial[k][n] holds n choose k, e.g. 62 choose 2 = 1891. binomial[5][4] is 0 because k
    // exceeds n.
    EXPECT_EQ(t.binomial[2][62], 1891u);
    EXPECT_EQ(t.binomial[3][61], 35990u);
    EXPECT_EQ(t.binomial[1][47], 47u);
    EXPECT_EQ(t.binomial[5][4], 0u);
    struct {
        const char* first;
        const char* second;
        int value;
    } pairs[] = {{"b1", "d1", 0},   {"b1", "h8", 57},  {"c1", "a1", 58},  {"d1", "h8", 173}, {"c2", "a1", 174},
                 {"d3", "h8", 338}, {"a1", "c1", 339}, {"a1", "h7", 365}, {"b2", "d1", 366}, {"c3", "b1", 391},
                 {"d4", "e1", 419}, {"d4", "h7", 440}, {"a1", "c3", 441}, {"a1", "h8", 446}, {"b2", "d4", 447},
                 {"c3", "a1", 452}, {"d4", "a1", 457}, {"d4", "b2", 458}, {"d4", "h8", 461}};
    // The first king's square is reduced through triangle before it indexes kingPairs together
    // with the second king's square.
    for (const auto& p : pairs)
        EXPECT_EQ(t.kingPairs[t.triangle[sq(p.first)]][sq(p.second)], p.value) << p.first << " " << p.second;
    // Only non-negative kingPairs entries are valid indices; the others are markers, and exactly
    // 462 valid ones are expected.
    int valid = 0;
    for (const auto& row : t.kingPairs)
        for (int v : row) valid += v >= 0;
    EXPECT_EQ(valid, 462);
    // Both rows are symmetric around the centre files, as the reduction by mirroring requires.
    const int triangleRank1[8] = {6, 0, 1, 2, 2, 1, 0, 6}, triangleRank3[8] = {1, 3, 8, 5, 5, 8, 3, 1};
    for (int f = 0; f < 8; f++) {
        EXPECT_EQ(t.triangle[f], triangleRank1[f]);
        EXPECT_EQ(t.triangle[16 + f], triangleRank3[f]);
    }
    const std::map<std::string, int> lower = {{"b1", 0}, {"h1", 6},  {"c2", 7},  {"h2", 12}, {"d3", 13},
                                              {"e4", 18}, {"f5", 22}, {"g6", 25}, {"h7", 27}, {"a2", 0}};
    for (const auto& [square, value] : lower) EXPECT_EQ(t.lower[sq(square.c_str())], value) << square;
    const std::map<std::string, int> flap = {{"a2", 0}, {"a7", 5}, {"b2", 6}, {"h3", 1}, {"d7", 23}, {"e2", 18}};
    for (const auto& [square, value] : flap) EXPECT_EQ(t.flap[sq(square.c_str())], value) << square;
    const int twistRank2[8] = {47, 35, 23, 11, 10, 22, 34, 46}, twistRank7[8] = {37, 25, 13, 1, 0, 12, 24, 36};
    for (int f = 0; f < 8; f++) {
        EXPECT_EQ(t.twist[8 + f], twistRank2[f]);
        EXPECT_EQ(t.twist[48 + f], twistRank7[f]);
    }
    // Rows 1 and 2 of pawnIndex start at 0 and grow, while row 0 cycles 0 to 5 every six entries.
    const uint64_t pawnIndex1[6] = {0, 47, 92, 135, 176, 215}, pawnIndex2[6] = {0, 1081, 2071, 2974, 3794, 4535};
    for (int j = 0; j < 6; j++) {
        EXPECT_EQ(t.pawnIndex[1][j], pawnIndex1[j]);
        EXPECT_EQ(t.pawnIndex[2][j], pawnIndex2[j]);
    }
    for (int j = 0; j < 24; j++) EXPECT_EQ(t.pawnIndex[0][j], uint64_t(j % 6));
    const uint64_t factor[6][4] = {{6, 6, 6, 6},           {252, 180, 108, 36},         {5201, 2645, 953, 125},
                                   {70315, 25375, 5491, 295}, {700336, 178696, 23176, 496}, {5479348, 984494, 76104, 610}};
    for (int k = 0; k < 6; k++)
        for (int g = 0; g < 4; g++) EXPECT_EQ(t.pawnFactor[k][g], factor[k][g]) << k << " " << g;
}

TEST(TablebaseFormat, MaterialNamesCoverEveryMaterialOnce) {
    const std::vector<std::string>& names = tablebaseMaterialNames();
    // name.size() - 1 gives the number of pieces because the 'v' takes one character, so "KQvKR"
    // counts as 4.
    ASSERT_EQ(names.size(), 1511u);
    int byMen[8] = {}, pawnless = 0;
    std::set<TablebaseKey> keys;
    for (const std::string& name : names) {
        byMen[name.size() - 1]++;
        MaterialCounts m = countsOf(name);
        bool pawns = m.count[0][ProbePawn] + m.count[1][ProbePawn] > 0;
        pawnless += !pawns;
        // The two orientations give the same key exactly when both sides have the same material,
        // as in "KPvKP".
        TablebaseKey key = tablebaseKeyOfCounts(m, false), swapped = tablebaseKeyOfCounts(m, true);
        std::string white = name.substr(0, name.find('v')), black = name.substr(name.find('v') + 1);
        EXPECT_EQ(key == swapped, white == black) << name;
        // Every key and every distinct swapped key must be new across all names, so 1511 names can
        // give at most 2 × 1511 = 3022 keys.
        EXPECT_TRUE(keys.insert(key).second) << name;
        if (swapped != key) {
            EXPECT_TRUE(keys.insert(swapped).second) << name;
        }
    }
    EXPECT_EQ(byMen[3], 5);
    EXPECT_EQ(byMen[4], 30);
    EXPECT_EQ(byMen[5], 110);
    EXPECT_EQ(byMen[6], 365);
    EXPECT_EQ(byMen[7], 1001);
    EXPECT_EQ(pawnless, PawnlessEntryCount);
    EXPECT_EQ(int(names.size()) - pawnless, PawnEntryCount);
    EXPECT_LE(keys.size(), 3022u);
    // The published files name the stronger side first.
    for (const char* name : {"KQvKR", "KRvKP", "KBPvKN", "KRRvKQ", "KQBvKQN", "KRNvKRP", "KPvKP"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // Names with the weaker side first have no entry, and neither does bare kings.
    for (const char* name : {"KRvKQ", "KPvKR", "KQNvKQB", "KvK"})
        EXPECT_EQ(std::find(names.begin(), names.end(), name), names.end()) << name;
}

// Swapping the colours changes the name and the key in the same way as swapping the counts.
TEST(TablebaseFormat, PositionKeysAndNamesFollowTheColours) {
    initProberOnce();
    ProbePosition p;  // White K e1, Q h1; Black K e8, R a8
    p.white = 1ull << sq("e1") | 1ull << sq("h1");
    p.black = 1ull << sq("e8") | 1ull << sq("a8");
    p.kings = 1ull << sq("e1") | 1ull << sq("e8");
    p.queens = 1ull << sq("h1");
    p.rooks = 1ull << sq("a8");
    EXPECT_EQ(tablebaseMaterialName(p, false), "KQvKR");
    EXPECT_EQ(tablebaseMaterialName(p, true), "KRvKQ");
    EXPECT_EQ(tablebaseKeyOf(p, false), tablebaseKeyOfCounts(countsOf("KQvKR"), false));
    EXPECT_EQ(tablebaseKeyOf(p, true), tablebaseKeyOfCounts(countsOf("KQvKR"), true));
    ProbePosition bare;
    bare.white = bare.kings = 1ull << sq("a1");
    bare.black = 1ull << sq("h8");
    bare.kings |= bare.black;
    // Two bare kings give key 0.
    EXPECT_EQ(tablebaseKeyOf(bare, false), 0u);
}

// Walks each ray one square at a time and stops after the first occupied square, so a blocker
// counts as attacked. This is the slow reference the table lookups are checked against.
uint64_t slowSlider(int square, uint64_t occupied, bool rook) {
    static constexpr int rookSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static constexpr int bishopSteps[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    uint64_t attacks = 0;
    for (const auto& step : rook ? rookSteps : bishopSteps) {
        int f = square % 8 + step[0], r = square / 8 + step[1];
        for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += step[0], r += step[1]) {
            attacks |= 1ull << (r * 8 + f);
            if (occupied >> (r * 8 + f) & 1) break;
        }
    }
    return attacks;
}

TEST(TablebaseFormat, SlidingAttacksMatchRayWalks) {
    initProberOnce();
    std::mt19937_64 random(5);
    for (int i = 0; i < 20000; i++) {
        int s = int(random() % 64);
        // ANDing two random words sets each bit with probability one quarter, giving sparse boards
        // with longer rays.
        uint64_t occupied = random() & random();
        ASSERT_EQ(probeRookAttacks(s, occupied), slowSlider(s, occupied, true)) << s << " " << occupied;
        ASSERT_EQ(probeBishopAttacks(s, occupied), slowSlider(s, occupied, false)) << s << " " << occupied;
    }
}

std::vector<std::string> moveTexts(const ProbeMoveList& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.count; i++) {
        ProbeMove m = list.moves[i];
        std::string t = {char('a' + probeMoveFrom(m) % 8), char('1' + probeMoveFrom(m) / 8),
                         char('a' + probeMoveTo(m) % 8), char('1' + probeMoveTo(m) / 8)};
        // The index into " qrbn" is the promotion code, so code 1 is q and code 4 is n.
        if (probeMovePromotion(m)) t += " qrbn"[probeMovePromotion(m)];
        texts.push_back(t);
    }
    return texts;
}

// The expected list fixes the order: king moves, then pieces, then pawns by from-square (e5 before
// b7). Each promotion comes as queen, knight, rook, bishop.
TEST(TablebaseFormat, MovesComeKingFirstThenPiecesThenPawnsInSquareOrder) {
    initProberOnce();
    // White: K a1, N h1, pawns b7 and e5; Black: K h8, R a8 and pawn d5 that has just made its double step.
    ProbePosition p;
    auto put = [&](const char* s, uint64_t& type, bool white) {
        type |= 1ull << sq(s);
        (white ? p.white : p.black) |= 1ull << sq(s);
    };
    put("a1", p.kings, true);
    put("h1", p.knights, true);
    put("b7", p.pawns, true);
    put("e5", p.pawns, true);
    put("h8", p.kings, false);
    put("a8", p.rooks, false);
    put("d5", p.pawns, false);
    // d6 is the square the black pawn passed over, so e5xd6 is legal en passant.
    p.enPassant = uint8_t(sq("d6"));
    ProbeMoveList list;
    generateProbeMoves(p, list);
    EXPECT_EQ(moveTexts(list),
              (std::vector<std::string>{"a1b1", "a1a2", "a1b2", "h1f2", "h1g3", "e5d6", "e5e6", "b7a8q", "b7a8n",
                                        "b7a8r", "b7a8b", "b7b8q", "b7b8n", "b7b8r", "b7b8b"}));
    // The captures list holds only the en-passant capture and the four promotions that take the
    // rook on a8.
    generateProbeCaptures(p, list);
    EXPECT_EQ(moveTexts(list), (std::vector<std::string>{"e5d6", "b7a8q", "b7a8n", "b7a8r", "b7a8b"}));
}

TEST(TablebaseFormat, MakingMovesKeepsTheRules) {
    initProberOnce();
    // White: K e1, pawn e2; Black: K a8, pawn d4.
    ProbePosition p;
    p.white = 1ull << sq("e1") | 1ull << sq("e2");
    p.black = 1ull << sq("a8") | 1ull << sq("d4");
    p.kings = 1ull << sq("e1") | 1ull << sq("a8");
    p.pawns = 1ull << sq("e2") | 1ull << sq("d4");
    p.halfMoveClock = 7;
    ProbePosition child;
    // The double step puts the white pawn next to the black pawn on d4, so e3 becomes the
    // en-passant square. The pawn move also resets the clock and hands the move to Black.
    ASSERT_TRUE(doProbeMove(child, p, makeProbeMove(sq("e2"), sq("e4"))));
    EXPECT_EQ(child.enPassant, sq("e3"));  // the d4 pawn can take
    EXPECT_EQ(child.halfMoveClock, 0);
    EXPECT_FALSE(child.whiteToMove);
    ProbePosition grandchild;
    ASSERT_TRUE(doProbeMove(grandchild, child, makeProbeMove(sq("d4"), sq("e3"))));
    // The en-passant capture removes the e4 pawn, so only the capturing pawn on e3 remains.
    EXPECT_EQ(grandchild.pawns, 1ull << sq("e3"));  // the passed pawn is gone
    EXPECT_EQ(grandchild.white, 1ull << sq("e1"));
    ASSERT_TRUE(doProbeMove(child, p, makeProbeMove(sq("e2"), sq("e3"))));
    EXPECT_EQ(child.enPassant, 0);
    ASSERT_TRUE(doProbeMove(child, p, makeProbeMove(sq("e1"), sq("f1"))));
    // A king move raises the clock from 7 to 8.
    EXPECT_EQ(child.halfMoveClock, 8);
    // Without an attacking pawn a double step leaves no en-passant square.
    p.black = 1ull << sq("a8") | 1ull << sq("b4");
    p.pawns = 1ull << sq("e2") | 1ull << sq("b4");
    ASSERT_TRUE(doProbeMove(child, p, makeProbeMove(sq("e2"), sq("e4"))));
    // The b4 pawn is not on a file next to e4, so it cannot capture and no square is set.
    EXPECT_EQ(child.enPassant, 0);
    // The clock never wraps round to look like a zeroing move.
    p.halfMoveClock = 255;
    ASSERT_TRUE(doProbeMove(child, p, makeProbeMove(sq("e1"), sq("f1"))));
    // At 255 the clock stays at 255 instead of wrapping to 0.
    EXPECT_EQ(child.halfMoveClock, 255);
    // A move into check is refused.
    p.black |= 1ull << sq("f8");
    p.rooks = 1ull << sq("f8");
    // The rook on f8 attacks f1, so the king cannot go there.
    EXPECT_FALSE(doProbeMove(child, p, makeProbeMove(sq("e1"), sq("f1"))));
}

TEST(TablebaseFormat, PositionValidityTest) {
    initProberOnce();
    ProbePosition p;
    p.white = p.kings = 1ull << sq("e1");
    p.black = 1ull << sq("e8");
    p.kings |= p.black;
    EXPECT_TRUE(isProbePositionValid(p));
    ProbePosition q = p;
    q.pawns = 1ull << sq("a8");
    q.white |= q.pawns;
    EXPECT_FALSE(isProbePositionValid(q));  // pawn on the last rank
    q = p;
    q.rooks = 1ull << sq("e4");
    q.white |= q.rooks;
    q.whiteToMove = true;
    // The rook on e4 checks the black king on e8, which is illegal while White is to move and
    // legal when Black is.
    EXPECT_FALSE(isProbePositionValid(q));  // the side not to move is in check
    q.whiteToMove = false;
    EXPECT_TRUE(isProbePositionValid(q));
    q.queens = q.rooks;
    // The e4 bit is now in both queens and rooks.
    EXPECT_FALSE(isProbePositionValid(q));  // two types on one square
    q = p;
    q.kings |= 1ull << sq("a1");
    q.white |= 1ull << sq("a1");
    EXPECT_FALSE(isProbePositionValid(q));  // two white kings
}

}  // namespace
