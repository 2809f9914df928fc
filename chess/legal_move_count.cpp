// Legal moves counted from attack sets: pinned pieces keep to the line through
// their king, evasions to the checker and the squares before it. Only the rare
// moves (en passant, castling) are tested one by one as generated moves are.
#include "chess/legal_move_count.h"

#include "chess/movegen.h"

namespace {

constexpr Bitboard FileA = 0x0101010101010101ULL;
constexpr Bitboard FileH = FileA << 7;
constexpr Bitboard PromotionRows = 0xFFULL | 0xFFULL << 56;

// A pawn reaching a promotion row makes four moves, one per piece.
inline int pawnMoveCount(Bitboard targets) { return popCount(targets) + 3 * popCount(targets & PromotionRows); }

// Pushes onto pushTargets and captures onto captureTargets; en passant is counted apart.
template <Color Us>
int countPawnMoves(const Position& pos, Bitboard pawns, Bitboard pushTargets, Bitboard captureTargets) {
    Bitboard empty = ~pos.occupied;
    Bitboard single = shiftForward<Us>(pawns) & empty;
    Bitboard dbl = shiftForward<Us>(single & thirdRow<Us>()) & empty;
    Bitboard towardA = shiftForward<Us>(pawns & ~FileA) >> 1;
    Bitboard towardH = shiftForward<Us>(pawns & ~FileH) << 1;
    return pawnMoveCount(single & pushTargets) + popCount(dbl & pushTargets) + pawnMoveCount(towardA & captureTargets) +
           pawnMoveCount(towardH & captureTargets);
}

// The knights, bishops, rooks and queens among `pieces`, none of them pinned, onto targets.
int countFreePieceMoves(const Position& pos, Bitboard pieces, Bitboard targets) {
    int count = 0;
    for (Bitboard n = pieces & pos.pieces[Knight]; n;) count += popCount(knightAttacks[popLowest(n)] & targets);
    for (Bitboard b = pieces & (pos.pieces[Bishop] | pos.pieces[Queen]); b;)
        count += popCount(bishopAttacks(popLowest(b), pos.occupied) & targets);
    for (Bitboard r = pieces & (pos.pieces[Rook] | pos.pieces[Queen]); r;)
        count += popCount(rookAttacks(popLowest(r), pos.occupied) & targets);
    return count;
}

template <Color Us>
int countKingMoves(const Position& pos, int king) {
    constexpr Color Them = ~Us;
    int count = 0;
    // The king does not shield the squares behind it from a slider.
    for (Bitboard to = kingAttacks[king] & ~pos.colors[Us]; to;)
        count += attackersBy<Them>(pos, popLowest(to), ~squareBit(king)) == 0;
    return count;
}

template <Color Us>
int countEnPassant(const Position& pos, Bitboard pawns) {
    int count = 0;
    for (Bitboard from = pawnAttackers[Us][pos.enPassant] & pawns; from;)
        count += !leavesKingInCheck<Us>(pos, encodeMove(popLowest(from), pos.enPassant));
    return count;
}

template <Color Us>
int countCastling(const Position& pos) {
    MoveList castles;
    generateCastling<Us>(pos, castles);
    int count = 0;
    for (int i = 0; i < castles.count; i++) count += !leavesKingInCheck<Us>(pos, castles.moves[i]);
    return count;
}

template <Color Us>
int countMovesOutOfCheck(const Position& pos, int king) {
    constexpr Color Them = ~Us;
    Bitboard own = pos.colors[Us];
    Bitboard pinned = pos.blockers[Us] & own;
    Bitboard targets = ~own;
    Bitboard pawns = own & pos.pieces[Pawn];
    int count = countFreePieceMoves(pos, own & ~pinned, targets);
    count += countPawnMoves<Us>(pos, pawns & ~pinned, targets, pos.colors[Them]);
    // A pinned knight never moves; other pinned pieces move along the pin.
    for (Bitboard p = pinned & ~pos.pieces[Knight]; p;) {
        int s = popLowest(p);
        Bitboard line = lineThrough[king][s];
        switch (pieceTypeOf(pos.board[s])) {
        case Pawn: count += countPawnMoves<Us>(pos, squareBit(s), line, pos.colors[Them] & line); break;
        case Bishop: count += popCount(bishopAttacks(s, pos.occupied) & targets & line); break;
        case Rook: count += popCount(rookAttacks(s, pos.occupied) & targets & line); break;
        case Queen: count += popCount(queenAttacks(s, pos.occupied) & targets & line); break;
        default: break;
        }
    }
    if (pos.enPassant < NoSquare) count += countEnPassant<Us>(pos, pawns);
    if (pos.castlingRights & (3 << (2 * Us))) count += countCastling<Us>(pos);
    return count + countKingMoves<Us>(pos, king);
}

// A pinned piece can neither take the checker nor step between it and the king.
template <Color Us>
int countEvasions(const Position& pos, int king) {
    int count = countKingMoves<Us>(pos, king);
    if (moreThanOne(pos.checkers)) return count;
    int checker = lowestSquare(pos.checkers);
    Bitboard between = betweenSquares[king][checker];
    Bitboard movable = pos.colors[Us] & ~pos.blockers[Us];
    Bitboard pawns = movable & pos.pieces[Pawn];
    count += countFreePieceMoves(pos, movable, pos.checkers | between);
    count += countPawnMoves<Us>(pos, pawns, between, pos.checkers);
    // En passant takes the pawn that just double-pushed, or lands between king and checker.
    if (pos.enPassant < NoSquare &&
        (checker == pos.enPassant - pushOffset<Us>() || (between & squareBit(pos.enPassant))))
        count += countEnPassant<Us>(pos, pawns);
    return count;
}

template <Color Us>
int countLegalMovesOf(const Position& pos) {
    int king = pos.kingSquare[Us];
    return pos.checkers ? countEvasions<Us>(pos, king) : countMovesOutOfCheck<Us>(pos, king);
}

}  // namespace

int countLegalMoves(const Position& pos) {
    return pos.sideToMove == White ? countLegalMovesOf<White>(pos) : countLegalMovesOf<Black>(pos);
}
