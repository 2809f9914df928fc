// Reading the Syzygy table layout and decoding single values from it.
#include "tablebase/table_format.h"

#include <bit>
#include <cstring>
#include <utility>

namespace {

// Square 0 is a1, so the rank is the top three bits and the file the low three; for example square
// 12 gives rank 1 and file 4 (e2).
constexpr int rankOf(int s) { return s >> 3; }
constexpr int fileOf(int s) { return s & 7; }
constexpr int smaller(int a, int b) { return a < b ? a : b; }
// Chebyshev distance between two squares; the king-pair numbering skips any second square at
// distance below 2, meaning the same square or an adjacent one.
constexpr int kingDistance(int a, int b) {
    int df = fileOf(a) - fileOf(b), dr = rankOf(a) - rankOf(b);
    df = df < 0 ? -df : df;
    dr = dr < 0 ? -dr : dr;
    return df > dr ? df : dr;
}

// Built at compile time. binomial[k][n] holds C(n,k) by Pascal's rule, for example binomial[2][4]
// = binomial[1][3] + binomial[2][3] = 3 + 3 = 6, and is zero when k > n.
constexpr FormatIndexTables makeIndexTables() {
    FormatIndexTables t{};
    for (int n = 0; n < 64; n++)
        for (int k = 0; k < 8; k++)
            t.binomial[k][n] = k == 0 ? 1 : n == 0 ? 0 : t.binomial[k - 1][n - 1] + t.binomial[k][n - 1];
    for (int s = 0; s < 64; s++) {
        int f = fileOf(s), r = rankOf(s);
        // Folding file and rank to their distance from the nearer edge maps every square onto
        // a1-d4. After the swap rr <= ff, so diagonal squares get classes 6-9 and the rest 0-5: b1
        // gives 0, d1 gives 2, c2 gives 3 and a1 gives 6.
        int ff = smaller(f, 7 - f), rr = smaller(r, 7 - r);
        if (rr > ff) std::swap(rr, ff);
        t.triangle[s] = int8_t(rr == ff ? 6 + rr : 3 * rr - rr * (rr - 1) / 2 + (ff - rr - 1));
        // Only squares on the a1-h8 diagonal get their rank here; every other square gets 0.
        t.diagonal[s] = int8_t(r == f ? r : 0);
        int lo = r < f ? r : f, hi = r < f ? f : r;
        // Numbers unordered (rank, file) pairs, so a square and its diagonal mirror share a
        // number: b1 and a2 both give 0. Off-diagonal pairs take 0-27 and diagonal squares 28-35.
        t.lower[s] = int8_t(r == f ? 28 + r : 7 * lo - lo * (lo - 1) / 2 + (hi - lo - 1));
        // flap and twist are set only for ranks 2-7, where pawns can stand, and stay 0 elsewhere.
        // flap folds the file, giving 0-23. twist numbers all 48 pawn squares: a2 gives 47, h2
        // gives 46 and b2 gives 35.
        if (r >= 1 && r <= 6) {
            t.flap[s] = int8_t(6 * smaller(f, 7 - f) + (r - 1));
            t.twist[s] = int8_t(f <= 3 ? 47 - 12 * f - 2 * (r - 1) : 46 - 12 * (7 - f) - 2 * (r - 1));
        }
    }
    // The two kings: every placement of the second king apart from the first, the
    // first king's class taken from the a1-d1-d4 triangle.
    constexpr int representative[10] = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};
    // -1 marks placements that are not numbered: the second king on or next to the first, or above
    // the diagonal when the first king is on it. encodePawnless rejects these.
    for (int c = 0; c < 10; c++)
        for (int s = 0; s < 64; s++) t.kingPairs[c][s] = -1;
    // next is shared across all classes, so the numbers are contiguous. Classes 0-5 number every
    // allowed square, then classes 6-9 number the squares below the diagonal, then the squares on
    // it.
    int next = 0;
    auto number = [&](int c, int part) {
        for (int s = 0; s < 64; s++) {
            if (kingDistance(s, representative[c]) < 2) continue;
            bool below = rankOf(s) < fileOf(s), on = rankOf(s) == fileOf(s);
            if (part == 0 || (part == 1 && below) || (part == 2 && on)) t.kingPairs[c][s] = int16_t(next++);
        }
    };
    for (int c = 0; c < 6; c++) number(c, 0);
    for (int c = 6; c < 10; c++) number(c, 1);
    for (int c = 6; c < 10; c++) number(c, 2);
    // pawnIndex[k-1][flap] is the first index for k leading pawns whose leader stands on that
    // square. It adds, rank by rank, C(twist, k-1) for the other k-1 pawns taking lower twist
    // values. pawnFactor is the file's total. With k = 1 every term is 1, so the index is rank-1
    // and the factor is 6.
    for (int k = 1; k <= 6; k++)
        for (int file = 0; file < 4; file++) {
            uint64_t sum = 0;
            for (int rank = 1; rank <= 6; rank++) {
                t.pawnIndex[k - 1][6 * file + rank - 1] = sum;
                sum += t.binomial[k - 1][t.twist[8 * rank + file]];
            }
            t.pawnFactor[k - 1][file] = sum;
        }
    return t;
}

