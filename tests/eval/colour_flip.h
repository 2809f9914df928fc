// The colour-flipped twin of a position, for the evaluation's symmetry checks.
#pragma once

#include "chess/board_tables.h"
#include "chess/make_move.h"
#include "chess/position.h"

// The twin gets its own, mirrored castling record; `mirrored` must outlive it.
inline Position flipped(const Position& pos, CastlingInfo& mirrored) {
    const CastlingInfo& ci = *pos.castling;
    for (int i = 0; i < 4; i++) {
        int j = i ^ 2;
        mirrored.rookSquare[i] = ci.rookSquare[j] < 64 ? uint8_t(ci.rookSquare[j] ^ 56) : uint8_t(NoSquare);
        mirrored.path[i] = flipRows(ci.path[j]);
    }
    mirrored.rookMask = flipRows(ci.rookMask);
    Position copy = pos;
    copy.castling = &mirrored;
    Position out{};
    transformPosition(copy, out, 1);
    // transformPosition drops en passant, so it is mirrored by hand.
    if (pos.enPassant < 64) {
        out.enPassant = uint8_t(pos.enPassant ^ 56);
        recomputeState(out);
    }
    return out;
}
