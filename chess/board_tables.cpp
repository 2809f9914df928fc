// Builds the board tables once at start-up. Per-colour masks are computed for
// White and mirrored for Black so that the two can never drift apart.
#include "chess/board_tables.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "chess/magic_numbers.h"

// Row 0 is rank 8 and file 0 is file a, so square 0 is a8 and square 63 is h1.
Bitboard rowMasks[8];
Bitboard fileMasks[8];
Bitboard adjacentFilesMask[8];
Bitboard relativeRankMask[2][9];
Bitboard ownHalfMask[2];
Bitboard promotionRows;
Bitboard edgeSquares;
Bitboard centreSquares;
Bitboard cornerSquares;
Bitboard darkSquares;
Bitboard lightSquares;
// The king-move distance: the larger of the row and file differences.
uint8_t squareDistance[64][64];
Bitboard knightAttacks[64];
Bitboard kingAttacks[64];
Bitboard pawnAttackers[2][64];
Bitboard rookRays[64];
Bitboard bishopRays[64];
Bitboard betweenSquares[64][64];
Bitboard lineThrough[64][64];
Bitboard squaresBeyond[64][64];
Bitboard forwardFileMask[2][64];
Bitboard passedPawnMask[2][64];
Bitboard pawnAttackSpan[2][64];
Bitboard pawnSupportMask[2][64];
Bitboard rowNeighbours[64];
Bitboard rowNeighbours2[64];
Bitboard neighboursAndFrontDiagonals[2][64];
Bitboard kingZone[64];
Bitboard kingBox[2][64];
Bitboard wideKingArea[2][64];
Bitboard diagonalTowardRank8[2][64];
MagicEntry rookMagics[64];
MagicEntry bishopMagics[64];
// Holds every rook slice, then every bishop slice, end to end; each MagicEntry points at its own
// slice.
Bitboard sliderAttackTable[SliderAttackTableSize];

