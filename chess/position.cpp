// The piece-square table and the from-scratch derivation of every field that
// the move makers otherwise keep up to date (piece placement with incremental
// keys is inline in the header).
#include "chess/position.h"

#include <cstring>

#include "chess/attacks.h"
#include "chess/board_tables.h"
#include "chess/zobrist.h"

// Indexed by PieceCode (colour * 8 + type, up to 13) and square. Pawn and king entries are never
// read here.
PackedScore pieceSquareTable[16][64];

void clearPosition(Position& pos) {
    std::memset(pos.board, EmptySquare, sizeof pos.board);
    pos.enPassant = NoSquare;
    pos.halfMoveClock = 0;
    pos.ply = 0;
    pos.sideToMove = White;
    // castlingRights and the castling pointer are left as they are, and the hash reads
    // castlingRights.
    recomputeState(pos);
}

void recomputeState(Position& pos) {
    std::memset(pos.pieces, 0, sizeof pos.pieces);
    pos.colors[White] = pos.colors[Black] = 0;
    pos.kingSquare[White] = pos.kingSquare[Black] = 0;
    pos.materialKey[White] = pos.materialKey[Black] = 0;
    pos.material[White] = pos.material[Black] = 0;
    pos.pieceSquareSum = 0;
    // The first king of a colour in square order gives kingSquare. With no king, the square stays
    // 0 and checkers stays 0.
    bool kingSeen[2] = {false, false};
    for (int sq = 0; sq < 64; sq++) {
        PieceCode code = pos.board[sq];
        if (code == EmptySquare) continue;
        Color c = colorOf(code);
        PieceType t = pieceTypeOf(code);
        pos.pieces[t] |= squareBit(sq);
        pos.colors[c] |= squareBit(sq);
        pos.materialKey[c] = addToMaterialKey(pos.materialKey[c], t);
        if (t == King) {
            if (!kingSeen[c]) pos.kingSquare[c] = uint8_t(sq);
            kingSeen[c] = true;
        } else {
            // Kings add no material. Pawns add value but no piece count, so a knight adds 82 to
            // the low bits and 1 to the top 4.
            pos.material[c] = addMaterial(pos.material[c], pieceValue[t], t == Pawn ? 0 : 1);
            // Pawns and kings stay out of the sum, as in placePiece.
            if (t != Pawn) pos.pieceSquareSum += pieceSquareTable[code][sq];
        }
    }
    pos.occupied = pos.colors[White] | pos.colors[Black];
    pos.hash = computeHash(pos.board, pos.sideToMove, pos.enPassant, pos.castlingRights);
    pos.pawnKingHash = computePawnKingHash(pos.board);
    Color us = pos.us();
    pos.checkers = kingSeen[us] ? checkersOf(pos) : 0;
    // Last, because it needs occupied, kingSquare and the material piece counts.
    updateBlockersAndPinners(pos);
}