constexpr FormatIndexTables indexTables = makeIndexTables();
// readTableValue indexes both tables by wdl+2. The first picks which of a DTZ group's four maps
// translates a value. The second gives the flag bit which, when set and wdl is even, keeps the
// value from being doubled.
constexpr int WdlToMap[5] = {1, 3, 0, 2, 0};
constexpr uint8_t PlyAccurateFlag[5] = {8, 0, 0, 0, 4};

// Little-endian readers for the header, the sparse-index entries and the block-size table.
uint16_t readLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t readLe32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Big-endian bytes of a block; bytes past its end read as zero.
uint64_t readBlockBits(const uint8_t* block, uint64_t blockBytes, uint64_t at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; i++) value = value << 8 | (at + i < blockBytes ? block[at + i] : 0);
    return value;
}

// memcpy avoids an unaligned load. The byte swap on little-endian hosts puts the first file byte
// into the top bits, which is where decodeValue reads codes from.
uint64_t readBe64(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    return value;
}
uint32_t readBe32(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap32(value);
    return value;
}

// A block's bits from byte `at` on: in whole words where the file goes on past
// the block, else byte by byte with zeros past its end. Bits past the end take
// part in no successful read (a code reaching into them fails it), so both
// give the same values.
uint64_t readBlockWord(const uint8_t* block, uint64_t blockBytes, uint64_t at, bool overread) {
    // overread is true only for blocks that setupTableDecoding found to have at least 8 file bytes
    // after their end, so the whole-word reads stay inside the file.
    return overread ? readBe64(block + at) : readBlockBits(block, blockBytes, at, 8);
}
uint64_t readBlockHalfWord(const uint8_t* block, uint64_t blockBytes, uint64_t at, bool overread) {
    return overread ? readBe32(block + at) : readBlockBits(block, blockBytes, at, 4);
}

// A bounds-checked walk over the file: any read past its end marks the walk failed.
struct Cursor {
    const uint8_t* data;
    uint64_t size;
    uint64_t pos = 0;
    bool ok = true;

    // Checks n against size - pos rather than pos + n so that a huge n cannot overflow. Once a
    // read fails, ok stays false and every later read returns 0 or null. A caller can therefore
    // check ok once after a series of reads.
    bool room(uint64_t n) {
        if (ok && (pos > size || n > size - pos)) ok = false;
        return ok;
    }
    const uint8_t* take(uint64_t n) {
        if (!room(n)) return nullptr;
        const uint8_t* p = data + pos;
        pos += n;
        return p;
    }
    uint8_t u8() { return room(1) ? data[pos++] : 0; }
    uint16_t u16() { const uint8_t* p = take(2); return p ? readLe16(p) : 0; }
    uint32_t u32() { const uint8_t* p = take(4); return p ? readLe32(p) : 0; }
    void alignEven() { if (pos & 1) take(1); }
    // Rounds pos up to a multiple of 64; for example, pos 100 takes 28 bytes to reach 128.
    void align64() { take(((pos + 63) & ~uint64_t(63)) - pos); }
};

// count is indexed by piece code, which is the piece with the colour in bit 3 (bit set for Black).
// leadSize is the number of men in the leading group: the leading pawns, or 2 or 3 unique men in a
// pawnless table.
struct TableShape {
    int men = 0, leadSize = 0, leadPawns = 0, otherPawns = 0;
    uint8_t leadCode = 0, otherCode = 0;
    bool hasPawns = false;
    int count[16] = {};  // men per piece code
};

TableShape shapeOf(const MaterialCounts& m) {
    TableShape shape;
    int unique = 0;
    for (int colour = 0; colour < 2; colour++)
        for (int piece = ProbePawn; piece <= ProbeKing; piece++) {
            int n = m.count[colour][piece];
            shape.count[piece | colour << 3] = n;
            shape.men += n;
            // unique counts the piece codes held by exactly one man; the two kings count here too.
            unique += n == 1;
        }
    int whitePawns = m.count[0][ProbePawn], blackPawns = m.count[1][ProbePawn];
    shape.hasPawns = whitePawns + blackPawns > 0;
    // The side with fewer pawns leads, and White leads on a tie or when Black has none. With 2
    // white and 1 black pawn Black leads; with 1 against 1 White leads.
    bool whiteLeads = whitePawns > 0 && (blackPawns == 0 || blackPawns >= whitePawns);
    shape.leadCode = uint8_t(whiteLeads ? ProbePawn : ProbePawn | 8);
    shape.otherCode = uint8_t(shape.leadCode ^ 8);
    shape.leadPawns = whiteLeads ? whitePawns : blackPawns;
    shape.otherPawns = whiteLeads ? blackPawns : whitePawns;
    shape.leadSize = shape.hasPawns ? shape.leadPawns : unique >= 3 ? 3 : 2;
    return shape;
}

