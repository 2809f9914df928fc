// The tablebase prober's own position form (square 0 = a1), its attack tables,
// move generator, move making and material questions. It shares nothing with
// the engine's chess code so that the prober stands on its own.
#pragma once

#include <cstdint>
#include <string>

#include "tablebase/material_key.h"

struct ProbePosition {
    uint64_t white = 0, black = 0;
    uint64_t kings = 0, queens = 0, rooks = 0, bishops = 0, knights = 0, pawns = 0;
    uint8_t halfMoveClock = 0;
    uint8_t enPassant = 0;  // 0 = none (a1 is never an en-passant square)
    bool whiteToMove = true;
};

// To-square in bits 0-5, from-square in bits 6-11, promotion in bits 12-14.
using ProbeMove = uint16_t;
enum ProbePromotion : int { PromoteNone = 0, PromoteToQueen = 1, PromoteToRook = 2, PromoteToBishop = 3,
                            PromoteToKnight = 4 };
constexpr ProbeMove makeProbeMove(int from, int to, int promotion = PromoteNone) {
    return ProbeMove(to | (from << 6) | (promotion << 12));
}
constexpr int probeMoveTo(ProbeMove m) { return m & 63; }
constexpr int probeMoveFrom(ProbeMove m) { return (m >> 6) & 63; }
constexpr int probeMovePromotion(ProbeMove m) { return (m >> 12) & 7; }

// Enough for every pseudo-legal move of a position of kings and at most five other men.
struct ProbeMoveList {
    int count = 0;
    ProbeMove moves[256];
};

// Built once, before the first probe.
void initProbeTables();

uint64_t probeKingAttacks(int square);
uint64_t probeKnightAttacks(int square);
uint64_t probePawnAttacks(bool white, int square);
uint64_t probeBishopAttacks(int square, uint64_t occupied);
uint64_t probeRookAttacks(int square, uint64_t occupied);

inline uint64_t probeOccupied(const ProbePosition& p) { return p.white | p.black; }
inline uint64_t probeOwnMen(const ProbePosition& p) { return p.whiteToMove ? p.white : p.black; }
inline uint64_t probeTheirMen(const ProbePosition& p) { return p.whiteToMove ? p.black : p.white; }
inline int probeMenCount(const ProbePosition& p) { return __builtin_popcountll(probeOccupied(p)); }

// Code of the side to move's man on the move's from-square, 0 for none.
int probeMovePiece(const ProbePosition& pos, ProbeMove move);
bool isProbeCapture(const ProbePosition& pos, ProbeMove move);
bool isProbeEnPassant(const ProbePosition& pos, ProbeMove move);
bool isProbePawnMove(const ProbePosition& pos, ProbeMove move);

void generateProbeMoves(const ProbePosition& pos, ProbeMoveList& list);
void generateProbeCaptures(const ProbePosition& pos, ProbeMoveList& list);
void generateProbeLegalMoves(const ProbePosition& pos, ProbeMoveList& list);

// Plays the move into child; false when it leaves the mover's king attacked.
bool doProbeMove(ProbePosition& child, const ProbePosition& pos, ProbeMove move);
// The side that just moved has a king and that king is not attacked.
bool isProbeLegal(const ProbePosition& pos);
bool isProbeInCheck(const ProbePosition& pos);
bool isProbeCheckmate(const ProbePosition& pos);
bool isProbePositionValid(const ProbePosition& pos);

MaterialCounts probeMaterialCounts(const ProbePosition& pos);
TablebaseKey tablebaseKeyOf(const ProbePosition& pos, bool swapColours);
// The file name of the position's material: White's men first unless swapped.
std::string tablebaseMaterialName(const ProbePosition& pos, bool swapColours);
