// Win/draw/loss and distance-to-zero probes on the prober's positions, with
// captures and en-passant captures resolved by a small search, and the choice
// of the move to play at the root.
#pragma once

#include <cstdint>

#include "tablebase/probe_position.h"

// 0 failed; 1 the value comes from a table; 2 it comes from a capture, so the
// best move zeroes the clock; -1 (inside the DTZ probe) the DTZ file holds the
// other side to move.
using ProbeSuccess = int32_t;

constexpr ProbeMove ProbeCheckmated = 65534;
constexpr ProbeMove ProbeStalemated = 65535;

// A table's raw value; kind Wdl gives -2..2, kind Dtz the table distance for the given WDL class.
int probeTable(const ProbePosition& pos, int wdl, ProbeSuccess& success, int kind);
int probeCaptures(const ProbePosition& pos, int alpha, int beta, ProbeSuccess& success);
int probeWdl(const ProbePosition& pos, ProbeSuccess& success);
int probeDtz(const ProbePosition& pos, ProbeSuccess& success);
// The move to play, ProbeCheckmated, ProbeStalemated or 0 for failure; dtz gets the root's DTZ.
ProbeMove probeRootMove(const ProbePosition& pos, int32_t& dtz);
