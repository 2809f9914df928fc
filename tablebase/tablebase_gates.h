// The engine's way into the tablebases: the gates that decide whether a probe
// is worth making, the root probe, and the conversions between the engine's
// position and moves (square 0 = a8) and the prober's (square 0 = a1).
#pragma once

#include <cstdint>

#include "chess/position.h"
#include "tablebase/probe_position.h"

// From the side to move's view.
enum class WdlResult : int32_t { NoResult = -3, Loss = -2, BlessedLoss = -1, Draw = 0, CursedWin = 1, Win = 2 };

ProbePosition toProbePosition(const Position& pos, uint8_t halfMoveClock);
Move toEngineMove(ProbeMove move);

// The search's probe at a node of the given remaining depth: positions with
// as many men as the largest tables are probed only from probeDepth on.
WdlResult probeTablebaseWdl(const Position& pos, int depth, int probeDepth);
// The same with the engine's "SyzygyProbeDepth".
WdlResult probeTablebaseWdl(const Position& pos, int depth);

// The move to play from the tables, with the result under the 50-move rule for
// the position's half-move clock; dtz is written only for a probed result.
Move probeTablebaseRoot(Move& move, const Position& pos, WdlResult& wdl, uint32_t& dtz);

// The score a decisive root result is shown with: base - dtz for a win, its
// negation for a loss. A cursed win or blessed loss is a draw by the 50-move
// rule and scores as the search scores it (1 or -1), never as a mate.
int tablebaseRootScore(WdlResult wdl, uint32_t dtz, int base);
