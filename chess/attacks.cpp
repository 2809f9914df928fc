// Attack sets, check prediction and the legality test for move words that did
// not come from a generator (table, book, earlier search, text).
#include "chess/attacks.h"

#include "chess/movegen.h"

// Unions the queen attacks from every square in squares, all with one occupancy; popLowest empties
// only the local copy, and an empty set answers 0.
Bitboard unionQueenAttacks(Bitboard occupancy, Bitboard squares) {
    Bitboard result = 0;
    while (squares) result |= queenAttacks(popLowest(squares), occupancy);
    return result;
}

// Squares one side attacks, counting only pieces in pieceMask, except the king, whose attacks are
// added whatever the mask. A White pawn on s attacks s-9 and s-7, and masking file a before the
// 9-shift and file h before the 7-shift keeps those squares from wrapping onto the far edge.
template <Color By>
Bitboard attackedSquaresBy(const Position& pos, Bitboard pieceMask) {
    constexpr Color Other = ~By;
    constexpr Bitboard FileA = 0x0101010101010101ULL, FileH = FileA << 7;
    Bitboard own = pos.colors[By] & pieceMask;
    // Sliders see through the enemy king, so squares behind a checked king count.
    Bitboard occ = pos.occupied & ~(pos.colors[Other] & pos.pieces[King]);
    Bitboard pawns = own & pos.pieces[Pawn];
    Bitboard result = By == White ? ((pawns & ~FileA) >> 9) | ((pawns & ~FileH) >> 7)
                                  : ((pawns & ~FileA) << 7) | ((pawns & ~FileH) << 9);
    for (Bitboard n = own & pos.pieces[Knight]; n;) result |= knightAttacks[popLowest(n)];
    for (Bitboard b = own & (pos.pieces[Bishop] | pos.pieces[Queen]); b;) result |= bishopAttacks(popLowest(b), occ);
    for (Bitboard r = own & (pos.pieces[Rook] | pos.pieces[Queen]); r;) result |= rookAttacks(popLowest(r), occ);
    Bitboard king = pos.colors[By] & pos.pieces[King];
    if (king) result |= kingAttacks[lowestSquare(king)];
    return result;
}
template Bitboard attackedSquaresBy<White>(const Position&, Bitboard);
template Bitboard attackedSquaresBy<Black>(const Position&, Bitboard);

// Knight tables are symmetric, and sliders cast from the enemy king's square with the current
// occupancy give exactly the squares from which a slider would see the king. A king never checks,
// hence 0.
CheckSquares computeCheckSquares(const Position& pos, Color side) {
    int k = pos.kingSquare[~side];
    CheckSquares cs;
    cs.squares[Pawn] = pawnAttackers[side][k];
    cs.squares[Knight] = knightAttacks[k];
    cs.squares[Bishop] = bishopAttacks(k, pos.occupied);
    cs.squares[Rook] = rookAttacks(k, pos.occupied);
    cs.squares[Queen] = cs.squares[Bishop] | cs.squares[Rook];
    cs.squares[King] = 0;
    return cs;
}

// Answers the enemy sliders that would hit the king after the capture, or 0. Both pawns leave: the
// captured one sits at to+8 for White. A king and rook on one row with just those two pawns
// between them is only revealed by removing both.
Bitboard enPassantExposesKing(const Position& pos, int from, int to, Color side, int kingSquare) {
    int captured = side == White ? to + 8 : to - 8;
    Bitboard occ = (pos.occupied & ~squareBit(from) & ~squareBit(captured)) | squareBit(to);
    Bitboard them = pos.colors[~side];
    return ((rookAttacks(kingSquare, occ) & (pos.pieces[Rook] | pos.pieces[Queen])) |
            (bishopAttacks(kingSquare, occ) & (pos.pieces[Bishop] | pos.pieces[Queen]))) &
           them;
}

// Castling is written as the king taking its own rook, so to is the rook's square; the king lands
// on file g or c, the rook on f or d. Only the rook can check directly, so the answer is its new
// square or 0.
Bitboard specialMoveDirectCheckers(const Position& pos, Move move, const CheckSquares& cs) {
    Color us = pos.us(), them = ~us;
    int from = moveFrom(move), to = moveTo(move);
    int k = pos.kingSquare[them];
    Bitboard toBit = squareBit(to);
    if (pieceTypeOf(pos.board[from]) == King) {
        int row = rowOf(from);
        int kingTo = makeSquare(to > from ? 6 : 2, row), rookTo = makeSquare(to > from ? 5 : 3, row);
        // The castling rook leaves its square too, so it cannot block its own check.
        Bitboard occ = (pos.occupied & ~squareBit(from) & ~toBit) | squareBit(kingTo) | squareBit(rookTo);
        return (rookAttacks(k, occ) & squareBit(rookTo)) ? squareBit(rookTo) : 0;
    }
    // Example: a White pawn on b7 takes on c8 with the Black king on a6; b7 is the first square of
    // that diagonal from a6, so cs[Bishop] holds b7, not c8, and the line test returns c8.
    if (toBit & (0xFFULL | 0xFFULL << 56)) {
        PieceType promoted = promotionPieceType[movePromotion(move)];
        // The vacated square no longer blocks when the pawn moves along a line through the king.
        if (promoted != Knight && (lineThrough[k][from] & toBit) && (cs[promoted] & squareBit(from))) return toBit;
        return toBit & cs[promoted];
    }
    // En passant: the captured pawn's square opens too.
    int captured = us == White ? to + 8 : to - 8;
    Bitboard occ = (pos.occupied & ~squareBit(from) & ~squareBit(captured)) | toBit;
    // computeMoveCheckers sends only promotions, en-passant captures and castling here, so this
    // remaining case is en passant.
    return (toBit & cs[Pawn]) | (pos.colors[us] & ((rookAttacks(k, occ) & (pos.pieces[Rook] | pos.pieces[Queen])) |
                                                   (bishopAttacks(k, occ) & (pos.pieces[Bishop] | pos.pieces[Queen]))));
}

