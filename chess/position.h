// The position record passed around by every subsystem. It is a plain value,
// copied whole before each move (copy-make), so every field is part of the copy.
#pragma once

#include "chess/board_tables.h"
#include "chess/types.h"
#include "chess/zobrist.h"

enum CastlingRight : uint8_t { WhiteKingSide = 1, WhiteQueenSide = 2, BlackKingSide = 4, BlackQueenSide = 8 };

// One record per game: where each castling right's rook stands and which squares
// must be empty. Index of a right = colour * 2 + (1 for the queen side).
struct CastlingInfo {
    Bitboard path[4];
    Bitboard rookMask;
    uint8_t rookSquare[4];
};

// The half-move clock's byte holds counts up to this and keeps larger ones at
// it, which the fifty-move rule and the tablebases read as they read 100 or more.
constexpr uint8_t MaxHalfMoveClock = 255;

struct Position {
    uint8_t board[64];
    Bitboard pieces[6];
    Bitboard colors[2];
    Bitboard occupied;
    uint64_t hash;
    uint64_t pawnKingHash;
    uint8_t kingSquare[2];
    uint16_t ply;
    uint16_t materialKey[2];  // packed piece counts per colour
    uint16_t material[2];     // half piece values mod 4096, piece count in the top 4 bits
    PackedScore pieceSquareSum;
    uint8_t sideToMove;
    uint8_t castlingRights;
    uint8_t enPassant;
    uint8_t halfMoveClock;
    CastlingInfo* castling;
    Bitboard checkers;
    Bitboard blockers[2];
    Bitboard pinners[2];

    Color us() const { return Color(sideToMove); }
    Bitboard piecesOf(Color c, PieceType t) const { return pieces[t] & colors[c]; }
};

// Filled once by the evaluation's parameter set-up; all zero until then.
extern PackedScore pieceSquareTable[16][64];

// Material words: the colour's material in quarter piece values in the low 12
// bits, the number of its pieces other than pawns and king in the top 4. Every
// piece value is a multiple of 4, so the quarter is exact, and the most that
// promotions can gather (nine queens and every other piece) stays far below 4096.
constexpr uint16_t MaterialValueMask = 0x0FFF;
constexpr uint16_t MaterialPieceUnit = 0x1000;
constexpr int MaterialValueScale = 4;
// Material in pieceValue units.
inline int materialValue(uint16_t word) { return MaterialValueScale * (word & MaterialValueMask); }
inline uint16_t addMaterial(uint16_t word, int value, int pieceCount) {
    int low = (word + value / MaterialValueScale) & MaterialValueMask;
    int high = ((word >> 12) + pieceCount) & 15;
    return uint16_t(high << 12 | low);
}

// Material keys pack the counts (pawns in 4 bits, the other kinds in 3). A count
// past 7, which only promotions reach, stays at 7 instead of carrying into the
// next kind: such a field means "7 or more" and the bitboards tell the rest.
constexpr uint16_t MaterialKeyFieldMax = 7;
inline int materialKeyCount(uint16_t key, PieceType t) {
    if (t == Pawn) return key & 15;
    return t <= Queen ? (key / materialKeyUnit[t]) & MaterialKeyFieldMax : 0;  // kings are not counted
}
inline uint16_t addToMaterialKey(uint16_t key, PieceType t) {
    if (t != Pawn && materialKeyCount(key, t) == MaterialKeyFieldMax) return key;
    return uint16_t(key + materialKeyUnit[t]);
}
// After the piece has left the colour's bitboards.
inline uint16_t removeFromMaterialKey(uint16_t key, PieceType t, Bitboard remaining) {
    if (t == Pawn || materialKeyCount(key, t) < MaterialKeyFieldMax) return uint16_t(key - materialKeyUnit[t]);
    return popCount(remaining) < MaterialKeyFieldMax ? uint16_t(key - materialKeyUnit[t]) : key;
}

// Puts (Put) or takes away a piece with its hash, pawn-and-king hash and
// piece-square sum. Inline: every move makes two or three of these, and a call
// each cost more than the work.
template <bool Put>
inline void placePiece(Position& pos, int square, PieceCode code) {
    pos.board[square] = Put ? code : EmptySquare;
    pos.hash ^= zobrist.pieceKeys[code][square];
    PieceType t = pieceTypeOf(code);
    if (t == Pawn || t == King)
        pos.pawnKingHash ^= zobrist.pieceKeys[code][square];
    else if (Put)
        pos.pieceSquareSum += pieceSquareTable[code][square];
    else
        pos.pieceSquareSum -= pieceSquareTable[code][square];
}
inline void putPiece(Position& pos, int square, PieceCode code) { placePiece<true>(pos, square, code); }
inline void removePiece(Position& pos, int square, PieceCode code) { placePiece<false>(pos, square, code); }
void clearPosition(Position& pos);
// Derives bitboards, material, hashes, checkers, blockers and pinners from the
// board bytes, side to move, castling rights and en-passant square.
void recomputeState(Position& pos);
// Pieces standing alone between a king and an aligned enemy slider. Inline:
// every move recomputes them for both kings.
inline void computeBlockers(Position& pos, Color kingColor) {
    Color enemy = ~kingColor;
    pos.blockers[kingColor] = 0;
    pos.pinners[enemy] = 0;
    if (pos.material[enemy] < MaterialPieceUnit) return;
    int k = pos.kingSquare[kingColor];
    Bitboard snipers = ((pos.pieces[Rook] | pos.pieces[Queen]) & rookRays[k]) |
                       ((pos.pieces[Bishop] | pos.pieces[Queen]) & bishopRays[k]);
    snipers &= pos.colors[enemy];
    while (snipers) {
        int s = popLowest(snipers);
        Bitboard b = betweenSquares[k][s] & pos.occupied;
        if (b && !moreThanOne(b)) {
            pos.blockers[kingColor] |= b;
            if (b & pos.colors[kingColor]) pos.pinners[enemy] |= squareBit(s);
        }
    }
}

// Blockers and pinners of both kings from the current occupancy.
inline void updateBlockersAndPinners(Position& pos) {
    computeBlockers(pos, White);
    computeBlockers(pos, Black);
}
