// Pseudo-legal move generation: piece-wise adders, whole-position generators,
// castling, evasions, checking moves, and the mate test used while in check.
#pragma once

#include "chess/attacks.h"

enum PromotionMode : int { QueenKnight = 0, QueenOnly = 1, AllPromotions = 2 };

// Room for every pseudo-legal move of any reachable position (218 legal moves is
// the known maximum); a generator never writes past the end.
constexpr int MaxMoves = 256;

struct MoveList {
    int count = 0;
    int promotionMode = QueenKnight;
    Move moves[MaxMoves];
    uint32_t scores[MaxMoves];

    void add(int from, int to, int promotion = 0) {
        if (count < MaxMoves) moves[count++] = encodeMove(from, to, promotion);
    }
    void clear(int mode = QueenKnight) {
        count = 0;
        promotionMode = mode;
    }
};

void addPawnMoves(Bitboard targets, MoveList& list, int fromOffset);
void addKnightMoves(MoveList& list, Bitboard knights, Bitboard targets);
void addBishopMoves(const Position& pos, MoveList& list, Bitboard pieces, Bitboard targets);
void addRookMoves(const Position& pos, MoveList& list, Bitboard pieces, Bitboard targets);
void addQueenMoves(const Position& pos, MoveList& list, Bitboard pieces, Bitboard targets);
// Knights, bishops, rooks, queens and then the king of `own`, onto targets.
void addPieceMoves(const Position& pos, MoveList& list, Bitboard own, Bitboard targets);

template <Color Us>
void addPawnCaptures(const Position& pos, MoveList& list, Bitboard pawns, Bitboard targets, Bitboard mask);
template <Color Us>
void generateMoves(const Position& pos, MoveList& list, Bitboard fromMask, Bitboard targetMask);
template <Color Us>
void generateCastling(const Position& pos, MoveList& list);
template <Color Us>
void generateEvasions(const Position& pos, MoveList& list);
template <Color Us>
bool hasNoEvasion(const Position& pos, Bitboard checkers, Bitboard pinned);
template <Color Us>
void generateChecks(const Position& pos, MoveList& list, Bitboard targets, const CheckSquares& cs, bool withPawnCaptures);

inline void addPawnCapturesWhite(const Position& p, MoveList& l, Bitboard pawns, Bitboard t, Bitboard m) { addPawnCaptures<White>(p, l, pawns, t, m); }
inline void addPawnCapturesBlack(const Position& p, MoveList& l, Bitboard pawns, Bitboard t, Bitboard m) { addPawnCaptures<Black>(p, l, pawns, t, m); }
inline void generateMovesWhite(const Position& p, MoveList& l, Bitboard from, Bitboard to) { generateMoves<White>(p, l, from, to); }
inline void generateMovesBlack(const Position& p, MoveList& l, Bitboard from, Bitboard to) { generateMoves<Black>(p, l, from, to); }
inline void generateCastlingWhite(const Position& p, MoveList& l) { generateCastling<White>(p, l); }
inline void generateCastlingBlack(const Position& p, MoveList& l) { generateCastling<Black>(p, l); }
inline void generateEvasionsWhite(const Position& p, MoveList& l) { generateEvasions<White>(p, l); }
inline void generateEvasionsBlack(const Position& p, MoveList& l) { generateEvasions<Black>(p, l); }
inline bool hasNoEvasionWhite(const Position& p, Bitboard c, Bitboard pinned) { return hasNoEvasion<White>(p, c, pinned); }
inline bool hasNoEvasionBlack(const Position& p, Bitboard c, Bitboard pinned) { return hasNoEvasion<Black>(p, c, pinned); }
inline void generateChecksWhite(const Position& p, MoveList& l, Bitboard t, const CheckSquares& cs, bool pc) { generateChecks<White>(p, l, t, cs, pc); }
inline void generateChecksBlack(const Position& p, MoveList& l, Bitboard t, const CheckSquares& cs, bool pc) { generateChecks<Black>(p, l, t, cs, pc); }

// The full pseudo-legal list of the side to move: evasions when in check,
// otherwise every move plus castling. The list is cleared first.
void generatePseudoLegalMoves(const Position& pos, MoveList& list, int promotionMode = QueenKnight);
// The same list with the moves that leave the king in check dropped.
void generateLegalMoves(const Position& pos, MoveList& list, int promotionMode = AllPromotions);
