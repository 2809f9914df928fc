// Read-only questions asked of a position: who attacks a square, which squares
// a side attacks, which moves give check, and whether a move is legal here.
// The White/Black twins are thin wrappers over one template on the side.
#pragma once

#include "chess/board_tables.h"
#include "chess/position.h"

enum MoveKind : int { KindQuiet = 0, KindCapture = 1, KindAny = 2 };

// Squares from which a piece of each type of one side would check the enemy king.
struct CheckSquares {
    Bitboard squares[6];
    Bitboard operator[](int type) const { return squares[type]; }
};

// Bitboards shifted one row toward the given side's front (White: toward rank 8).
template <Color Us>
constexpr Bitboard shiftForward(Bitboard b) {
    return Us == White ? b >> 8 : b << 8;
}
template <Color Us>
constexpr int pushOffset() {
    return Us == White ? -8 : 8;
}
// The row a side's pawns promote on, and the row they reach with a first single push.
template <Color Us>
constexpr Bitboard lastRow() {
    return Us == White ? 0xFFULL : 0xFFULL << 56;
}
template <Color Us>
constexpr Bitboard thirdRow() {
    return Us == White ? 0xFFULL << 40 : 0xFFULL << 16;
}

template <Color By>
inline Bitboard attackersBy(const Position& pos, int square, Bitboard mask) {
    Bitboard occ = pos.occupied & mask;
    Bitboard them = pos.colors[By] & mask;
    return them & ((bishopAttacks(square, occ) & (pos.pieces[Bishop] | pos.pieces[Queen])) |
                   (rookAttacks(square, occ) & (pos.pieces[Rook] | pos.pieces[Queen])) |
                   (kingAttacks[square] & pos.pieces[King]) | (knightAttacks[square] & pos.pieces[Knight]) |
                   (pawnAttackers[By][square] & pos.pieces[Pawn]));
}
inline Bitboard attackersByWhite(const Position& p, int s, Bitboard mask) { return attackersBy<White>(p, s, mask); }
inline Bitboard attackersByBlack(const Position& p, int s, Bitboard mask) { return attackersBy<Black>(p, s, mask); }

// The pieces of the side not to move that give check: everything but a king.
inline Bitboard checkersOf(const Position& pos) {
    Color us = pos.us();
    int k = pos.kingSquare[us];
    return pos.colors[~us] &
           ((bishopAttacks(k, pos.occupied) & (pos.pieces[Bishop] | pos.pieces[Queen])) |
            (rookAttacks(k, pos.occupied) & (pos.pieces[Rook] | pos.pieces[Queen])) |
            (knightAttacks[k] & pos.pieces[Knight]) | (pawnAttackers[~us][k] & pos.pieces[Pawn]));
}

Bitboard unionQueenAttacks(Bitboard occupancy, Bitboard squares);

template <Color By>
Bitboard attackedSquaresBy(const Position& pos, Bitboard pieceMask);
inline Bitboard attackedSquaresByWhite(const Position& p, Bitboard m) { return attackedSquaresBy<White>(p, m); }
inline Bitboard attackedSquaresByBlack(const Position& p, Bitboard m) { return attackedSquaresBy<Black>(p, m); }

template <Color Us>
inline Bitboard pieceAttacks(PieceType type, int square, Bitboard occupancy) {
    switch (type) {
    case Pawn: return pawnAttackers[~Us][square];
    case Knight: return knightAttacks[square];
    case Bishop: return bishopAttacks(square, occupancy);
    case Rook: return rookAttacks(square, occupancy);
    case Queen: return queenAttacks(square, occupancy);
    default: return 0;
    }
}
inline Bitboard pieceAttacksWhite(PieceType t, int s, Bitboard occ) { return pieceAttacks<White>(t, s, occ); }
inline Bitboard pieceAttacksBlack(PieceType t, int s, Bitboard occ) { return pieceAttacks<Black>(t, s, occ); }