namespace {

bool onBoard(int file, int row) { return file >= 0 && file < 8 && row >= 0 && row < 8; }

Bitboard bitAt(int file, int row) { return onBoard(file, row) ? squareBit(makeSquare(file, row)) : 0; }

// Walks each (file, row) step from the square until the edge or the first occupied square (included).
Bitboard slide(int sq, const int (*steps)[2], Bitboard occupancy) {
    Bitboard result = 0;
    for (int d = 0; d < 4; d++) {
        int f = fileOf(sq) + steps[d][0], r = rowOf(sq) + steps[d][1];
        while (onBoard(f, r)) {
            Bitboard b = squareBit(makeSquare(f, r));
            result |= b;
            if (occupancy & b) break;
            f += steps[d][0];
            r += steps[d][1];
        }
    }
    return result;
}

constexpr int RookSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int BishopSteps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Example: for a1 (square 56), the mask is a2 to a7 and b1 to g1, 12 squares, so its slice has
// 4096 entries.
Bitboard rookMask(int sq) {
    Bitboard m = 0;
    for (auto& s : RookSteps) {
        int f = fileOf(sq) + s[0], r = rowOf(sq) + s[1];
        // Stop one short of the edge: the last square of a ray never blocks anything.
        while (onBoard(f + s[0], r + s[1])) {
            m |= squareBit(makeSquare(f, r));
            f += s[0];
            r += s[1];
        }
    }
    return m;
}

// A diagonal ray always ends on an edge, so dropping every edge square at once trims each ray's
// last square.
Bitboard bishopMask(int sq) {
    constexpr Bitboard inner = ~(0x0101010101010101ULL | 0x8080808080808080ULL | 0xFFULL | 0xFF00000000000000ULL);
    return slide(sq, BishopSteps, 0) & inner;
}

// The k-th subset of the mask: bit k of index selects the k-th lowest mask square.
Bitboard subsetOf(Bitboard mask, uint32_t index) {
    // With mask squares 3 and 10, index 1 gives square 3, index 2 gives square 10 and index 3
    // gives both.
    Bitboard subset = 0;
    for (int k = 0; mask; k++) {
        int s = popLowest(mask);
        if (index & (1u << k)) subset |= squareBit(s);
    }
    return subset;
}

// The shift 64 - bits matches the index fillMagicSlice builds. A magic that sends two occupancies
// with different attacks to one index stops the program.
void initMagics() {
    size_t offset = 0;
    for (int bishop = 0; bishop < 2; bishop++) {
        for (int sq = 0; sq < 64; sq++) {
            MagicEntry& e = bishop ? bishopMagics[sq] : rookMagics[sq];
            e.mask = bishop ? bishopMask(sq) : rookMask(sq);
            e.magic = bishop ? BishopMagicNumbers[sq] : RookMagicNumbers[sq];
            e.bits = uint32_t(popCount(e.mask));
            e.shift = 64 - e.bits;
            e.attacks = &sliderAttackTable[offset];
            if (!fillMagicSlice(sq, bishop != 0, e.magic, &sliderAttackTable[offset])) std::abort();
            offset += size_t(1) << e.bits;
        }
    }
}

// sq ^ 56 flips the row, and flipRows turns White's answer back. A Black square on row 1 reads
// White's table at row 6.
Bitboard mirrorTable(const Bitboard (&white)[64], int sq) { return flipRows(white[sq ^ 56]); }

void initMasks() {
    for (int i = 0; i < 8; i++) {
        rowMasks[i] = Bitboard(0xFF) << (8 * i);
        fileMasks[i] = 0x0101010101010101ULL << i;
    }
    for (int f = 0; f < 8; f++)
        adjacentFilesMask[f] = (f > 0 ? fileMasks[f - 1] : 0) | (f < 7 ? fileMasks[f + 1] : 0);
    // Index 0 gives no squares. White's rank r is row 8 - r and Black's is row r - 1, so rank 1 is
    // row 7 for White and row 0 for Black.
    relativeRankMask[White][0] = relativeRankMask[Black][0] = 0;
    for (int r = 1; r <= 8; r++) {
        relativeRankMask[White][r] = rowMasks[8 - r];
        relativeRankMask[Black][r] = rowMasks[r - 1];
    }
    for (int c = 0; c < 2; c++)
        ownHalfMask[c] = relativeRankMask[c][1] | relativeRankMask[c][2] | relativeRankMask[c][3] |
                         relativeRankMask[c][4];
    promotionRows = rowMasks[0] | rowMasks[7];
    edgeSquares = fileMasks[0] | fileMasks[7] | rowMasks[0] | rowMasks[7];
    // Files 3 and 4 of rows 3 and 4.
    centreSquares = squareBit(27) | squareBit(28) | squareBit(35) | squareBit(36);
    cornerSquares = CornerSquares;
    darkSquares = lightSquares = 0;
    // a8 (file 0, row 0) has an even sum, so it goes to lightSquares.
    for (int s = 0; s < 64; s++) ((fileOf(s) + rowOf(s)) & 1 ? darkSquares : lightSquares) |= squareBit(s);
}

void initPieceAttacks() {
    constexpr int KnightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (int s = 0; s < 64; s++) {
        int f = fileOf(s), r = rowOf(s);
        knightAttacks[s] = kingAttacks[s] = 0;
        for (auto& k : KnightSteps) knightAttacks[s] |= bitAt(f + k[0], r + k[1]);
        for (int df = -1; df <= 1; df++)
            for (int dr = -1; dr <= 1; dr++)
                if (df || dr) kingAttacks[s] |= bitAt(f + df, r + dr);
        // A white pawn attacks s from one row below (toward rank 1), a black one from one row above.
        pawnAttackers[White][s] = bitAt(f - 1, r + 1) | bitAt(f + 1, r + 1);
        pawnAttackers[Black][s] = bitAt(f - 1, r - 1) | bitAt(f + 1, r - 1);
        rookRays[s] = slide(s, RookSteps, 0);
        bishopRays[s] = slide(s, BishopSteps, 0);
        for (int t = 0; t < 64; t++) {
            int dr = std::abs(rowOf(s) - rowOf(t)), dfile = std::abs(fileOf(s) - fileOf(t));
            squareDistance[s][t] = uint8_t(dr > dfile ? dr : dfile);
        }
    }
}

// Walks from a both ways by step d (1, 7, 8 or 9). Each step must keep direction d and move one
// square, so the walk ends at the edge instead of wrapping: stepping 1 from 7 to 8 changes row and
// breaks. It reads squareDistance, which must already be filled.
Bitboard wholeLine(int a, int d) {
    Bitboard line = squareBit(a);
    for (int sign : {1, -1}) {
        int s = a;
        while (true) {
            int next = s + sign * d;
            if (next < 0 || next > 63 || squareDirection(s, next) != sign * d || squareDistance[s][next] != 1) break;
            s = next;
            line |= squareBit(s);
        }
    }
    return line;
}

// For aligned pairs, betweenSquares excludes both ends, lineThrough runs edge to edge, and
// squaresBeyond runs past b, away from a. Unaligned pairs stay 0. Example: a = 0, b = 18 gives d =
// 9, between {9} and beyond {27, 36, 45, 54, 63}.
void initLines() {
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            betweenSquares[a][b] = lineThrough[a][b] = squaresBeyond[a][b] = 0;
            int d = squareDirection(a, b);
            if (d == 0) continue;
            for (int s = a + d; s != b; s += d) betweenSquares[a][b] |= squareBit(s);
            // The line is the same in either direction, so the sign of the step is dropped.
            lineThrough[a][b] = wholeLine(a, d < 0 ? -d : d);
            for (int s = b + d; s >= 0 && s < 64 && (lineThrough[a][b] & squareBit(s)); s += d)
                squaresBeyond[a][b] |= squareBit(s);
        }
}

