// Pawn terms of the hand-crafted evaluation: the pawn-structure values kept in
// the pawn hash, and the passed-pawn term that depends on pieces and kings.
#pragma once

#include "chess/position.h"
#include "eval/attack_info.h"
#include "eval/pawn_hash.h"

// Fills Us's structure score and the other colour's outposts, marks weak pawns
// blocked, and reports candidates and lever passers in extraPassed[Us].
template <Color Us>
void evaluatePawns(const Position& pos, PawnEntry& entry, Bitboard (&extraPassed)[2]);
inline void evaluatePawnsWhite(const Position& p, PawnEntry& e, Bitboard (&x)[2]) { evaluatePawns<White>(p, e, x); }
inline void evaluatePawnsBlack(const Position& p, PawnEntry& e, Bitboard (&x)[2]) { evaluatePawns<Black>(p, e, x); }

// The entry for the position's pawns and kings; on a miss the slot is rebuilt:
// fresh entry, both structure evaluations, then the reported extra passed pawns.
PawnEntry& probePawnHash(PawnHash& hash, const Position& pos);

// Colour c's passed pawns (from the entry) against the finished attack records, from c's view.
PackedScore evaluatePassedPawns(Color c, const Position& pos, const PawnEntry& entry, const AttackInfo (&info)[2]);
