// The learning tables of a search thread and their updates: quiet history,
// capture history, continuation history, killers and counter moves. A cutoff
// rewards the move that caused it and, when asked, penalises the moves tried
// before it.
#pragma once

#include <cstdint>

#include "chess/position.h"

struct SearchThread;
struct PlyState;

constexpr int MaxTriedQuiets = 64;
constexpr int MaxTriedCaptures = 16;

struct TriedMoves {
    Move quiets[MaxTriedQuiets];
    int quietCount = 0;
    Move captures[MaxTriedCaptures];
    int captureCount = 0;
};

// One gravity step: h += b - h * |b| / 4096, which keeps |h| below 4096.
inline void applyHistoryBonus(int16_t& entry, int bonus) {
    int h = entry;
    int magnitude = bonus < 0 ? -bonus : bonus;
    entry = int16_t(h + bonus - (h * magnitude) / 4096);
}

// A cutoff move counts as quiet unless it takes an enemy piece (en passant
// included) or a pawn reaches the promotion row; castling is quiet.
bool isQuietForHistory(const Position& pos, Move move);
// The capture-history row of a move: the piece type on the target square, 6 when empty.
int capturedTypeOf(const Position& pos, Move move);

void updateQuietHistory(SearchThread& thread, Move move, PieceCode moved, int bonus, int context1, int context2,
                        int context4);
// Killers, counter move and the history bonuses (and penalties) after `best`
// failed high at a node of the given depth. A move that does not fit the
// position (no piece of the side to move on its from-square) changes nothing.
void updateCutoffStats(SearchThread& thread, Move best, const Position& pos, int depth, int extra, int ply,
                       int context1, int context2, int context4, const TriedMoves& tried, bool penalise);
// Makes the quiet move killer 0 of the ply (the old killer 0 becomes killer 1).
void recordKiller(PlyState& ply, Move move);
