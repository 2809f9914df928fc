// Basic chess vocabulary shared by every subsystem: squares, colours, pieces,
// move words, scores and the bit helpers that loops over bitboards use.
#pragma once

#include <cstdint>

using Bitboard = uint64_t;
using Move = uint16_t;
using PieceCode = uint8_t;
using PackedScore = int32_t;

// a8 = 0 ... h8 = 7, a7 = 8 ... a1 = 56, h1 = 63.
using SquareIndex = int;
constexpr int NoSquare = 127;

enum Color : int { White = 0, Black = 1 };
constexpr Color operator~(Color c) { return Color(c ^ 1); }

enum PieceType : int { Pawn = 0, Knight = 1, Bishop = 2, Rook = 3, Queen = 4, King = 5, Empty = 6 };

constexpr PieceCode EmptySquare = 6;
constexpr PieceCode makePieceCode(Color c, PieceType t) { return PieceCode(c * 8 + t); }
constexpr PieceType pieceTypeOf(PieceCode p) { return PieceType(p & 7); }
constexpr Color colorOf(PieceCode p) { return Color(p >> 3); }

// Indexed by PieceCode.
constexpr const char* PieceLetters = "PNBRQK  pnbrqk  ";
constexpr const char* PieceNames[7] = {"Pawn", "Knight", "Bishop", "Rook", "Queen", "King", "Empty"};

constexpr int pieceValue[6] = {96, 328, 344, 532, 1028, 4000};
constexpr uint16_t materialKeyUnit[6] = {1, 16, 128, 1024, 8192, 0};

constexpr int fileOf(int sq) { return sq & 7; }
constexpr int rowOf(int sq) { return sq >> 3; }          // row 0 is rank 8
constexpr int rankDigitOf(int sq) { return '8' - rowOf(sq); }
constexpr int makeSquare(int file, int row) { return row * 8 + file; }
constexpr Bitboard squareBit(int sq) { return Bitboard(1) << sq; }

// Move word: from in bits 0-5, to in bits 6-11, promotion code in 12-13, marker in 15.
enum PromotionCode : int { PromoteQueen = 0, PromoteKnight = 1, PromoteRook = 2, PromoteBishop = 3 };
constexpr PieceType promotionPieceType[4] = {Queen, Knight, Rook, Bishop};
constexpr int promotionCodeOf(PieceType t) {
    return t == Knight ? PromoteKnight : t == Rook ? PromoteRook : t == Bishop ? PromoteBishop : PromoteQueen;
}

constexpr Move NullMove = 0;
constexpr Move TtMarker = 0x8001;
constexpr Move DrawMarker = 0x8002;
constexpr Move TablebaseMarker = 0x8003;

constexpr int moveFrom(Move m) { return m & 63; }
constexpr int moveTo(Move m) { return (m >> 6) & 63; }
constexpr int movePromotion(Move m) { return (m >> 12) & 3; }
constexpr Move encodeMove(int from, int to, int promotion = 0) { return Move(from | (to << 6) | (promotion << 12)); }
// The null move and every marker are "no move" to any reader of stored moves.
constexpr bool isRealMove(Move m) { return int16_t(m) > 0; }

// Scores, from the side to move's view.
constexpr int MateScore = 10000;
constexpr int MateRangeScore = 9500;
constexpr int InfiniteScore = 10001;
constexpr int AbortScore = 100000;
constexpr int NoScore = -30000;

enum GameResult : int { Running = 0, BlackWins = 1, WhiteWins = 2, Draw = 3 };

inline int popCount(Bitboard b) { return __builtin_popcountll(b); }
inline int lowestSquare(Bitboard b) { return __builtin_ctzll(b); }
inline int highestSquare(Bitboard b) { return 63 - __builtin_clzll(b); }
inline int popLowest(Bitboard& b) {
    int s = lowestSquare(b);
    b &= b - 1;
    return s;
}
constexpr bool moreThanOne(Bitboard b) { return (b & (b - 1)) != 0; }
