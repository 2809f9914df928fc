// Bitbase probes: the index of each ending, built around one side turned to
// play up the board as White and mirrored onto files a-d by its key pawn, the
// score each answer gives, and the refinements by king and pawn placement.
#include "eval/bitbases/bitbase_probe.h"

#include "chess/board_tables.h"
#include "eval/bitbases/bitbase.h"

namespace {

// Piece counts of one side; pieces() leaves out pawns and the king.
struct SideMaterial {
    int pawns, knights, bishops, rooks, queens;

    int pieces() const { return knights + bishops + rooks + queens; }
    // True only when the side has no pawns and exactly one piece, of the given type. count is
    // indexed by the type's value, so Pawn through Queen must be 0 to 4 in this order.
    bool onlyPiece(PieceType type) const {
        int count[5] = {pawns, knights, bishops, rooks, queens};
        return pawns == 0 && pieces() == 1 && count[type] == 1;
    }
    bool bare() const { return pawns == 0 && pieces() == 0; }
};

// Counts are taken from the side's own bitboards, so the king never appears here.
SideMaterial sideMaterial(const Position& pos, Color c) {
    return {popCount(pos.piecesOf(c, Pawn)), popCount(pos.piecesOf(c, Knight)), popCount(pos.piecesOf(c, Bishop)),
            popCount(pos.piecesOf(c, Rook)), popCount(pos.piecesOf(c, Queen))};
}

// White's material minus Black's in pieceValue units, kings not counted; every probe answer
// adjusts this White-view base score.
int materialDifference(const Position& pos) {
    int d = 0;
    for (int t = Pawn; t <= Queen; t++)
        d += pieceValue[t] * (popCount(pos.piecesOf(White, PieceType(t))) - popCount(pos.piecesOf(Black, PieceType(t))));
    return d;
}

// Gives a White-view amount the sign of side: toward(Black, 900) is -900.
int toward(Color side, int amount) { return side == White ? amount : -amount; }

// For a single piece this is its square; with several it is the lowest-numbered one.
int firstSquare(const Position& pos, Color c, PieceType t) { return lowestSquare(pos.piecesOf(c, t)); }

// Squares as the normalised side sees them: the board turned half a turn when
// that side is Black, then mirrored onto files a-d when the key pawn is on e-h.
struct Normalisation {
    Color side;
    bool mirrorFiles;