void initPawnAndKingAreas() {
    Bitboard white[9][64];  // White's version of each per-colour table, mirrored for Black below
    for (int s = 0; s < 64; s++) {
        int f = fileOf(s), r = rowOf(s);
        Bitboard ahead = 0;  // rows nearer rank 8
        for (int row = 0; row < r; row++) ahead |= rowMasks[row];
        Bitboard behindOrLevel = ~ahead;
        forwardFileMask[White][s] = white[0][s] = ahead & fileMasks[f];
        passedPawnMask[White][s] = white[1][s] = ahead & (fileMasks[f] | adjacentFilesMask[f]);
        pawnAttackSpan[White][s] = white[2][s] = ahead & adjacentFilesMask[f];
        pawnSupportMask[White][s] = white[3][s] = behindOrLevel & adjacentFilesMask[f];
        rowNeighbours[s] = bitAt(f - 1, r) | bitAt(f + 1, r);
        rowNeighbours2[s] = rowNeighbours[s] | bitAt(f - 2, r) | bitAt(f + 2, r);
        // The row neighbours plus the two diagonal squares one row nearer rank 8.
        white[4][s] = rowNeighbours[s] | bitAt(f - 1, r - 1) | bitAt(f + 1, r - 1);

        // Clamping the centre into rows and files 1 to 6 gives edge and corner squares a full 3x3
        // zone; a8 gets a8 to c6.
        int cf = f < 1 ? 1 : f > 6 ? 6 : f, cr = r < 1 ? 1 : r > 6 ? 6 : r;
        kingZone[s] = 0;
        for (int df = -1; df <= 1; df++)
            for (int dr = -1; dr <= 1; dr++) kingZone[s] |= bitAt(cf + df, cr + dr);

        Bitboard box = 0;
        // Five files wide over rows r-2 to r+2, clipped to the board. On row 7 (rank 1 for White),
        // the box takes rows 4 to 7, one row further forward.
        int rowFrom = r == 7 ? r - 3 : r - 2, rowTo = r == 7 ? r : r + 2;
        for (int row = rowFrom; row <= rowTo; row++)
            for (int df = -2; df <= 2; df++) box |= bitAt(f + df, row);
        white[5][s] = box;

        Bitboard area = 0;
        for (int row = r - 3; row <= r + 3; row++)
            for (int df = -3; df <= 3; df++) area |= bitAt(f + df, row);
        for (int df = -5; df <= 5; df++) area |= bitAt(f + df, r);
        // A 7x7 block plus an 11-square run on the king's row. The copy shifted one row toward
        // rank 8 makes the block span rows r-4 to r+3 and repeats the run on row r-1.
        white[6][s] = area | (area >> 8);

        Bitboard diag = 0;
        // The diagonal runs toward rank 8 and the centre files, without the square itself. b1
        // (file 1, row 7) gives c2 to h7.
        int step = f <= 3 ? 1 : -1;
        for (int ff = f + step, rr = r - 1; onBoard(ff, rr); ff += step, rr--) diag |= bitAt(ff, rr);
        white[7][s] = diag;
    }
    // The first loop already wrote White's four pawn masks; this loop writes White's other four
    // and mirrors all eight for Black.
    for (int s = 0; s < 64; s++) {
        neighboursAndFrontDiagonals[White][s] = white[4][s];
        kingBox[White][s] = white[5][s];
        wideKingArea[White][s] = white[6][s];
        diagonalTowardRank8[White][s] = white[7][s];
        forwardFileMask[Black][s] = mirrorTable(white[0], s);
        passedPawnMask[Black][s] = mirrorTable(white[1], s);
        pawnAttackSpan[Black][s] = mirrorTable(white[2], s);
        pawnSupportMask[Black][s] = mirrorTable(white[3], s);
        neighboursAndFrontDiagonals[Black][s] = mirrorTable(white[4], s);
        kingBox[Black][s] = mirrorTable(white[5], s);
        wideKingArea[Black][s] = mirrorTable(white[6], s);
        diagonalTowardRank8[Black][s] = mirrorTable(white[7], s);
    }
}

}  // namespace