// The piece list must hold exactly the material, each code in one run, with the
// leading group first; then the groups and their factors follow from it.
bool setupEncoding(SubTableEncoding& st, const TableShape& shape, int order, int order2, int group) {
    // A code seen again after a different code means its men are not in one run, and the list is
    // rejected. Counts compared with shape.count must then match the material code by code.
    int n = shape.men, seen[16] = {};
    for (int i = 0; i < n; i++) {
        int code = st.pieces[i];
        if ((code & 7) < ProbePawn || (code & 7) > ProbeKing) return false;
        if (i > 0 && code != st.pieces[i - 1] && seen[code]) return false;
        seen[code]++;
    }
    for (int code = 0; code < 16; code++)
        if (seen[code] != shape.count[code]) return false;
    int k0;
    uint64_t leadFactor;
    if (shape.hasPawns) {
        for (int i = 0; i < shape.leadPawns + shape.otherPawns; i++)
            if (st.pieces[i] != (i < shape.leadPawns ? shape.leadCode : shape.otherCode)) return false;
        st.norm[0] = uint8_t(shape.leadPawns);
        if (shape.otherPawns) st.norm[shape.leadPawns] = uint8_t(shape.otherPawns);
        k0 = shape.leadPawns + shape.otherPawns;
        leadFactor = indexTables.pawnFactor[shape.leadPawns - 1][group];
    } else {
        for (int i = 0; i < shape.leadSize; i++)
            if (shape.count[st.pieces[i]] != 1) return false;
        st.norm[0] = uint8_t(shape.leadSize);
        k0 = shape.leadSize;
        leadFactor = shape.leadSize == 3 ? 31332 : 462;
    }
    // After the leading men, norm[k] holds the length of each run of equal codes starting at k,
    // and k skips over the run. For KRRvK the lead is 2 men and norm[2] = 2 for the rooks.
    for (int k = k0; k < n; k += st.norm[k]) {
        int run = 1;
        while (k + run < n && st.pieces[k + run] == st.pieces[k]) run++;
        st.norm[k] = uint8_t(run);
    }
    // 15 is given to order2 when there are no other pawns, which the loop only reaches if it runs
    // past every real slot. otherPlaced starts true in that case, so success depends only on the
    // lead being placed.
    if (!shape.otherPawns) order2 = 15;
    uint64_t f = 1;
    int free = 64 - k0, k = k0;
    bool leadPlaced = false, otherPlaced = !shape.otherPawns;
    // Slots are taken in file order: each group's factor is the product of the sizes of the groups
    // before it. The loop fails when order or order2 is never reached. For KRRvK with order 0,
    // factor[0] is 1 and f becomes 462; factor[2] is 462, and the size is 462 * C(62,2) = 873642.
    for (int slot = 0; k < n || slot == order || slot == order2; slot++) {
        if (slot == order) {
            st.factor[0] = f;
            f *= leadFactor;
            leadPlaced = true;
        } else if (slot == order2) {
            st.factor[shape.leadPawns] = f;
            f *= indexTables.binomial[shape.otherPawns][48 - shape.leadPawns];
            otherPlaced = true;
        } else {
            st.factor[k] = f;
            f *= indexTables.binomial[st.norm[k]][free];
            free -= st.norm[k];
            k += st.norm[k];
        }
    }
    st.size = f;
    return leadPlaced && otherPlaced;
}

