// The escape test of the main search's move classifier (classifyMove itself
// is inline in the header).
#include "search/classify_move.h"

#include "search/exchange.h"

bool movedPieceThreatened(MoveInfo& info, const Position& before, Move move) {
    if (info.escapesThreat == EscapeUntested) info.escapesThreat = isPieceEnPrise(before, move);
    return info.escapesThreat != 0;
}