CheckSquares computeCheckSquares(const Position& pos, Color side);
// The direct checks of a promotion, an en-passant capture (with the sliders its
// two vacated squares uncover) or castling (the rook's); computeMoveCheckers
// adds the discovered checks of every move.
Bitboard specialMoveDirectCheckers(const Position& pos, Move move, const CheckSquares& cs);
inline Bitboard computeMoveCheckers(const Position& pos, Move move, const CheckSquares& cs);
Bitboard enPassantExposesKing(const Position& pos, int from, int to, Color side, int kingSquare);

template <Color Us>
bool leavesKingInCheck(const Position& pos, Move move);
inline bool leavesKingInCheckWhite(const Position& p, Move m) { return leavesKingInCheck<White>(p, m); }
inline bool leavesKingInCheckBlack(const Position& p, Move m) { return leavesKingInCheck<Black>(p, m); }
inline bool leavesKingInCheck(const Position& p, Move m) {
    return p.sideToMove == White ? leavesKingInCheck<White>(p, m) : leavesKingInCheck<Black>(p, m);
}

template <Color Us>
bool isMoveLegal(const Position& pos, Move move, bool fullCheck, MoveKind kind);
inline bool isMoveLegalWhite(const Position& p, Move m, bool full, MoveKind k) { return isMoveLegal<White>(p, m, full, k); }
inline bool isMoveLegalBlack(const Position& p, Move m, bool full, MoveKind k) { return isMoveLegal<Black>(p, m, full, k); }
// The side-to-move dispatch that callers outside the search use.
inline bool isMoveLegal(const Position& p, Move m, bool fullCheck, MoveKind kind) {
    return p.sideToMove == White ? isMoveLegal<White>(p, m, fullCheck, kind) : isMoveLegal<Black>(p, m, fullCheck, kind);
}

bool isCheckmate(const Position& pos);

// ---- inline bodies of the hot twins ----

// Inline for the common moves, which the search asks about for every move it
// looks at; the direct checks of the rare kinds stay out of line so that they
// add no register cost.
inline Bitboard computeMoveCheckers(const Position& pos, Move move, const CheckSquares& cs) {
    Color us = pos.us(), them = ~us;
    int from = moveFrom(move), to = moveTo(move);
    PieceType type = pieceTypeOf(pos.board[from]);
    Bitboard toBit = squareBit(to);
    bool special = type == Pawn ? (toBit & (0xFFULL | 0xFFULL << 56)) || to == pos.enPassant
                                : type == King && pos.board[to] == makePieceCode(us, Rook);
    Bitboard direct = special ? specialMoveDirectCheckers(pos, move, cs) : type == King ? 0 : toBit & cs[type];
    int k = pos.kingSquare[them];
    if ((pos.blockers[them] & squareBit(from)) && !(lineThrough[k][from] & toBit)) {
        Bitboard beyond = squaresBeyond[k][from] & pos.occupied;
        if (beyond) direct |= squareBit(from < k ? highestSquare(beyond) : lowestSquare(beyond));
    }
    return direct;
}

template <Color Us>
inline bool leavesKingInCheck(const Position& pos, Move move) {
    constexpr Color Them = ~Us;
    int from = moveFrom(move), to = moveTo(move);
    int k = pos.kingSquare[Us];
    PieceCode mover = pos.board[from];
    if (pieceTypeOf(mover) != King) {
        if ((pos.blockers[Us] & squareBit(from)) && !(lineThrough[k][from] & squareBit(to))) return true;
        if (to == pos.enPassant && pieceTypeOf(mover) == Pawn) return enPassantExposesKing(pos, from, to, Us, k) != 0;
        return false;
    }
    int destination = to;
    if (pos.board[to] == makePieceCode(Us, Rook)) {
        int rookSq = to;
        if (!(squareBit(rookSq) & CornerSquares) &&
            (rookAttacks(rookSq, pos.occupied) & pos.colors[Them] & (pos.pieces[Rook] | pos.pieces[Queen]) &
             rowMasks[rowOf(rookSq)]))
            return true;
        destination = makeSquare(rookSq > from ? 6 : 2, rowOf(from));
    }
    return attackersBy<Them>(pos, destination, ~squareBit(from)) != 0;
}