// Canonical code lengths: lengths per symbol, checked to form trees without cycles.
bool computeSymbolLengths(const PairsData& d, TableKind kind, uint8_t* lengths) {
    // Each symbol is 3 bytes holding two 12-bit fields, and 0xFFF in the right one marks a leaf.
    // lengths[s] + 1 is the number of values a symbol expands to: 0 for a leaf, and left + right +
    // 1 for a pair. An iterative depth-first walk marks symbols as open while their children are
    // pending, so reaching an open child means a cycle.
    std::vector<uint8_t> state(d.symbolCount, 0);  // 0 new, 1 open, 2 done
    std::vector<uint32_t> stack;
    auto children = [&](uint32_t s, uint32_t& left, uint32_t& right) {
        const uint8_t* p = d.symbols + 3 * s;
        left = p[0] | (p[1] & 15u) << 8;
        right = (p[1] >> 4) | uint32_t(p[2]) << 4;
        return right != 0xFFF;
    };
    for (uint32_t root = 0; root < d.symbolCount; root++) {
        stack.push_back(root);
        while (!stack.empty()) {
            uint32_t s = stack.back(), left, right;
            if (state[s] == 2) {
                stack.pop_back();
                continue;
            }
            if (!children(s, left, right)) {
                // A WDL leaf holds its value in its first byte, and only 0-4 are accepted.
                if (kind == Wdl && d.symbols[3 * s] > 4) return false;
                lengths[s] = 0;
                state[s] = 2;
                stack.pop_back();
                continue;
            }
            if (left >= d.symbolCount || right >= d.symbolCount) return false;
            if (state[s] == 0) {
                state[s] = 1;
                if (state[left] == 1 || state[right] == 1) return false;
                if (state[left] == 0) stack.push_back(left);
                if (state[right] == 0) stack.push_back(right);
                continue;
            }
            if (state[left] != 2 || state[right] != 2) return false;
            int length = lengths[left] + lengths[right] + 1;
            // The expanded length must fit the uint8_t entries that decodeValue reads.
            if (length > 255) return false;
            lengths[s] = uint8_t(length);
            state[s] = 2;
            stack.pop_back();
        }
    }
    return true;
}

bool readPairsHeader(Cursor& c, PairsData& d, TableKind kind, uint8_t& flags) {
    flags = c.u8();
    // Bit 0x80 means the whole subtable holds one value, and no blocks or index are read for it.
    // Only WDL keeps the stored byte; other kinds use 0.
    if (flags & 0x80) {
        d.singleValue = true;
        d.value = c.u8();
        if (kind != Wdl) d.value = 0;
        return c.ok && d.value <= 4;
    }
    d.blockSizeLog2 = c.u8();
    d.indexBits = c.u8();
    uint32_t padBlocks = c.u8();
    d.realBlocks = c.u32();
    d.maxLength = c.u8();
    d.minLength = c.u8();
    if (!c.ok || d.blockSizeLog2 > 30 || d.indexBits < 1 || d.indexBits > 62 || d.minLength < 1 ||
        d.maxLength > 32 || d.minLength > d.maxLength)
        return false;
    d.blockCount = d.realBlocks + padBlocks;
    for (int l = d.minLength; l <= d.maxLength; l++) d.offset[l] = c.u16();
    d.symbolCount = c.u16();
    d.symbols = c.take(3 * uint64_t(d.symbolCount));
    // Three bytes per symbol leave an odd count one byte short of even alignment, so one pad byte
    // follows.
    if (d.symbolCount & 1) c.take(1);
    if (!c.ok || d.symbolCount == 0 || d.symbolCount >= 4096 || d.offset[d.minLength] > d.symbolCount) return false;
    uint64_t base = 0;
    d.base[d.maxLength] = 0;
    // Canonical code bases, from the longest length upward, are left-aligned in 64 bits so that a
    // window compares directly against them. For example, with minLength 1, maxLength 2, offset[2]
    // = 0 and offset[1] = 2, base[1] is 1 << 63. A window starting with 1 is then a length-1 code
    // for symbol 2, and one starting 00 or 01 gives symbols 0 or 1.
    for (int l = d.maxLength - 1; l >= d.minLength; l--) {
        if (d.offset[l] < d.offset[l + 1]) return false;
        base = (base + d.offset[l] - d.offset[l + 1]) / 2;
        // A base that does not fit in l bits cannot be a code of that length.
        if (base >> l) return false;
        d.base[l] = base << (64 - l);
    }
    // For each top byte this keeps the shortest code length any window starting with that byte can
    // have, found from the largest such window. The search stops at maxLength at the latest, since
    // base[maxLength] is 0.
    for (int top = 0; top < 256; top++) {
        uint64_t highest = uint64_t(top) << 56 | ((uint64_t(1) << 56) - 1);
        int l = d.minLength;
        while (highest < d.base[l]) l++;
        d.shortestLength[top] = uint8_t(l);
    }
    return true;
}

// The codes at the head of each byte value that end inside it: their length
// is decided by the byte's bits alone, and so are their symbols.
void setupTopByteRuns(PairsData& d, const uint8_t* lengths) {
    // Decodes codes one after another while they end within the byte. The low 4 bits keep the bits
    // used (at most 8), and the bits above keep the total values those codes expand to. A code
    // reaching past the byte, or an invalid symbol, ends the run.
    for (int top = 0; top < 256; top++) {
        int bits = 0, values = 0;
        while (bits < 8) {
            uint64_t window = uint64_t(top) << (56 + bits);
            int l = d.minLength;
            while (window < d.base[l]) l++;
            if (bits + l > 8) break;
            uint32_t symbol = d.offset[l] + uint32_t((window - d.base[l]) >> (64 - l));
            if (symbol >= d.symbolCount) break;
            bits += l;
            values += lengths[symbol] + 1;
        }
        d.topByteRun[top] = uint16_t(bits | values << 4);
    }
}