// Returns the signed step from from toward to: ±1 on a row, ±8 on a file, ±9 when file minus row
// matches, ±7 when file plus row matches, and 0 for the same square or an unaligned pair. From 0
// to 63 it is 9.
int squareDirection(int from, int to) {
    if (from == to) return 0;
    int sign = to > from ? 1 : -1;
    if (rowOf(from) == rowOf(to)) return sign;
    if (fileOf(from) == fileOf(to)) return 8 * sign;
    if (fileOf(from) - rowOf(from) == fileOf(to) - rowOf(to)) return 9 * sign;
    if (fileOf(from) + rowOf(from) == fileOf(to) + rowOf(to)) return 7 * sign;
    return 0;
}

// Fills a slice with the true attacks of all 2^bits occupancy subsets. Two subsets may share an
// index only with equal attacks; otherwise it answers false. used, sized for a 12-bit mask, is
// cleared on each call.
bool fillMagicSlice(int sq, bool bishop, uint64_t magic, Bitboard* slice) {
    Bitboard mask = bishop ? bishopMask(sq) : rookMask(sq);
    int bits = popCount(mask);
    uint32_t size = 1u << bits;
    static bool used[4096];
    std::memset(used, 0, sizeof used);
    for (uint32_t i = 0; i < size; i++) {
        Bitboard occ = subsetOf(mask, i);
        Bitboard attacks = slide(sq, bishop ? BishopSteps : RookSteps, occ);
        uint64_t index = (occ * magic) >> (64 - bits);
        if (used[index] && slice[index] != attacks) return false;
        used[index] = true;
        slice[index] = attacks;
    }
    return true;
}

// initPawnAndKingAreas reads the row and file masks from initMasks, and initLines reads
// squareDistance from initPieceAttacks, so this order must hold.
void initBoardTables() {
    initMasks();
    initPieceAttacks();
    initLines();
    initPawnAndKingAreas();
    initMagics();
}