namespace {

template <Color Us>
bool inList(const MoveList& list, Move move) {
    for (int i = 0; i < list.count; i++)
        if (list.moves[i] == move) return true;
    return false;
}

// Checks only the pawn's shape: a push to an empty square, a double push from row 6 for White over
// two empty squares, or a diagonal onto an enemy piece or the en-passant square. King safety is
// left to the caller.
template <Color Us>
bool pawnMoveFits(const Position& pos, int from, int to) {
    constexpr int push = Us == White ? -8 : 8;
    constexpr Bitboard FileA = 0x0101010101010101ULL, FileH = FileA << 7;
    int startRow = Us == White ? 6 : 1;
    if (to == from + push) return pos.board[to] == EmptySquare;
    if (to == from + 2 * push)
        return rowOf(from) == startRow && pos.board[to] == EmptySquare && pos.board[from + push] == EmptySquare;
    bool diagonal = (to == from + push - 1 && !(squareBit(from) & FileA)) ||
                    (to == from + push + 1 && !(squareBit(from) & FileH));
    return diagonal && ((pos.colors[~Us] & squareBit(to)) || to == pos.enPassant);
}

}  // namespace

// With fullCheck false, only the move's shape is tested (own piece, reachable target, kind), not
// pins or checks.
template <Color Us>
bool isMoveLegal(const Position& pos, Move move, bool fullCheck, MoveKind kind) {
    if (!isRealMove(move)) return false;
    int from = moveFrom(move), to = moveTo(move);
    PieceCode mover = pos.board[from];
    if (mover == EmptySquare || colorOf(mover) != Us) return false;
    PieceType type = pieceTypeOf(mover);

    // Rather than recheck castling rights and path squares here, the move must match one the
    // castling generator produces.
    if (type == King && pos.board[to] == makePieceCode(Us, Rook)) {
        if (fullCheck && pos.checkers) return false;
        MoveList castles;
        generateCastling<Us>(pos, castles);
        if (!inList<Us>(castles, move)) return false;
        return !fullCheck || !leavesKingInCheck<Us>(pos, move);
    }
    // King moves in check skip this and rely on the final leavesKingInCheck test below.
    if (fullCheck && pos.checkers && type != King) {
        MoveList evasions;
        evasions.promotionMode = AllPromotions;  // every promotion code is playable
        generateEvasions<Us>(pos, evasions);
        return inList<Us>(evasions, move) && !leavesKingInCheck<Us>(pos, move);
    }

    PieceCode target = pos.board[to];
    if (target != EmptySquare && colorOf(target) == Us) return false;
    // An en-passant capture lands on an empty square, so it passes KindQuiet and fails
    // KindCapture.
    if (kind == KindQuiet && target != EmptySquare) return false;
    if (kind == KindCapture && target == EmptySquare) return false;

    Bitboard toBit = squareBit(to);
    bool fits = false;
    switch (type) {
    case Pawn:
        if (kind == KindQuiet && (toBit & (0xFFULL | 0xFFULL << 56))) return false;
        fits = pawnMoveFits<Us>(pos, from, to);
        break;
    case Knight: fits = knightAttacks[from] & toBit; break;
    // Sliders use the full occupancy, so any piece between from and to makes the move fail.
    case Bishop: fits = bishopAttacks(from, pos.occupied) & toBit; break;
    case Rook: fits = rookAttacks(from, pos.occupied) & toBit; break;
    case Queen: fits = queenAttacks(from, pos.occupied) & toBit; break;
    case King: fits = kingAttacks[from] & toBit; break;
    default: break;
    }
    if (!fits) return false;
    return !fullCheck || !leavesKingInCheck<Us>(pos, move);
}
template bool isMoveLegal<White>(const Position&, Move, bool, MoveKind);
template bool isMoveLegal<Black>(const Position&, Move, bool, MoveKind);

bool isCheckmate(const Position& pos) {
    if (!pos.checkers) return false;
    Color us = pos.us();
    return us == White ? hasNoEvasion<White>(pos, pos.checkers, pos.blockers[White])
                       : hasNoEvasion<Black>(pos, pos.checkers, pos.blockers[Black]);
}