// Each group of equal men is sorted ascending. Every square is lowered by the number of
// earlier-placed men on smaller squares, giving its rank among the free squares, and the group is
// coded in the combinatorial number system. Adjusted squares 3 and 5 give C(3,1) + C(5,2) = 13,
// which is scaled by the group's factor.
uint64_t encodeGroups(const SubTableEncoding& st, int* p, int n, int k0) {
    uint64_t index = 0;
    for (int k = k0; k < n; k += st.norm[k]) {
        int m = st.norm[k];
        for (int i = k + 1; i < k + m; i++)
            for (int j = i; j > k && p[j - 1] > p[j]; j--) std::swap(p[j], p[j - 1]);
        uint64_t code = 0;
        for (int i = k; i < k + m; i++) {
            int x = p[i];
            for (int j = 0; j < k; j++) x -= p[j] < p[i];
            code += indexTables.binomial[i - k + 1][x];
        }
        index += code * st.factor[k];
    }
    return index;
}

bool encodePawnless(const TableDecoding& table, const SubTableEncoding& st, int* p, uint64_t& index) {
    const FormatIndexTables& t = indexTables;
    int n = table.men;
    // Mirrors files and then ranks so that the first man lands in a1-d4.
    if (fileOf(p[0]) >= 4)
        for (int i = 0; i < n; i++) p[i] ^= 7;
    if (rankOf(p[0]) >= 4)
        for (int i = 0; i < n; i++) p[i] ^= 56;
    // The first man off the diagonal decides the diagonal mirror. If he is one of the leading men
    // and stands above the diagonal, every square has its rank and file swapped; b3 (17) becomes
    // c2 (10). A non-leading man ends the search without a swap.
    for (int i = 0; i < n; i++) {
        int above = rankOf(p[i]) - fileOf(p[i]);
        if (!above) continue;
        if (i < table.leadSize && above > 0)
            for (int j = 0; j < n; j++) p[j] = ((p[j] >> 3) | (p[j] << 3)) & 63;
        break;
    }
    uint64_t lead;
    // Three unique leading men split into four cases by how many of them stand on the diagonal,
    // each using its own fixed offset. s1 and s2 lower a later man's square by the earlier leading
    // men below it.
    if (table.leadSize == 3) {
        int s1 = p[1] > p[0], s2 = (p[2] > p[0]) + (p[2] > p[1]);
        auto offDiagonal = [](int s) { return rankOf(s) != fileOf(s); };
        if (offDiagonal(p[0]))
            lead = t.triangle[p[0]] * 3906 + (p[1] - s1) * 62 + (p[2] - s2);
        else if (offDiagonal(p[1]))
            lead = 23436 + t.diagonal[p[0]] * 1736 + t.lower[p[1]] * 62 + (p[2] - s2);
        else if (offDiagonal(p[2]))
            lead = 30380 + t.diagonal[p[0]] * 196 + (t.diagonal[p[1]] - s1) * 28 + t.lower[p[2]];
        else
            lead = 31164 + t.diagonal[p[0]] * 42 + (t.diagonal[p[1]] - s1) * 6 + (t.diagonal[p[2]] - s2);
    } else {
        int pair = t.kingPairs[t.triangle[p[0]]][p[1]];
        // A negative entry is a king placement with no number, so the position cannot be indexed.
        if (pair < 0) return false;
        lead = uint64_t(pair);
    }
    index = lead * st.factor[0] + encodeGroups(st, p, n, table.leadSize);
    return true;
}

bool encodePawns(const TableDecoding& table, const SubTableEncoding& st, int* p, uint64_t& index) {
    const FormatIndexTables& t = indexTables;
    int n = table.men, lead = table.leadPawns, other = table.otherPawns;
    // The leader in p[0] was chosen by readTableValue as the pawn of smallest flap. Mirroring its
    // file to a-d keeps it in the group readTableValue picked.
    if (fileOf(p[0]) >= 4)
        for (int i = 0; i < n; i++) p[i] ^= 7;
    // The other leading pawns are sorted by falling twist and then coded as C(twist, lead-i),
    // added to the leader's pawnIndex offset.
    for (int i = 2; i < lead; i++)
        for (int j = i; j > 1 && t.twist[p[j - 1]] < t.twist[p[j]]; j--) std::swap(p[j], p[j - 1]);
    uint64_t code = t.pawnIndex[lead - 1][t.flap[p[0]]];
    for (int i = 1; i < lead; i++) code += t.binomial[lead - i][t.twist[p[i]]];
    index = code * st.factor[0];
    if (other) {
        for (int i = lead + 1; i < lead + other; i++)
            for (int j = i; j > lead && p[j - 1] > p[j]; j--) std::swap(p[j], p[j - 1]);
        code = 0;
        for (int i = lead; i < lead + other; i++) {
            // Subtracting 8 skips rank 1, and the leading pawns on lower squares are subtracted
            // too. The rest follows encodeGroups, with the factor stored at position lead.
            int x = p[i] - 8;
            for (int j = 0; j < lead; j++) x -= p[j] < p[i];
            if (x < 0) return false;  // a pawn on the first rank
            code += t.binomial[i - lead + 1][x];
        }
        index += code * st.factor[lead];
    }
    index += encodeGroups(st, p, n, lead + other);
    return true;
}

