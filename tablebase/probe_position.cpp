// The prober's attack tables, move generation and move making.
#include "tablebase/probe_position.h"

namespace {

// Squares are numbered rank * 8 + file, so this mask holds a1 up to a8.
constexpr uint64_t FileA = 0x0101010101010101ull;
constexpr uint64_t Rank1 = 0xFFull;
constexpr uint64_t Rank8 = Rank1 << 56;
// Files b to g; an edge square never blocks anything beyond it, so rank and diagonal lines keep
// only these squares as blockers.
constexpr uint64_t InnerFiles = 0x7E7E7E7E7E7E7E7Eull;

// The order matches the direction table in slowLineAttacks and the first index of lineMask and
// lineTable.
enum Line : int { RankLine = 0, FileLine = 1, DiagonalLine = 2, AntiDiagonalLine = 3 };

uint64_t kingTable[64];
uint64_t knightTable[64];
// Indexed by a bool "white": each entry holds the two squares a pawn of that colour on the square
// attacks.
uint64_t pawnTable[2][64];  // [0] black pawns, [1] white pawns
uint64_t lineMask[4][64];   // the line's squares that decide its attacks
// For each line and square, the attacks for every blocker pattern, at the index lineIndex gives
// that pattern; six inner bits give at most 64 patterns.
uint64_t lineTable[4][64][64];

int rankOf(int s) { return s >> 3; }
int fileOf(int s) { return s & 7; }
bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// The six inner squares of a line, numbered by a multiplication that gathers them into one byte.
int lineIndex(Line line, int square, uint64_t occupied) {
    switch (line) {
    // Shifts the b-file square of the square's rank down to bit 0, so bits 0-5 are files b to g;
    // e.g. e3 (20) shifts by 17.
    case RankLine: return int((occupied >> (8 * rankOf(square) + 1)) & 63);
    // Moves the square's file onto file a; the multiplication sends rank r to bit 63 - r without
    // collisions or carries, so after the shift bits 0-5 hold the seventh rank down to the second.
    // The order does not matter because buildLineTables fills the table through this same
    // function.
    case FileLine: return int((((occupied >> fileOf(square)) & FileA) * 0x8040201008040201ull) >> 57) & 63;
    // A diagonal holds at most one square per file, so each masked square on file f lands on bit
    // 57 + f, and bits 0-5 of the index stand for files b to g.
    default: return int(((occupied & lineMask[line][square]) * 0x0202020202020202ull) >> 58);
    }
}

// Walks one direction until the edge and includes the first occupied square, whatever its colour,
// since a blocker can be captured; the starting square itself is never tested.
uint64_t slowRay(int square, uint64_t occupied, int df, int dr) {
    uint64_t attacks = 0;
    int f = fileOf(square) + df, r = rankOf(square) + dr;
    while (onBoard(f, r)) {
        int s = r * 8 + f;
        attacks |= 1ull << s;
        if (occupied & (1ull << s)) break;
        f += df;
        r += dr;
    }
    return attacks;
}

uint64_t slowLineAttacks(Line line, int square, uint64_t occupied) {
    // Offsets per Line value; the opposite ray is taken by negating them.
    static constexpr int directions[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
    int df = directions[line][0], dr = directions[line][1];
    return slowRay(square, occupied, df, dr) | slowRay(square, occupied, -df, -dr);
}

// Steps are file and rank offsets, tested on the board before use, so no target wraps round from
// the h-file to the a-file.
uint64_t stepTargets(int square, const int (*steps)[2], int count) {
    uint64_t targets = 0;
    for (int i = 0; i < count; i++) {
        int f = fileOf(square) + steps[i][0], r = rankOf(square) + steps[i][1];
        if (onBoard(f, r)) targets |= 1ull << (r * 8 + f);
    }
    return targets;
}

// Fills lineMask and lineTable for one square; it depends on lineIndex and must run before any
// lineAttacks call for that square.
void buildLineTables(int square) {
    int f = fileOf(square), r = rankOf(square);
    for (int line = 0; line < 4; line++) {
        uint64_t full = 0;
        for (int s = 0; s < 64; s++) {
            bool on = line == RankLine       ? rankOf(s) == r
                      : line == FileLine     ? fileOf(s) == f
                      : line == DiagonalLine ? rankOf(s) - fileOf(s) == r - f
                                             : rankOf(s) + fileOf(s) == r + f;
            if (on) full |= 1ull << s;
        }
        // Files lose ranks 1 and 8, other lines lose files a and h; the square's own bit may stay
        // in the mask, but slowRay never looks at it, so both patterns get the same attacks.
        uint64_t inner = line == FileLine ? full & ~(Rank1 | Rank8) : full & InnerFiles;
        lineMask[line][square] = inner;
        uint64_t subset = 0;
        do {
            lineTable[line][square][lineIndex(Line(line), square, subset)] =
                slowLineAttacks(Line(line), square, subset);
            // Steps through every subset of inner, starting and ending at empty; e.g. inner 0110
            // gives 0000, 0010, 0100, 0110, then 0000 stops the loop.
            subset = (subset - inner) & inner;
        } while (subset);
    }
}

// Before initProbeTables has run, the tables are still zero, so every answer is an empty set.
uint64_t lineAttacks(Line line, int square, uint64_t occupied) {
    return lineTable[line][square][lineIndex(line, square, occupied)];
}

// b must be nonzero, since counting trailing zeros of zero is undefined; every caller loops only
// while bits remain.
int popLowest(uint64_t& b) {
    int s = __builtin_ctzll(b);
    b &= b - 1;
    return s;
}

// A white pawn attacks the square from where a black pawn on it would attack, and the other way round.
uint64_t attackersOf(const ProbePosition& pos, int square, bool byWhite) {
    // Queens join both the bishop and the rook test; the result holds only men of the asked
    // colour.
    uint64_t occupied = probeOccupied(pos);
    uint64_t by = byWhite ? pos.white : pos.black;
    return by & ((kingTable[square] & pos.kings) | (knightTable[square] & pos.knights) |
                 (probeBishopAttacks(square, occupied) & (pos.bishops | pos.queens)) |
                 (probeRookAttacks(square, occupied) & (pos.rooks | pos.queens)) |
                 (pawnTable[!byWhite][square] & pos.pawns));
}

// Appends one move per target bit, lowest square first.
void addTargets(ProbeMoveList& list, int from, uint64_t targets) {
    while (targets) list.moves[list.count++] = makeProbeMove(from, popLowest(targets));
}

// A pawn can reach only its own last rank, so testing both edge ranks without the colour is
// enough; each promotion becomes four moves, queen first.
void addPawnMove(ProbeMoveList& list, int from, int to) {
    if (to >= 56 || to < 8) {
        for (int promotion : {PromoteToQueen, PromoteToKnight, PromoteToRook, PromoteToBishop})
            list.moves[list.count++] = makeProbeMove(from, to, promotion);
    } else {
        list.moves[list.count++] = makeProbeMove(from, to);
    }
}

// King, then queens, rooks, bishops and knights, then pawns; each from the lowest square up.
void generate(const ProbePosition& pos, ProbeMoveList& list, bool capturesOnly) {
    // The list is always overwritten, never appended to.
    list.count = 0;
    uint64_t us = probeOwnMen(pos), them = probeTheirMen(pos), occupied = us | them;
    // Capture-only mode aims pieces at enemy men only; otherwise at every square not held by the
    // mover.
    uint64_t pieceTargets = capturesOnly ? them : ~us;
    struct Kind {
        uint64_t men;
        int type;
    } kinds[] = {{pos.kings, ProbeKing}, {pos.queens, ProbeQueen}, {pos.rooks, ProbeRook},
                 {pos.bishops, ProbeBishop}, {pos.knights, ProbeKnight}};
    for (const Kind& kind : kinds) {
        uint64_t men = kind.men & us;
        while (men) {
            int from = popLowest(men);
            // A queen's attacks are the union of the bishop and rook sets.
            uint64_t attacks = kind.type == ProbeKing     ? kingTable[from]
                               : kind.type == ProbeKnight ? knightTable[from]
                               : kind.type == ProbeBishop ? probeBishopAttacks(from, occupied)
                               : kind.type == ProbeRook   ? probeRookAttacks(from, occupied)
                                                          : probeBishopAttacks(from, occupied) |
                                                              probeRookAttacks(from, occupied);
            addTargets(list, from, attacks & pieceTargets);
        }
    }
    uint64_t pawns = pos.pawns & us;
    while (pawns) {
        int from = popLowest(pawns);
        // The mover's own pawn table gives the squares this pawn captures on.
        uint64_t captures = pawnTable[pos.whiteToMove][from];
        // A value of 0 means no en-passant square (a1 can never be one); the en-passant capture is
        // added even in capture-only mode, and directly rather than through addPawnMove, since it
        // never promotes.
        if (pos.enPassant && (captures & (1ull << pos.enPassant)))
            list.moves[list.count++] = makeProbeMove(from, pos.enPassant);
        uint64_t targets = captures & them;
        int forward = pos.whiteToMove ? 8 : -8;
        int step = from + forward;
        // Captures on the last rank still go through addPawnMove, so capture-only mode yields
        // capture-promotions but no pushing promotions.
        if (!capturesOnly && step >= 0 && step < 64 && !(occupied & (1ull << step))) {
            targets |= 1ull << step;
            int jump = step + forward;
            // The double step needs the pawn on its second rank and both squares empty; from there
            // the jump square is always on the board.
            if (rankOf(from) == (pos.whiteToMove ? 1 : 6) && !(occupied & (1ull << jump))) targets |= 1ull << jump;
        }
        while (targets) addPawnMove(list, from, popLowest(targets));
    }
}

}  // namespace

// Must run once before any attack lookup or move generation, since every table above is filled
// only here.
void initProbeTables() {
    static constexpr int kingSteps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    static constexpr int knightSteps[8][2] = {{-2, -1}, {-1, -2}, {1, -2}, {2, -1},
                                              {-2, 1},  {-1, 2},  {1, 2},  {2, 1}};
    // Pawn captures are one file aside and one rank forward: up the board for White, down for
    // Black.
    static constexpr int whitePawnSteps[2][2] = {{-1, 1}, {1, 1}};
    static constexpr int blackPawnSteps[2][2] = {{-1, -1}, {1, -1}};
    for (int s = 0; s < 64; s++) {
        kingTable[s] = stepTargets(s, kingSteps, 8);
        knightTable[s] = stepTargets(s, knightSteps, 8);
        pawnTable[1][s] = stepTargets(s, whitePawnSteps, 2);
        pawnTable[0][s] = stepTargets(s, blackPawnSteps, 2);
        buildLineTables(s);
    }
}

uint64_t probeKingAttacks(int square) { return kingTable[square]; }
uint64_t probeKnightAttacks(int square) { return knightTable[square]; }
uint64_t probePawnAttacks(bool white, int square) { return pawnTable[white][square]; }
uint64_t probeBishopAttacks(int square, uint64_t occupied) {
    return lineAttacks(DiagonalLine, square, occupied) | lineAttacks(AntiDiagonalLine, square, occupied);
}
uint64_t probeRookAttacks(int square, uint64_t occupied) {
    return lineAttacks(RankLine, square, occupied) | lineAttacks(FileLine, square, occupied);
}

// Answers NoProbePiece when the from-square holds no man of the side to move.
int probeMovePiece(const ProbePosition& pos, ProbeMove move) {
    uint64_t from = 1ull << probeMoveFrom(move);
    if (!(probeOwnMen(pos) & from)) return NoProbePiece;
    if (pos.pawns & from) return ProbePawn;
    if (pos.knights & from) return ProbeKnight;
    if (pos.bishops & from) return ProbeBishop;
    if (pos.rooks & from) return ProbeRook;
    if (pos.queens & from) return ProbeQueen;
    if (pos.kings & from) return ProbeKing;
    return NoProbePiece;
}

// An own pawn arriving on the en-passant square can only do so by a diagonal capture, so no
// direction test is needed.
bool isProbeEnPassant(const ProbePosition& pos, ProbeMove move) {
    return pos.enPassant && probeMoveTo(move) == pos.enPassant && (pos.pawns & probeOwnMen(pos) &
                                                                  (1ull << probeMoveFrom(move)));
}

bool isProbeCapture(const ProbePosition& pos, ProbeMove move) {
    return (probeTheirMen(pos) & (1ull << probeMoveTo(move))) || isProbeEnPassant(pos, move);
}

bool isProbePawnMove(const ProbePosition& pos, ProbeMove move) {
    return (pos.pawns & probeOwnMen(pos) & (1ull << probeMoveFrom(move))) != 0;
}

void generateProbeMoves(const ProbePosition& pos, ProbeMoveList& list) { generate(pos, list, false); }
void generateProbeCaptures(const ProbePosition& pos, ProbeMoveList& list) { generate(pos, list, true); }

// Pseudo-legal moves are kept only when making them leaves the mover's king safe; each child
// position is thrown away.
void generateProbeLegalMoves(const ProbePosition& pos, ProbeMoveList& list) {
    ProbeMoveList all;
    generateProbeMoves(pos, all);
    list.count = 0;
    for (int i = 0; i < all.count; i++) {
        ProbePosition child;
        if (doProbeMove(child, pos, all.moves[i])) list.moves[list.count++] = all.moves[i];
    }
}

// Clears the target square in every set, removing any captured man, then moves each set that holds
// the from-bit (colour and piece type alike) with one xor.
bool doProbeMove(ProbePosition& child, const ProbePosition& pos, ProbeMove move) {
    int from = probeMoveFrom(move), to = probeMoveTo(move), promotion = probeMovePromotion(move);
    uint64_t fromBit = 1ull << from, toBit = 1ull << to;
    bool pawnMove = (pos.pawns & fromBit) != 0;
    // Taken before the board changes, since the target bit is cleared below.
    bool capture = (probeOccupied(pos) & toBit) != 0;
    child = pos;
    uint64_t* sets[] = {&child.white, &child.black, &child.kings, &child.queens,
                        &child.rooks, &child.bishops, &child.knights, &child.pawns};
    for (uint64_t* set : sets) *set &= ~toBit;
    for (uint64_t* set : sets)
        if (*set & fromBit) *set ^= fromBit | toBit;
    // The captured pawn stands one rank behind the target from the mover's side; e.g. a white
    // capture on e6 (44) removes the pawn on e5 (36).
    if (pawnMove && pos.enPassant && to == pos.enPassant) {
        uint64_t behind = pos.whiteToMove ? toBit >> 8 : toBit << 8;
        for (uint64_t* set : sets) *set &= ~behind;
        capture = true;
    }
    // The pawn bit just moved to the target is swapped for the promoted piece; any promotion code
    // other than queen, rook or bishop gives a knight.
    if (promotion != PromoteNone) {
        child.pawns &= ~toBit;
        uint64_t* target = promotion == PromoteToQueen  ? &child.queens
                           : promotion == PromoteToRook ? &child.rooks
                           : promotion == PromoteToBishop ? &child.bishops
                                                          : &child.knights;
        *target |= toBit;
    }
    child.enPassant = 0;
    // After a double step the skipped square becomes the en-passant square only when an enemy pawn
    // attacks it; the mover's pawn table from the skipped square gives exactly those squares, e.g.
    // e2-e4 looks for black pawns on d4 and f4.
    if (pawnMove && (to - from == 16 || from - to == 16)) {
        int skipped = (from + to) / 2;
        uint64_t enemyPawns = child.pawns & (pos.whiteToMove ? child.black : child.white);
        if (pawnTable[pos.whiteToMove][skipped] & enemyPawns) child.enPassant = uint8_t(skipped);
    }
    // The clock stops at its largest value rather than wrap round to a zeroing move.
    if (pawnMove || capture || promotion != PromoteNone) child.halfMoveClock = 0;
    else if (child.halfMoveClock < 255) child.halfMoveClock++;
    // The side is flipped before the legality test, which checks the side that just moved.
    child.whiteToMove = !pos.whiteToMove;
    return isProbeLegal(child);
}

bool isProbeLegal(const ProbePosition& pos) {
    // With the side already flipped, the mover is the side not to move; a position without that
    // king counts as illegal.
    uint64_t moverKing = pos.kings & (pos.whiteToMove ? pos.black : pos.white);
    if (!moverKing) return false;
    return !attackersOf(pos, __builtin_ctzll(moverKing), pos.whiteToMove);
}

// Tests the side to move; with no king it answers false.
bool isProbeInCheck(const ProbePosition& pos) {
    uint64_t king = pos.kings & probeOwnMen(pos);
    return king && attackersOf(pos, __builtin_ctzll(king), !pos.whiteToMove);
}

// Stalemate answers false, since check comes first.
bool isProbeCheckmate(const ProbePosition& pos) {
    if (!isProbeInCheck(pos)) return false;
    ProbeMoveList list;
    generateProbeLegalMoves(pos, list);
    return list.count == 0;
}

// Requires one king per colour, disjoint colours and piece types, no pawn on the first or last
// rank, a colour and a type for every man, and the side not to move out of check.
bool isProbePositionValid(const ProbePosition& pos) {
    if (__builtin_popcountll(pos.kings & pos.white) != 1 || __builtin_popcountll(pos.kings & pos.black) != 1)
        return false;
    if (pos.white & pos.black) return false;
    const uint64_t types[] = {pos.kings, pos.queens, pos.rooks, pos.bishops, pos.knights, pos.pawns};
    uint64_t all = 0;
    for (uint64_t t : types) {
        if (all & t) return false;
        all |= t;
    }
    if (pos.pawns & (Rank1 | Rank8)) return false;
    if (all != (pos.white | pos.black)) return false;
    return isProbeLegal(pos);
}

// Kings are counted too, though the material key gives them no weight.
MaterialCounts probeMaterialCounts(const ProbePosition& pos) {
    MaterialCounts m;
    const uint64_t colours[2] = {pos.white, pos.black};
    for (int c = 0; c < 2; c++) {
        m.count[c][ProbePawn] = uint8_t(__builtin_popcountll(pos.pawns & colours[c]));
        m.count[c][ProbeKnight] = uint8_t(__builtin_popcountll(pos.knights & colours[c]));
        m.count[c][ProbeBishop] = uint8_t(__builtin_popcountll(pos.bishops & colours[c]));
        m.count[c][ProbeRook] = uint8_t(__builtin_popcountll(pos.rooks & colours[c]));
        m.count[c][ProbeQueen] = uint8_t(__builtin_popcountll(pos.queens & colours[c]));
        m.count[c][ProbeKing] = uint8_t(__builtin_popcountll(pos.kings & colours[c]));
    }
    return m;
}

// Every probe computes it, so it weighs the counts straight from the bitboards;
// the sum is the one tablebaseKeyOfCounts forms from the counts.
TablebaseKey tablebaseKeyOf(const ProbePosition& pos, bool swapColours) {
    // Entries 0 and 6 are never read, since the loop runs from pawn to queen; with swapColours,
    // White's counts take Black's multipliers and the other way round.
    const uint64_t colours[2] = {pos.white, pos.black};
    const uint64_t types[7] = {0, pos.pawns, pos.knights, pos.bishops, pos.rooks, pos.queens, 0};
    TablebaseKey key = 0;
    for (int colour = 0; colour < 2; colour++)
        for (int piece = ProbePawn; piece <= ProbeQueen; piece++)
            key += TablebaseKey(__builtin_popcountll(types[piece] & colours[colour])) *
                   materialKeyMultiplier[colour ^ int(swapColours)][piece];
    return key;
}

// Each side is written king first down to pawns, with "v" between; e.g. white king and queen
// against black king and rook give "KQvKR", or "KRvKQ" when swapped.
std::string tablebaseMaterialName(const ProbePosition& pos, bool swapColours) {
    // Indexed by prober piece code; the leading space at index 0 is never used.
    static constexpr char letters[] = " PNBRQK";
    MaterialCounts m = probeMaterialCounts(pos);
    std::string name;
    for (int side = 0; side < 2; side++) {
        if (side == 1) name += 'v';
        int colour = side ^ int(swapColours);
        for (int piece = ProbeKing; piece >= ProbePawn; piece--) name.append(m.count[colour][piece], letters[piece]);
    }
    return name;
}
