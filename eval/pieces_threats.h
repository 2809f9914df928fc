// Piece terms (knights, bishops, rooks: mobility, outposts, files, trapped
// rooks, king-attack tallies) and the threat terms of the hand-crafted evaluation.
#pragma once

#include "chess/position.h"
#include "eval/attack_info.h"
#include "eval/pawn_hash.h"
#include "eval/term_results.h"

// Every knight and bishop of White then Black, then every rook; writes each
// colour's piece term (from its own view) and fills the records' piece attacks.
void evaluatePieces(const Position& pos, const PawnEntry& pawns, AttackInfo (&info)[2], TermResults& results);

// One piece of colour c on square s. Sliders look through the given occupancy;
// the rook's mobility counts only squares of mobilityMask.
PackedScore evaluateKnight(int s, Color c, const Position& pos, const PawnEntry& pawns, AttackInfo (&info)[2]);
PackedScore evaluateBishop(int s, Color c, const Position& pos, const PawnEntry& pawns, AttackInfo (&info)[2],
                           Bitboard occupancy);
PackedScore evaluateRook(int s, Color c, const Position& pos, const PawnEntry& pawns, AttackInfo (&info)[2],
                         Bitboard occupancy, Bitboard mobilityMask);

// One side's threats against the other side's men, from the threatening side's view.
template <Color Us>
PackedScore evaluateThreats(const Position& pos, const AttackInfo (&info)[2]);
inline PackedScore evaluateThreatsWhite(const Position& p, const AttackInfo (&i)[2]) { return evaluateThreats<White>(p, i); }
inline PackedScore evaluateThreatsBlack(const Position& p, const AttackInfo (&i)[2]) { return evaluateThreats<Black>(p, i); }