// The value at an index: the sparse index gives a block near it, the block
// sizes lead to the right block, and the block's codes are decoded up to it.
bool decodeValue(const TableDecoding& table, const PairsData& d, uint64_t index, int& value) {
    if (d.singleValue) {
        value = d.value;
        return true;
    }
    int bits = d.indexBits;
    // Each 6-byte sparse entry covers 2^indexBits indices: a 4-byte block number, then a 2-byte
    // offset. lit is the target's position counted from the block start, reached from the entry's
    // midpoint; with indexBits 10 and low bits 700 it is 700 - 512 + offset.
    const uint8_t* entry = d.indexTable + 6 * (index >> bits);
    uint32_t block = readLe32(entry);
    int64_t lit = int64_t(index & ((uint64_t(1) << bits) - 1)) - int64_t(uint64_t(1) << (bits - 1)) + readLe16(entry + 4);
    if (block >= d.blockCount) return false;
    // Each size entry is the block's value count minus one. A negative lit walks back, adding
    // whole previous blocks: lit -3 with a previous entry of 99 becomes 97. A lit past the last
    // value walks forward.
    while (lit < 0) {
        if (block == 0) return false;
        block--;
        lit += readLe16(d.sizeTable + 2 * uint64_t(block)) + 1;
    }
    while (lit > readLe16(d.sizeTable + 2 * uint64_t(block))) {
        lit -= readLe16(d.sizeTable + 2 * uint64_t(block)) + 1;
        if (++block >= d.blockCount) return false;
    }
    // Blocks from realBlocks on are padding with no data.
    if (block >= d.realBlocks) return false;

    uint64_t blockBytes = uint64_t(1) << d.blockSizeLog2;
    const uint8_t* start = d.blocks + block * blockBytes;
    const uint8_t* lengths = table.symbolLengths.data() + d.firstLength;
    bool overread = block < d.overreadBlocks;
    // window holds the next 64 code bits, MSB first. used counts the bits shifted out since the
    // last refill; at 32 the next 4 bytes are shifted left by the remainder to sit just under the
    // bits still held.
    uint64_t window = readBlockWord(start, blockBytes, 0, overread), next = 8, consumed = 0;
    int used = 0;
    uint32_t symbol;
    // The block's end is checked where new bits come in and for the code found:
    // the bits consumed only grow, so a code past the end fails the read either
    // way, and the bits read stay within 8 bytes of the end.
    for (;;) {
        int run = d.topByteRun[window >> 56], l;
        // Fast path: when lit lies beyond every value of the top byte's complete codes, they are
        // skipped at once.
        if ((run & 15) && lit >= run >> 4) {
            l = run & 15;
            lit -= run >> 4;
        } else {
            l = d.shortestLength[window >> 56];
            while (window < d.base[l]) l++;
            symbol = d.offset[l] + uint32_t((window - d.base[l]) >> (64 - l));
            if (symbol >= d.symbolCount) return false;
            // This symbol covers lit, so the search stops on it; consumed is counted for the end
            // check below.
            if (lit < lengths[symbol] + 1) {
                consumed += l;
                break;
            }
            lit -= lengths[symbol] + 1;
        }
        consumed += l;
        window <<= l;
        used += l;
        if (used >= 32) {
            if (consumed > blockBytes * 8) return false;
            used -= 32;
            window |= readBlockHalfWord(start, blockBytes, next, overread) << used;
            next += 4;
        }
    }
    if (consumed > blockBytes * 8) return false;
    // Descends the symbol's pair tree to the leaf holding the value: left when lit falls within
    // the left half's values, else right with those values subtracted.
    while (lengths[symbol]) {
        const uint8_t* s = d.symbols + 3 * symbol;
        uint32_t left = s[0] | (s[1] & 15u) << 8;
        if (lit < lengths[left] + 1) {
            symbol = left;
        } else {
            lit -= lengths[left] + 1;
            symbol = (s[1] >> 4) | uint32_t(s[2]) << 4;
        }
    }
    const uint8_t* s = d.symbols + 3 * symbol;
    // WDL leaves hold a byte value; DTZ leaves hold the 12-bit left field.
    value = table.kind == Wdl ? s[0] : s[0] | (s[1] & 15) << 8;
    return true;
}

}  // namespace

