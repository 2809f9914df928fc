// The king term of the hand-crafted evaluation: attack danger from the enemy's
// tallies, checks and pawn storms against the own pawn shelter and defenders,
// plus back-rank weaknesses.
#pragma once

#include <cstdint>

#include "chess/position.h"
#include "eval/attack_info.h"
#include "eval/material_table.h"
#include "eval/pawn_hash.h"

// Colour c's king term from c's view: the king's square value plus one safety
// value in both halves. Caches shelter and back-rank pattern in the pawn entry.
PackedScore evaluateKing(Color c, const Position& pos, PawnEntry& entry, const AttackInfo (&info)[2],
                         const MaterialEntry& material);

// The pawn shelter of c's king on square k, given the enemy's pawn attacks.
int kingShelterScore(Color c, int k, const Position& pos, const PawnEntry& entry, Bitboard enemyPawnAttacks);

// The attack penalty (in 1/1024 units) that grows with the square of the danger.
int64_t kingDangerPenalty(int danger, int attackWeight);
// The attacked side's middlegame and endgame values blended by the attacker's
// weighted material, then limited to [-1000, 8].
int blendKingSafety(int64_t mg, int eg, int enemyWeightedMaterial);

// Attack weight by units (index = min(units, 21)).
extern const int kingAttackWeight[22];