    // Example: for Black, square 10 turns to 63 - 10 = 53, and with mirrorFiles it becomes 53 ^ 7
    // = 50. Flipping the low three bits reverses the file.
    int operator()(int square) const {
        int s = side == White ? square : 63 - square;
        return mirrorFiles ? s ^ 7 : s;
    }
};

// The mirror is chosen from the key pawn after turning, so the normalised key pawn always lands on
// files 0 to 3.
Normalisation normaliseAround(Color side, int keyPawn) {
    Normalisation n{side, false};
    n.mirrorFiles = fileOf(n(keyPawn)) >= 4;
    return n;
}

// Normalised pawns stand on rows 1 to 6; anything else has no slot in a table.
bool pawnRowInTable(int square) { return rowOf(square) >= 1 && rowOf(square) <= 6; }

constexpr int64_t NoIndex = -1;

// The pawn slot 8 * (row - 1) + 2 * file + b runs 0 to 47, then the weak king and the strong king
// take 64 each. Example: pawn on row 3, file 2, strong side to move gives 21, so the index is (21
// * 64 + weakKing) * 64 + strongKing.
int64_t indexKPK(const Position& pos, Color strong, Color sideToMove) {
    int pawn = firstSquare(pos, strong, Pawn);
    Normalisation n = normaliseAround(strong, pawn);
    int p = n(pawn);
    if (!pawnRowInTable(p)) return NoIndex;
    // 1 when the strong side is to move.
    int b = sideToMove == strong;
    return (int64_t(8 * (rowOf(p) - 1) + 2 * fileOf(p) + b) * 64 + n(pos.kingSquare[~strong])) * 64 +
           n(pos.kingSquare[strong]);
}

// The index shared by the two- and three-pawn endings: a is the key pawn of the
// normalised side, b the other pawn.
int64_t indexPawnPair(const Position& pos, Color side, int a, int b, Color sideToMove) {
    // Both pawns are normalised by the key pawn a, so only a is certain to sit on files 0 to 3.
    Normalisation n = normaliseAround(side, a);
    int na = n(a);
    int nb = n(b);
    if (!pawnRowInTable(na) || !pawnRowInTable(nb)) return NoIndex;
    // nb - 8 takes 48 values (rows 1 to 6, all files) and na takes 24 (rows 1 to 6, files 0 to 3),
    // giving 1152 pawn pairs. The side-to-move bit is the lowest bit of the index.
    int64_t pair = 24 * (nb - 8) + 4 * (rowOf(na) - 1) + fileOf(na);
    return ((pair * 64 + n(pos.kingSquare[~side])) * 64 + n(pos.kingSquare[side])) * 2 + (sideToMove == side);
}

int64_t indexKPPK(const Position& pos, Color strong, Color sideToMove) {
    Bitboard pawns = pos.piecesOf(strong, Pawn);
    // The key pawn is the lowest square, taken out of pawns; the lowest square left is the second
    // pawn.
    int a = popLowest(pawns);
    return indexPawnPair(pos, strong, a, lowestSquare(pawns), sideToMove);
}

// White pawns move toward lower square numbers, Black pawns toward higher ones.
int pawnStep(Color side) { return side == White ? -8 : 8; }
int frontSquare(Color side, int square) { return square + pawnStep(side); }

bool weakPawnBlocked(const Position& pos, Color weak) {
    int front = frontSquare(weak, firstSquare(pos, weak, Pawn));
    // The bounds check covers a pawn whose front square lies off the board. Any pawn in front
    // counts, of either colour.
    return front >= 0 && front < 64 && (pos.pieces[Pawn] & squareBit(front));
}

// This is only called once the weak pawn is blocked. The blocker must then be a strong pawn, so
// removing it leaves one free strong pawn to act as the key pawn, and the weak pawn becomes the
// second pawn.
int64_t indexKPPKP(const Position& pos, Color strong, Color sideToMove) {
    int weakPawn = firstSquare(pos, ~strong, Pawn);
    Bitboard free = pos.piecesOf(strong, Pawn) & ~squareBit(frontSquare(~strong, weakPawn));
    return indexPawnPair(pos, strong, lowestSquare(free), weakPawn, sideToMove);
}

// A set bit is a draw, a clear bit a win for the strong side.
bool answerFromDrawTable(int record, int64_t index, int& score, int winBonus) {
    // Answers false and leaves score untouched when the table is not loaded or the position has no
    // slot. Otherwise the bit at index decides the score through testBitbaseBit.
    const Bitbase& bitbase = endgameBitbases[record];
    if (bitbase.empty() || index == NoIndex) return false;
    testBitbaseBit(bitbase, uint64_t(index), score, winBonus, 0, false);
    return true;
}

// A set bit means the tested side wins; White is tested first, then Black.
bool answerKPKP(const Position& pos, Color sideToMove, int& score) {
    const Bitbase& bitbase = endgameBitbases[BitbaseKPKP];
    if (bitbase.empty()) return false;
    int white = firstSquare(pos, White, Pawn);
    int black = firstSquare(pos, Black, Pawn);
    int64_t whiteWins = indexPawnPair(pos, White, white, black, sideToMove);
    int64_t blackWins = indexPawnPair(pos, Black, black, white, sideToMove);
    if (whiteWins == NoIndex || blackWins == NoIndex) return false;
    // A White win adds 900 and ends the probe. Otherwise the entry with Black as the tested side
    // decides, with -900 as its win.
    if (bitbaseBit(bitbase, uint64_t(whiteWins)) == 1) {
        score += 900;
        return true;
    }
    testBitbaseBit(bitbase, uint64_t(blackWins), score, -900, 0, true);
    return true;
}

bool answerPawnEnding(const Position& pos, Color sideToMove, int& score) {
    // White is tried as the strong side first, then Black; the first table that answers ends the
    // search.
    for (Color strong : {White, Black}) {
        int own = popCount(pos.piecesOf(strong, Pawn));
        int other = popCount(pos.piecesOf(~strong, Pawn));
        int win = toward(strong, 900);
        if (own == 1 && other == 0 && answerFromDrawTable(BitbaseKPK, indexKPK(pos, strong, sideToMove), score, win))
            return true;
        if (own == 2 && other == 0 && answerFromDrawTable(BitbaseKPPK, indexKPPK(pos, strong, sideToMove), score, win))
            return true;
        // One KPKP probe tests both sides, so it runs only in White's pass.
        if (strong == White && own == 1 && other == 1 && answerKPKP(pos, sideToMove, score)) return true;
        // KPPKP is only probed when the weak pawn is blocked, because its index drops the blocking
        // strong pawn.
        if (own == 2 && other == 1 && weakPawnBlocked(pos, ~strong) &&
            answerFromDrawTable(BitbaseKPPKP, indexKPPKP(pos, strong, sideToMove), score, win))
            return true;
    }
    return false;
}

// Only the four pawn squares in the switch are indexed, seen from the pawn side, and the pawn
// side's king must stand on rows 0 to 2. The order is pawn king, pawn class, side-to-move bit,
// queen king, queen.
int64_t indexKQKP(const Position& pos, Color pawnSide, Color sideToMove) {
    int pawn = firstSquare(pos, pawnSide, Pawn);
    Normalisation n = normaliseAround(pawnSide, pawn);
    int pawnClass;
    switch (n(pawn)) {
        case 8: pawnClass = 0; break;   // a7
        case 10: pawnClass = 1; break;  // c7
        case 16: pawnClass = 2; break;  // a6
        case 18: pawnClass = 3; break;  // c6
        default: return NoIndex;
    }
    int pawnKing = n(pos.kingSquare[pawnSide]);
    if (rowOf(pawnKing) > 2) return NoIndex;
    Color queenSide = ~pawnSide;
    int64_t b = sideToMove == pawnSide;
    return (((int64_t(pawnKing) * 4 + pawnClass) * 2 + b) * 64 + n(pos.kingSquare[queenSide])) * 64 +
           n(firstSquare(pos, queenSide, Queen));
}

// A set bit (a draw) scales the score to 3/64; outside the table it stays as it is.
bool answerKQKP(const Position& pos, Color pawnSide, Color sideToMove, int& score) {
    const Bitbase& bitbase = endgameBitbases[BitbaseKQKP];
    if (bitbase.empty()) return false;
    int64_t index = indexKQKP(pos, pawnSide, sideToMove);
    // A position without a slot still counts as answered, so no other table is tried.
    if (index == NoIndex) return true;
    // Values other than 0 and 1 leave the score as it is.
    int bit = bitbaseBit(bitbase, uint64_t(index));
    if (bit == 1)
        score = (score >> 6) + (score >> 5);
    else if (bit == 0)
        score += toward(~pawnSide, 200);
    return true;
}

// The table holds pawns on their fourth to seventh ranks only; a pawn further
// back is first advanced as if by its own move.
bool answerKRKP(const Position& pos, Color pawnSide, Color sideToMove, int& score) {
    const Bitbase& bitbase = endgameBitbases[BitbaseKRKP];
    if (bitbase.empty()) return false;
    Color rookSide = ~pawnSide;
    int rookWins = toward(rookSide, 600);
    int pawn = firstSquare(pos, pawnSide, Pawn);
    Normalisation n = normaliseAround(pawnSide, pawn);
    int p = n(pawn);
    int b = sideToMove == pawnSide;
    // Rows 5 and 6 are the pawn's third and second ranks. The pawn is moved forward to row 4 (one
    // step from row 5, a double step from row 6) so that it fits the table.
    if (rowOf(p) == 5 || rowOf(p) == 6) {
        int steps = rowOf(p) == 6 ? 2 : 1;
        bool pathBlocked = false;
        for (int k = 1; k <= steps; k++) {
            // The path is checked on the real board, so pawnStep is applied to the unnormalised
            // square.
            int square = pawn + k * pawnStep(pawnSide);
            if (pos.occupied & squareBit(square)) pathBlocked = true;
        }
        // If the rook side is to move, or the pawn cannot advance, the rook side is scored as
        // winning without a probe.
        if (sideToMove == rookSide || pathBlocked) {
            score += rookWins;
            return true;
        }
        p -= 8 * steps;
        // After the pawn's move it is the rook side's turn.
        b = 0;
    }
    // Pawns on rows 0 or 7 get no answer, so the caller goes on to its next case.
    if (rowOf(p) < 1 || rowOf(p) > 4) return false;
    // The order from most to least significant is pawn king, side-to-move bit, pawn slot (0 to
    // 15), rook king, rook.
    int64_t index = n(pos.kingSquare[pawnSide]);
    index = index * 2 + b;
    index = index * 16 + 4 * (rowOf(p) - 1) + fileOf(p);
    index = index * 64 + n(pos.kingSquare[rookSide]);
    index = index * 64 + n(firstSquare(pos, rookSide, Rook));
    testBitbaseBit(bitbase, uint64_t(index), score, rookWins, 0, false);
    return true;
}

// Knight or bishop with a pawn against a bare king.
bool answerPieceAndPawn(const Position& pos, int record, PieceType piece, Color strong, Color sideToMove,
                        int& score) {
    const Bitbase& bitbase = endgameBitbases[record];
    if (bitbase.empty()) return false;
    int pawn = firstSquare(pos, strong, Pawn);
    Normalisation n = normaliseAround(strong, pawn);
    int p = n(pawn);
    if (!pawnRowInTable(p)) return false;
    // The pawn slot runs 0 to 23, then the piece, the strong king and the weak king take 64 each,
    // and the side-to-move bit comes last.
    int64_t index = 4 * (rowOf(p) - 1) + fileOf(p);
    index = index * 64 + n(firstSquare(pos, strong, piece));
    index = index * 64 + n(pos.kingSquare[strong]);
    index = index * 64 + n(pos.kingSquare[~strong]);
    index = index * 2 + (sideToMove == strong);
    testBitbaseBit(bitbase, uint64_t(index), score, toward(strong, 600), 0, false);
    return true;
}

bool answerPieceEnding(const Position& pos, Color sideToMove, int& score) {
    for (Color pawnSide : {White, Black}) {
        // pawnSide is the side holding the pawn. The queen and rook cases need a lone pawn there
        // and a single piece on the other side.
        SideMaterial own = sideMaterial(pos, pawnSide);
        SideMaterial other = sideMaterial(pos, ~pawnSide);
        bool lonePawn = own.pawns == 1 && own.pieces() == 0;
        if (lonePawn && other.onlyPiece(Queen) && answerKQKP(pos, pawnSide, sideToMove, score)) return true;
        if (lonePawn && other.onlyPiece(Rook) && answerKRKP(pos, pawnSide, sideToMove, score)) return true;
        // The knight and bishop tables need the other side to have a bare king and pawnSide to
        // have exactly one pawn and one piece.
        if (!other.bare() || own.pawns != 1 || own.pieces() != 1) continue;
        if (own.knights == 1 && answerPieceAndPawn(pos, BitbaseKNPK, Knight, pawnSide, sideToMove, score)) return true;
        if (own.bishops == 1 && answerPieceAndPawn(pos, BitbaseKBPK, Bishop, pawnSide, sideToMove, score)) return true;
    }
    return false;
}

// Ranks as each side counts them: 1 on its own back rank.
int whiteRank(int square) { return 8 - rowOf(square); }
int blackRank(int square) { return rowOf(square) + 1; }

// The lowest square is White's most advanced pawn. Example: king on rank 6 and pawn on rank 7 give
// 4 * (12 + 7) = 76.
int whiteAdvance(const Position& pos) {
    Bitboard pawns = pos.piecesOf(White, Pawn);
    int pawnRank = pawns ? whiteRank(lowestSquare(pawns)) : 0;
    return 4 * (2 * whiteRank(pos.kingSquare[White]) + pawnRank);
}

int blackAdvance(const Position& pos) {
    Bitboard pawns = pos.piecesOf(Black, Pawn);
    // Black advances toward higher squares, so its highest pawn is the most advanced.
    int pawnRank = pawns ? blackRank(highestSquare(pawns)) : 0;
    return 4 * (2 * blackRank(pos.kingSquare[Black]) + pawnRank);
}

// Only the winning side gets its advance bonus; a score of 0 is left as it is.
int refineAfterPawnEnding(const Position& pos, int s) {
    if (s > 0) s += whiteAdvance(pos);
    if (s < 0) s -= blackAdvance(pos);
    return s;
}

int refineAfterPieceEnding(const Position& pos, int s) {
    int whiteKing = pos.kingSquare[White];
    int blackKing = pos.kingSquare[Black];
    // Six points for each step between the kings.
    int kingGap = 6 * squareDistance[whiteKing][blackKing];
    if (s > 0) {
        s -= kingGap;
        // A positive score is not allowed to turn negative here. Example: s = 10 with kings 3
        // apart: 10 - 18 = -8, so 18 is added back and s stays 10.
        if (s < 0) s += kingGap;
    } else if (s < 0) {
        s += kingGap;
    }
    Bitboard whitePawns = pos.piecesOf(White, Pawn);
    Bitboard blackPawns = pos.piecesOf(Black, Pawn);
    // The winning king is pulled toward the lowest-square enemy pawn, 8 points for each step of
    // distance.
    if (s > 0 && blackPawns) s -= 8 * squareDistance[whiteKing][lowestSquare(blackPawns)];
    if (s < 0 && whitePawns) s += 8 * squareDistance[blackKing][lowestSquare(whitePawns)];
    if (s > 0 && whitePawns) s += whiteAdvance(pos);
    if (s < 0 && blackPawns) s -= blackAdvance(pos);
    return s;
}

}  // namespace

bool probeBitbases(const Position& pos, Color sideToMove, int& score) {
    // s stays in White's view until the last step. Pawns only go to the pawn tables, anything else
    // to the piece tables. If no table answers, false is returned and score is untouched.
    int s = materialDifference(pos);
    bool onlyPawns = !(pos.pieces[Knight] | pos.pieces[Bishop] | pos.pieces[Rook] | pos.pieces[Queen]);
    if (onlyPawns) {
        if (!answerPawnEnding(pos, sideToMove, s)) return false;
        s = refineAfterPawnEnding(pos, s);
    } else {
        if (!answerPieceEnding(pos, sideToMove, s)) return false;
        s = refineAfterPieceEnding(pos, s);
    }
    // The score is turned to the mover's view only once refining is done.
    score = sideToMove == White ? s : -s;
    return true;
}