// The same compile-time tables the encoders use.
const FormatIndexTables& formatIndexTables() { return indexTables; }

std::unique_ptr<TableDecoding> setupTableDecoding(const uint8_t* file, uint64_t fileSize, TableKind kind,
                                                  const MaterialCounts& material, bool symmetric) {
    TableShape shape = shapeOf(material);
    // Only WDL and DTZ tables of 3 to 7 men are set up here.
    if (kind == Dtm || shape.men < 3 || shape.men > 7) return nullptr;
    auto table = std::make_unique<TableDecoding>();
    TableDecoding& t = *table;
    t.kind = kind;
    t.hasPawns = shape.hasPawns;
    t.symmetric = symmetric;
    t.men = shape.men;
    t.leadSize = shape.leadSize;
    t.leadPawns = shape.leadPawns;
    t.otherPawns = shape.otherPawns;
    t.leadCode = shape.leadCode;
    t.groups = shape.hasPawns ? 4 : 1;

    Cursor c{file, fileSize};
    if (c.u32() != TableMagic[kind]) return nullptr;
    uint8_t flags = c.u8();
    t.split = kind == Wdl && (flags & 1);
    // A WDL table must be split into one subtable per side to move exactly when its material is
    // not symmetric.
    if (kind == Wdl && t.split == symmetric) return nullptr;
    t.sides = t.split ? 2 : 1;

    // Each group record is an order byte, then a second order byte when both colours have pawns,
    // then one byte per man. The low nibble serves side 0 and the high nibble side 1.
    int extra = shape.leadPawns && shape.otherPawns ? 1 : 0;
    for (int g = 0; g < t.groups; g++) {
        const uint8_t* record = c.take(uint64_t(t.men) + 1 + extra);
        if (!record) return nullptr;
        for (int s = 0; s < t.sides; s++) {
            int shift = 4 * s;
            SubTableEncoding& st = t.sub[g][s];
            for (int i = 0; i < t.men; i++) st.pieces[i] = uint8_t((record[1 + extra + i] >> shift) & 15);
            int order = (record[0] >> shift) & 15;
            int order2 = extra ? (record[1] >> shift) & 15 : 15;
            if (!setupEncoding(st, shape, order, order2, g)) return nullptr;
        }
    }
    c.alignEven();

    for (int g = 0; g < t.groups; g++)
        for (int s = 0; s < t.sides; s++) {
            uint8_t pairsFlags;
            if (!readPairsHeader(c, t.sub[g][s].pairs, kind, pairsFlags)) return nullptr;
            // DTZ keeps each group's flags: bit 0 is the side the table covers, bit 1 means values
            // pass through maps, and 0x10 means wide map entries.
            if (kind == Dtz) t.dtzFlags[g] = pairsFlags;
        }
    if (kind == Dtz) {
        for (int g = 0; g < t.groups; g++) {
            if (!(t.dtzFlags[g] & 2)) continue;
            bool wide = t.dtzFlags[g] & 0x10;
            if (wide) c.alignEven();
            for (int m = 0; m < 4; m++) {
                t.mapCount[g][m] = wide ? c.u16() : c.u8();
                t.map[g][m] = c.take(uint64_t(t.mapCount[g][m]) * (wide ? 2 : 1));
            }
        }
        c.alignEven();
    }

    uint64_t totalSymbols = 0;
    for (int g = 0; g < t.groups; g++)
        for (int s = 0; s < t.sides; s++) {
            PairsData& d = t.sub[g][s].pairs;
            if (d.singleValue) continue;
            uint64_t size = t.sub[g][s].size;
            // Index entries are needed per 2^indexBits indices, rounded up: a size of 873642 with
            // indexBits 10 needs 854 entries, 5124 bytes.
            d.indexCount = (size >> d.indexBits) + ((size & ((uint64_t(1) << d.indexBits) - 1)) != 0);
            d.indexTable = c.take(6 * d.indexCount);
            // firstLength is this subtable's start in the shared symbolLengths vector.
            d.firstLength = uint32_t(totalSymbols);
            totalSymbols += d.symbolCount;
        }
    for (int g = 0; g < t.groups; g++)
        for (int s = 0; s < t.sides; s++) {
            PairsData& d = t.sub[g][s].pairs;
            if (!d.singleValue) d.sizeTable = c.take(2 * uint64_t(d.blockCount));
        }
    for (int g = 0; g < t.groups; g++)
        for (int s = 0; s < t.sides; s++) {
            PairsData& d = t.sub[g][s].pairs;
            if (d.singleValue) continue;
            c.align64();
            d.blocks = c.take(uint64_t(d.realBlocks) << d.blockSizeLog2);
            if (d.blocks) {
                // Counts the blocks with at least 8 file bytes after their end. With 32-byte
                // blocks and 100 bytes left from the first block, 92 >> 5 = 2, so blocks 0 and 1
                // may read by word.
                uint64_t after = fileSize - uint64_t(d.blocks - file);
                uint64_t whole = after < 8 ? 0 : (after - 8) >> d.blockSizeLog2;
                d.overreadBlocks = uint32_t(whole < d.realBlocks ? whole : d.realBlocks);
            }
        }
    // A single check covers every take above, since the cursor keeps its failure.
    if (!c.ok) return nullptr;

    t.symbolLengths.assign(totalSymbols, 0);
    for (int g = 0; g < t.groups; g++)
        for (int s = 0; s < t.sides; s++) {
            PairsData& d = t.sub[g][s].pairs;
            if (!d.singleValue && !computeSymbolLengths(d, kind, t.symbolLengths.data() + d.firstLength))
                return nullptr;
            if (!d.singleValue) setupTopByteRuns(d, t.symbolLengths.data() + d.firstLength);
        }
    return table;
}

