// Whether a quiet check deserves a quiescence node.
#include "search/useful_check.h"

#include "chess/attacks.h"
#include "search/exchange.h"

namespace {

constexpr Bitboard FileA = 0x0101010101010101ULL;
constexpr Bitboard FileH = FileA << 7;

template <Color C>
Bitboard pawnAttackSet(Bitboard pawns) {
    return C == White ? ((pawns & ~FileA) >> 9) | ((pawns & ~FileH) >> 7)
                      : ((pawns & ~FileA) << 7) | ((pawns & ~FileH) << 9);
}

template <Color C>
Bitboard attacksOfType(PieceType type, int square, Bitboard occupancy) {
    return type == King ? kingAttacks[square] : pieceAttacks<C>(type, square, occupancy);
}

// The square directly behind `square` from Us's point of view holds a pawn of Us.
template <Color Us>
bool ownPawnBehind(const Position& pos, int square) {
    int behind = Us == White ? square + 8 : square - 8;
    return behind >= 0 && behind < 64 && pos.board[behind] == makePieceCode(Us, Pawn);
}

// The enemy king's flight squares that the checked side cannot use.
template <Color Us>
Bitboard coveredSquares(const Position& pos, int from, int to, PieceType checker, Bitboard occupancy) {
    constexpr Color Them = ~Us;
    Bitboard covered = attacksOfType<Us>(checker, to, occupancy) | squareBit(to) | pos.colors[Them];
    covered |= pawnAttackSet<Us>(pos.piecesOf(Us, Pawn) & ~squareBit(from));
    if (!(pos.pieces[King] & squareBit(from))) covered |= kingAttacks[pos.kingSquare[Us]];
    Bitboard queens = pos.piecesOf(Us, Queen) & ~squareBit(from);
    if (checker != Queen && queens) covered |= queenAttacks(lowestSquare(queens), occupancy);
    if (checker != Rook)
        for (Bitboard r = pos.piecesOf(Us, Rook) & ~squareBit(from); r;) covered |= rookAttacks(popLowest(r), occupancy);
    if (checker != Bishop)
        for (Bitboard b = pos.piecesOf(Us, Bishop) & ~squareBit(from); b;)
            covered |= bishopAttacks(popLowest(b), occupancy);
    if (checker != Knight)
        for (Bitboard n = pos.piecesOf(Us, Knight) & ~squareBit(from); n;) covered |= knightAttacks[popLowest(n)];
    return covered;
}

}  // namespace

template <Color Us>
bool isUsefulCheck(const Position& pos, Move move, int standPat, int alpha, Bitboard checkers, int qdepth) {
    constexpr Color Them = ~Us;
    int from = moveFrom(move), to = moveTo(move);
    Bitboard toBit = squareBit(to);
    Bitboard lastRank = relativeRankMask[Us][8];
    PieceType moved = pieceTypeOf(pos.board[from]);
    bool promotes = moved == Pawn && (toBit & lastRank);
    PieceType checker = promotes ? promotionPieceType[movePromotion(move)] : moved;
    int enemyKing = pos.kingSquare[Them];

    // 1. Escape squares, seen with the king lifted off the board and the mover gone from its square.
    Bitboard occupancy = (pos.occupied & ~squareBit(enemyKing) & ~squareBit(from)) | toBit;
    Bitboard escapes = kingAttacks[enemyKing] & ~coveredSquares<Us>(pos, from, to, checker, occupancy);
    if (!escapes) return true;
    if (!moreThanOne(escapes) && qdepth == 0) return true;

    // 2. A second target that the checking piece attacks only from its new square.
    Bitboard pawnGuarded = pawnAttackSet<Them>(pos.piecesOf(Them, Pawn));
    int pieceCount = (pos.material[White] >> 12) + (pos.material[Black] >> 12);
    Bitboard candidates = 0;
    if (standPat + 1208 >= alpha) candidates |= pos.piecesOf(Them, Queen);
    if (standPat + 532 >= alpha) candidates |= pos.piecesOf(Them, Rook);
    if (standPat + 344 >= alpha)
        candidates |= (pos.piecesOf(Them, Bishop) | pos.piecesOf(Them, Knight)) & ~pawnGuarded;
    if (standPat + 96 >= alpha && pieceCount < 5) candidates |= pos.piecesOf(Them, Pawn) & ~pawnGuarded;
    Bitboard afterMove = (pos.occupied & ~squareBit(from)) | toBit;
    Bitboard hits = candidates & attacksOfType<Us>(checker, to, afterMove) &
                    ~attacksOfType<Us>(moved, from, pos.occupied);
    int checkerValue = pieceValue[checker];
    bool directCheckOnly = checkers == toBit;
    while (hits) {
        int target = popLowest(hits);
        int value = valueOn(pos, target);
        bool kingInBetween = betweenSquares[to][target] & squareBit(enemyKing);
        if (value == checkerValue && directCheckOnly && !kingInBetween) continue;
        if (value > checkerValue + 17 || !(pawnGuarded & squareBit(target))) return true;
    }

    if (qdepth >= 1) return false;
    // 4. A heavy piece checking from a promotion square that an own pawn covers.
    if ((checker == Queen || checker == Rook) && (toBit & lastRank) &&
        (pawnAttackers[Us][to] & pos.piecesOf(Us, Pawn)))
        return true;
    // 5. A piece that steps off the square in front of an own pawn along the last rank.
    if (moved != Pawn) return (toBit & lastRank) && ownPawnBehind<Us>(pos, from);
    // 6. Pawn checks: the seventh rank, or a promotion that frees the way for the pawn behind.
    if (toBit & relativeRankMask[Us][7]) return true;
    if (toBit & lastRank) return ownPawnBehind<Us>(pos, from);
    return false;
}
template bool isUsefulCheck<White>(const Position&, Move, int, int, Bitboard, int);
template bool isUsefulCheck<Black>(const Position&, Move, int, int, Bitboard, int);
