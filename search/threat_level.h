// How strong a threat a quiet move creates: 3 a strong (usually double) threat,
// 2 a threat, 0 none, -1 the move loses material. The main search extends,
// reduces and prunes by it.
#pragma once

#include "chess/position.h"
#include "search/move_info.h"

constexpr int ThreatLosesMaterial = -1;
constexpr int NoThreat = 0;
constexpr int Threat = 2;
constexpr int StrongThreat = 3;

int moveThreatLevel(const Position& pos, Move move, const MoveInfo& info);
int queenThreatLevel(const Position& pos, Color side, int from, int to);
int rookThreatLevel(const Position& pos, Color side, int from, int to);
int bishopThreatLevel(const Position& pos, Color side, int from, int to);
int kingThreatLevel(const Position& pos, Color side, int from, int to);