TableRead readTableValue(const TableDecoding& table, const ProbePosition& pos, bool flip, bool bside, int wdl,
                         int& value) {
    const int n = table.men;
    // flip reads the position with colours swapped. In pawn tables ranks are also mirrored by xor
    // 56.
    const uint64_t colours[2] = {flip ? pos.black : pos.white, flip ? pos.white : pos.black};
    const uint64_t types[7] = {0, pos.pawns, pos.knights, pos.bishops, pos.rooks, pos.queens, pos.kings};
    const int mirror = flip && table.hasPawns ? 56 : 0;
    int p[7] = {};
    // Squares of the listed codes from place `from` on; each code is visited at the start of its run.
    auto fill = [&](const uint8_t* pieces, int from) {
        int i = from;
        while (i < n) {
            int code = pieces[i];
            if (i > 0 && pieces[i - 1] == code) return false;
            uint64_t men = types[code & 7] & colours[code >> 3];
            if (!men) return false;
            while (men) {
                if (i >= n) return false;
                p[i++] = __builtin_ctzll(men) ^ mirror;
                men &= men - 1;
            }
        }
        return true;
    };

    int group = 0;
    if (table.hasPawns) {
        // The number of leading-colour pawns must match the table. The pawn of smallest flap moves
        // to p[0], and its folded file chooses one of the four groups.
        uint64_t leaders = pos.pawns & colours[table.leadCode >> 3];
        if (__builtin_popcountll(leaders) != table.leadPawns) return TableRead::Failed;
        int count = 0, best = 0;
        while (leaders) {
            p[count++] = __builtin_ctzll(leaders) ^ mirror;
            leaders &= leaders - 1;
        }
        for (int i = 1; i < count; i++)
            if (indexTables.flap[p[i]] < indexTables.flap[p[best]]) best = i;
        std::swap(p[0], p[best]);
        group = smaller(fileOf(p[0]), 7 - fileOf(p[0]));
    }
    int side = table.split ? int(bside) : 0;
    uint8_t flags = table.kind == Dtz ? table.dtzFlags[group] : 0;  // far from the rest: WDL reads skip it
    // A DTZ table that covers only one side to move returns OtherSide when asked for the other
    // side.
    if (table.kind == Dtz && !table.symmetric && (flags & 1) != int(bside)) return TableRead::OtherSide;
    const SubTableEncoding& st = table.sub[group][side];

    uint64_t index;
    if (table.hasPawns) {
        if (!fill(st.pieces, table.leadPawns) || !encodePawns(table, st, p, index)) return TableRead::Failed;
    } else {
        if (!fill(st.pieces, 0) || !encodePawnless(table, st, p, index)) return TableRead::Failed;
    }
    if (index >= st.size || !decodeValue(table, st.pairs, index, value)) return TableRead::Failed;
    if (table.kind == Wdl) return TableRead::Value;

    // For DTZ, wdl must be -2 to 2. A mapped value is translated through the map chosen for wdl,
    // using 16-bit entries when 0x10 is set.
    if (wdl < -2 || wdl > 2) return TableRead::Failed;
    if (flags & 2) {
        int m = WdlToMap[wdl + 2];
        if (value >= table.mapCount[group][m]) return TableRead::Failed;
        const uint8_t* map = table.map[group][m];
        value = (flags & 0x10) ? readLe16(map + 2 * value) : map[value];
    }
    // Odd wdl values (±1) are always doubled. Even ones are doubled unless their flag bit is set.
    if (!(flags & PlyAccurateFlag[wdl + 2]) || (wdl & 1)) value *= 2;
    return TableRead::Value;
}
