// The search's two ways into the tablebases. Until the tablebase probes are
// wired in they answer "no result", so every search behaves as without tables.
#pragma once

#include <cstdint>

#include "chess/position.h"
#include "tablebase/tablebase_gates.h"

// The win/draw/loss probe at a node of the given remaining depth.
WdlResult searchProbeTablebaseWdl(const Position& pos, int depth);
// The root probe: the move to play, its result and the distance to zeroing.
Move searchProbeTablebaseRoot(Move& move, const Position& pos, WdlResult& wdl, uint32_t& dtz);
